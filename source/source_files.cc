#include "source/source_files.h"

#include <string>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

constexpr size_t kReadChunkSize = 1 << 20;
constexpr size_t kWriteBufferSize = size_t{64} * 1024;

constexpr char16_t kTextExtension[] = u".txt";


bool EndsWithTxt(std::u16string_view name) { return EndsWithFolded(name, kTextExtension); }

enum class Encoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

enum class Step {
  kLine,       // `pending` holds a whole line
  kNeedMore,   // the units ran out inside a line
  kEndOfText,  // Ctrl-Z at the start of a line
};

// Moves units from `data` into `pending` up to the next line end. CR is
// dropped wherever it stands: before LF it is part of the line end, alone
// it belongs to neither line, so a CR split from its LF by a chunk boundary
// needs no care.
template <typename Unit>
Step TakeLine(const Unit* data, size_t size, size_t& pos,
              std::basic_string<Unit>& pending) {
  while (pos < size) {
    size_t end = pos;
    while (end < size && data[end] != Unit('\n') && data[end] != Unit('\r') &&
           data[end] != Unit('\x1A')) {
      ++end;
    }
    pending.append(data + pos, end - pos);
    if (end == size) break;
    const Unit stop = data[end];
    pos = end + 1;
    if (stop == Unit('\n')) return Step::kLine;
    if (stop == Unit('\x1A')) return pending.empty() ? Step::kEndOfText : Step::kLine;
  }
  pos = size;
  return Step::kNeedMore;
}

}  // namespace

std::vector<std::u16string> ListTextFiles(Os& os, const std::u16string& folder) {
  std::vector<std::u16string> names;
  for (DirEntry& entry : os.ListFolder(folder)) {
    if (!entry.is_directory && EndsWithTxt(entry.name)) {
      names.push_back(std::move(entry.name));
    }
  }
  return names;
}

std::u16string LeadingDigits(std::u16string_view text) {
  size_t end = 0;
  while (end < text.size() && IsAsciiDigit(text[end])) ++end;
  return std::u16string(text.substr(0, end));
}

bool ReadsBackAsWritten(std::u16string_view line) {
  for (const char16_t c : line) {
    if (c >= 0x80 || c == u'\n' || c == u'\r' || c == u'\x1A') return false;
  }
  return true;
}

class TextReader::Impl {
 public:
  Impl(Os& os, std::unique_ptr<ReadableFile> file, Error& error)
      : os_(os), file_(std::move(file)), error_(error) {}

  bool NextLine(std::u16string& line);

 private:
  bool Start();
  bool Refill();
  bool ReadChunk();
  void AppendUtf16Units(const char* data, size_t size);
  void DecodeBytes(std::u16string& line) const;
  bool Stop(bool line_left, std::u16string& line);

  Os& os_;
  std::unique_ptr<ReadableFile> file_;
  Error& error_;

  bool started_ = false;
  bool ended_ = false;
  Encoding encoding_ = Encoding::kAnsi;

  std::string bytes_;  // the last chunk read
  size_t bytes_size_ = 0;
  size_t bytes_pos_ = 0;
  std::string pending_bytes_;  // the line so far, byte encodings

  std::u16string units_;  // the last chunk decoded, UTF-16 encodings
  size_t units_pos_ = 0;
  std::u16string pending_units_;
  int odd_byte_ = -1;  // a unit's first byte left over from the last chunk
};

bool TextReader::Impl::NextLine(std::u16string& line) {
  if (ended_) return false;
  if (!started_ && !Start()) return Stop(false, line);
  const bool wide = encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be;
  for (;;) {
    const Step step =
        wide ? TakeLine(units_.data(), units_.size(), units_pos_, pending_units_)
             : TakeLine(bytes_.data(), bytes_size_, bytes_pos_, pending_bytes_);
    if (step == Step::kEndOfText) return Stop(false, line);
    if (step == Step::kLine) {
      if (wide) {
        line.swap(pending_units_);
        pending_units_.clear();
      } else {
        DecodeBytes(line);
        pending_bytes_.clear();
      }
      return true;
    }
    if (!Refill()) return Stop(error_.code == 0, line);
  }
}

// Ends the text, delivering the last line when it has no line end.
bool TextReader::Impl::Stop(bool line_left, std::u16string& line) {
  ended_ = true;
  file_.reset();
  if (!line_left) return false;
  if (!pending_units_.empty()) {
    line.swap(pending_units_);
    return true;
  }
  if (!pending_bytes_.empty()) {
    DecodeBytes(line);
    return true;
  }
  return false;
}

// Reads until the byte-order mark can be told, then sets the encoding.
bool TextReader::Impl::Start() {
  started_ = true;
  bytes_.resize(kReadChunkSize);
  while (bytes_size_ < 3) {
    Result<size_t> read = file_->Read(&bytes_[bytes_size_], bytes_.size() - bytes_size_);
    if (!read.ok()) {
      error_ = read.error;
      return false;
    }
    if (read.value == 0) break;
    bytes_size_ += read.value;
  }
  const std::string_view head(bytes_.data(), bytes_size_);
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding_ = Encoding::kUtf8;
    bytes_pos_ = 3;
  } else if (head.substr(0, 2) == "\xFF\xFE") {
    encoding_ = Encoding::kUtf16Le;
    bytes_pos_ = 2;
  } else if (head.substr(0, 2) == "\xFE\xFF") {
    encoding_ = Encoding::kUtf16Be;
    bytes_pos_ = 2;
  }
  if (encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be) {
    AppendUtf16Units(bytes_.data() + bytes_pos_, bytes_size_ - bytes_pos_);
    bytes_pos_ = bytes_size_;
  }
  return true;
}

// Replaces the used-up chunk with the next one; false at the end of the
// file or on a read error.
bool TextReader::Impl::Refill() {
  if (!ReadChunk()) {
    // A unit cut short by the end of the file is shown, not dropped.
    if (odd_byte_ >= 0 && error_.code == 0) {
      pending_units_.push_back(u'\uFFFD');
      odd_byte_ = -1;
    }
    return false;
  }
  if (encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be) {
    units_.clear();
    units_pos_ = 0;
    AppendUtf16Units(bytes_.data(), bytes_size_);
    bytes_pos_ = bytes_size_;
  }
  return true;
}

bool TextReader::Impl::ReadChunk() {
  Result<size_t> read = file_->Read(bytes_.data(), bytes_.size());
  if (!read.ok()) {
    error_ = read.error;
    return false;
  }
  bytes_size_ = read.value;
  bytes_pos_ = 0;
  return read.value != 0;
}

// Appends the chunk's whole units to `units_`; an odd last byte waits for
// the next chunk. A surrogate pair split by the boundary needs nothing:
// its halves land next to each other in the line.
void TextReader::Impl::AppendUtf16Units(const char* data, size_t size) {
  const bool big_endian = encoding_ == Encoding::kUtf16Be;
  units_.reserve(units_.size() + size / 2 + 1);
  for (size_t i = 0; i < size; ++i) {
    const int byte = static_cast<unsigned char>(data[i]);
    if (odd_byte_ < 0) {
      odd_byte_ = byte;
      continue;
    }
    units_.push_back(Utf16Unit(static_cast<unsigned char>(odd_byte_),
                               static_cast<unsigned char>(byte), big_endian));
    odd_byte_ = -1;
  }
}

void TextReader::Impl::DecodeBytes(std::u16string& line) const {
  // Most source lines are pure ASCII: widened without asking the system,
  // element by element, so the line's buffer is reused, not reallocated;
  // the same pass tells whether they were.
  line.resize(pending_bytes_.size());
  unsigned char any = 0;
  for (size_t i = 0; i < pending_bytes_.size(); ++i) {
    const auto byte = static_cast<unsigned char>(pending_bytes_[i]);
    any |= byte;
    line[i] = byte;
  }
  if (any < 0x80) return;
  if (encoding_ == Encoding::kUtf8) {
    line = Utf8ToUtf16(pending_bytes_);
  } else {
    line = os_.DecodeAnsi(pending_bytes_);
  }
}

TextReader::TextReader(Os& os, const std::u16string& path) {
  Result<std::unique_ptr<ReadableFile>> opened = os.OpenForReading(path);
  if (!opened.ok()) {
    error_ = opened.error;
    return;
  }
  impl_ = std::make_unique<Impl>(os, std::move(opened.value), error_);
}

TextReader::~TextReader() = default;

bool TextReader::is_open() const { return impl_ != nullptr; }

bool TextReader::NextLine(std::u16string& line) {
  return impl_ != nullptr && impl_->NextLine(line);
}


TextWriter::TextWriter(Os& os, const std::u16string& path, TextPlacement placement)
    : os_(os), path_(path), placement_(placement), error_path_(path) {
  Result<std::unique_ptr<WritableFile>> created =
      placement == TextPlacement::kStaged ? CreateStaged() : os.CreateTextFile(path);
  if (!created.ok()) {
    error_ = created.error;
    return;
  }
  file_ = std::move(created.value);
  buffer_.reserve(kWriteBufferSize);
}

Result<std::unique_ptr<WritableFile>> TextWriter::CreateStaged() {
  const std::u16string staged = path_ + kStagedSuffix;
  Result<std::unique_ptr<WritableFile>> created = os_.CreateNewTextFile(staged);
  if (created.error.code == kErrorFileExists) {
    // A regular file: what an earlier run left when it was stopped.
    const Error removed = os_.RemoveFile(staged);
    created = removed.failed() ? Failed<std::unique_ptr<WritableFile>>(removed)
                               : os_.CreateNewTextFile(staged);
  }
  if (created.ok()) {
    staged_made_ = true;
    return created;
  }
  error_path_ = staged;
  if (created.error.code == kErrorNotRegularFile) {
    created.error.message += StagedNameInTheWayText(path_);
  }
  return created;
}

TextWriter::~TextWriter() {
  if (placement_ == TextPlacement::kStaged) {
    if (file_ != nullptr) file_->Close();
    if (staged_made_ && !placed_) os_.RemoveFile(path_ + kStagedSuffix);
    return;
  }
  if (file_ == nullptr) return;
  if (error_.code == 0) WriteBuffered();
  file_->Close();
}

bool TextWriter::WriteLine(std::u16string_view line) {
  if (file_ == nullptr || error_.code != 0) return false;
  // Lines are mostly ASCII: copied unit by unit in one pass, the rest
  // encoded by the system.
  const size_t start = buffer_.size();
  buffer_.resize(start + line.size() + 2);
  char* out = &buffer_[start];
  bool ascii = true;
  for (const char16_t c : line) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    *out++ = static_cast<char>(c);
  }
  if (ascii) {
    out[0] = '\r';
    out[1] = '\n';
  } else {
    buffer_.resize(start);
    buffer_ += os_.EncodeAnsi(line);
    buffer_ += "\r\n";
  }
  return buffer_.size() < kWriteBufferSize || WriteBuffered();
}

bool TextWriter::Close() {
  if (file_ == nullptr) return false;
  bool ok = error_.code == 0 && WriteBuffered();
  if (ok && placement_ == TextPlacement::kStaged) {
    // On the disk before it takes the old file's place, so that a power cut
    // after the swap cannot leave a copy that is shorter than it says.
    const Error flushed = file_->Flush();
    if (flushed.code != 0) {
      error_ = flushed;
      ok = false;
    }
  }
  const Error closed = file_->Close();
  file_.reset();
  if (ok && closed.code != 0) {
    error_ = closed;
    ok = false;
  }
  if (placement_ != TextPlacement::kStaged) return ok;
  const std::u16string staged = path_ + kStagedSuffix;
  if (ok) {
    const Error replaced = os_.ReplaceFile(staged, path_);
    if (replaced.code != 0) {
      error_ = replaced;
      ok = false;
    }
  }
  if (!ok) os_.RemoveFile(staged);
  staged_made_ = false;  // put in place, or removed
  placed_ = ok;
  return ok;
}

bool TextWriter::WriteBuffered() {
  if (buffer_.empty()) return true;
  const Error written = file_->Write(buffer_.data(), buffer_.size());
  if (!written.failed()) bytes_written_ += buffer_.size();
  buffer_.clear();
  if (written.code != 0) {
    error_ = written;
    return false;
  }
  return true;
}

}  // namespace velmora
