#include "app/tool_windows/series_window.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/tool_windows/series_window_ids.h"
#include "app/tool_windows/series_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/message_boxes.h"
#include "install/install_run.h"

namespace velmora {
namespace {

constexpr SIZE kInitialClient{720, 480};
constexpr SIZE kMinimumClient{400, 260};
constexpr int kListHeight = 96;

}  // namespace

SeriesWindow::SeriesWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs)
    : ListAndLookWindow(instance, jobs, {kSeriesLookingText, kSeriesBusyText, kNoSeriesText},
                        kListHeight),
      os_(os) {}

void SeriesWindow::Show(HWND owner, const FolderSettings& folders,
                        const std::u16string& location_path) {
  if (!Open(owner) || working()) return;
  folders_ = folders;
  location_path_ = location_path;
  StartLook({});
}

std::u16string SeriesWindow::Caption() const { return kSeriesCaption; }
SIZE SeriesWindow::InitialClientSize() const { return kInitialClient; }
SIZE SeriesWindow::MinimumClientSize() const { return kMinimumClient; }

bool SeriesWindow::OnCreate() {
  if (!AddListAndLook(kSeriesListId, kSeriesLookId)) return false;
  HWND remove_button = AddButton(kRemoveSeriesButtonId, kRemoveSeriesButtonText, false);
  HWND close_button = AddButton(kSeriesCloseButtonId, kCloseButtonText, true);
  return SetButtons(remove_button, close_button);
}

std::u16string SeriesWindow::ItemLook(size_t index) const { return SeriesLookText(looks_[index]); }
bool SeriesWindow::ItemActs(size_t index) const { return looks_[index].removable; }

void SeriesWindow::StartLook(const std::u16string& choose) {
  auto looks = std::make_shared<std::vector<SeriesLook>>();
  LookInBackground(
      [looks, folders = folders_, location_path = location_path_, &os = os_](ImportProgress&) {
        *looks = ListMadeSeries(os, location_path, folders);
      },
      [this, looks, choose] { ShowLooks(std::move(*looks), choose); });
}

void SeriesWindow::ShowLooks(std::vector<SeriesLook> looks, const std::u16string& choose) {
  looks_ = std::move(looks);
  std::vector<std::u16string> lines;
  size_t chosen = 0;
  for (size_t i = 0; i < looks_.size(); ++i) {
    lines.push_back(SeriesListLine(looks_[i]));
    if (looks_[i].folder == choose) chosen = i;
  }
  FillList(lines, chosen);
}

// 删除: removes the chosen folder once the user agrees.
void SeriesWindow::OnAction() {
  if (working() || !IsOpen()) return;
  const std::optional<size_t> chosen = Chosen();
  if (!chosen) return;
  // Copied before the box: its message loop may list the folders anew.
  const std::u16string folder = looks_[*chosen].folder;
  const std::u16string question = RemoveSeriesQuestion(looks_[*chosen]);
  const bool yes = AskYesOrNo(window(), question, kSeriesCaption, QuestionIcon::kWarning);
  if (!yes || !IsOpen() || working()) return;
  auto result = std::make_shared<RemoveSeriesResult>();
  auto remove = [result, folders = folders_, location_path = location_path_, folder,
                 &os = os_](ImportProgress& progress) {
    RemoveSeriesRequest request;
    request.location_path = location_path;
    request.folders = folders;
    request.folder = folder;
    request.progress = &progress;
    *result = RunLockedRemoveSeries(request, os);
  };
  auto done = [this, result, folder] {
    const RemoveSeriesResult removed = *result;
    // Listed again either way: what was looked at may have changed.
    StartLook(folder);
    if (removed.status == RemoveSeriesStatus::kRemoved) {
      ShowInformationBox(window(), removed.message, kSeriesCaption);
    } else {
      ShowWarningBox(window(), removed.message, kSeriesCaption);
    }
  };
  ActInBackground(std::move(remove), std::move(done));
}

}  // namespace velmora
