/*
 * Decodes an embedded image once into a 32-bit bitmap in memory, and from then on paints by
 * stretching that bitmap. Load passes the resource's bytes through a chain of WIC objects (stream,
 * decoder, first frame, pixel converter) and copies the result into a DIB section, giving up at
 * the first step that fails. Draw works whether or not Load succeeded, so a caller may treat the
 * picture as optional.
 */
#include "app/main_window/background_picture.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

// The bytes of an RCDATA resource; resources stay mapped while the module
// is loaded, so nothing is freed.
bool ResourceBytes(HINSTANCE instance, int resource_id, const BYTE*& data, DWORD& size) {
  HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(resource_id), MAKEINTRESOURCEW(10));
  if (!info) return false;
  HGLOBAL loaded = LoadResource(instance, info);
  if (!loaded) return false;
  data = static_cast<const BYTE*>(LockResource(loaded));
  size = SizeofResource(instance, info);
  return data != nullptr && size != 0;
}

}  // namespace

bool BackgroundPicture::Load(HINSTANCE instance, int resource_id) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!ResourceBytes(instance, resource_id, data, size)) return false;

  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  // The order matters: each call uses an object made by an earlier one, and || stops at the first
  // failure, so no null pointer is used. The ComPtrs release whatever was created on every return.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateStream(&stream)) ||
      // The stream only reads the resource's bytes, despite the non-const API.
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr,
                                              WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) ||
      FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  UINT width = 0;
  UINT height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return false;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC copies
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return false;
  // Four bytes a pixel, so each row is already a multiple of four bytes, as a DIB requires, and
  // needs no padding: a width of 301 gives a stride of 1204.
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
    return false;
  }
  // Reached only when the pixels are complete, so a failed Load leaves the members as they were
  // and the size matches the bitmap.
  bitmap_ = std::move(bitmap);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

void BackgroundPicture::Draw(HDC dc, const RECT& target) const {
  const int target_width = target.right - target.left;
  const int target_height = target.bottom - target.top;
  if (bitmap_) {
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (source) {
      ScopedSelect select(source.get(), bitmap_.get());
      // HALFTONE averages the source pixels instead of dropping rows.
      const int old_mode = SetStretchBltMode(dc, HALFTONE);
      POINT old_origin{};
      // Windows requires the brush origin to be set after choosing HALFTONE, or the brush may be
      // misaligned. The origin and the mode belong to the caller's DC, so both are put back below.
      SetBrushOrgEx(dc, 0, 0, &old_origin);
      StretchBlt(dc, target.left, target.top, target_width, target_height, source.get(), 0, 0,
                 width_, height_, SRCCOPY);
      SetBrushOrgEx(dc, old_origin.x, old_origin.y, nullptr);
      SetStretchBltMode(dc, old_mode);
      return;
    }
  }
  // Reached without a bitmap, and also when no memory DC could be made, so the target is painted
  // either way.
  FillRect(dc, &target, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace velmora
