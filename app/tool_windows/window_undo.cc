#include "app/tool_windows/window_undo.h"

#include <memory>
#include <string>
#include <utility>

#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/message_boxes.h"
#include "base/unicode.h"
#include "undo/undo.h"

namespace velmora {
namespace {

// What the first look found: the question to ask, or why there is nothing
// to ask.
struct UndoLook {
  UndoPreview preview;
  UndoResult dry_run;
};

// The boxes' caption: 撤销上次安装 for the newest install, the install's
// number for one chosen in the history ("撤销第 3 次安装").
std::u16string UndoCaption(const UndoRequest& request) {
  if (request.number == 0) return kUndoCaption;
  return kUndoChosenCaptionBefore + NumberToUtf16(request.number) + kUndoChosenCaptionAfter;
}

void ShowUndoResult(HWND owner, const UndoResult& result, const std::u16string& caption) {
  if (result.status == UndoStatus::kUndone || result.status == UndoStatus::kNothingToUndo) {
    ShowInformationBox(owner, result.message, caption);
    return;
  }
  ShowWarningBox(owner, result.message, caption);
}

void RunTakeBack(HWND owner, BackgroundJobs& jobs, Os& os, UndoRequest request,
                 std::u16string caption, std::function<void()> after) {
  auto result = std::make_shared<UndoResult>();
  jobs.RunInBackground(
      [result, request, &os](ImportProgress& progress) mutable {
        request.progress = &progress;
        *result = RunLockedUndo(request, os);
      },
      [owner, result, caption = std::move(caption), after = std::move(after)] {
        ShowUndoResult(IsWindow(owner) ? owner : nullptr, *result, caption);
        if (after) after();
      });
}

}  // namespace

bool TakeBackInstall(HWND owner, BackgroundJobs& jobs, Os& os, const UndoRequest& request,
                     std::function<void()> after) {
  auto look = std::make_shared<UndoLook>();
  return jobs.RunInBackground(
      [look, request, &os](ImportProgress& progress) {
        look->preview = PreviewUndo(os, request.location_path, request.number);
        UndoRequest dry = request;
        dry.dry_run = true;
        dry.progress = &progress;
        // The install the question names, also if another one is journaled
        // meanwhile.
        if (look->preview.found) dry.number = look->preview.entry.number;
        look->dry_run = RunLockedUndo(dry, os);
      },
      [owner, &jobs, &os, look, request, after = std::move(after)]() mutable {
        const HWND box_owner = IsWindow(owner) ? owner : nullptr;
        // Nothing to take back, or a refusal: said as the undo would say it.
        if (!look->preview.found || look->dry_run.status != UndoStatus::kUndone) {
          ShowUndoResult(box_owner, look->dry_run, UndoCaption(request));
          return;
        }
        if (!AskYesOrNo(box_owner, look->preview.question, UndoCaption(request),
                        QuestionIcon::kQuestion)) {
          return;
        }
        // The caption stays the one the question had.
        UndoRequest chosen = request;
        chosen.number = look->preview.entry.number;
        RunTakeBack(owner, jobs, os, chosen, UndoCaption(request), std::move(after));
      });
}

}  // namespace velmora
