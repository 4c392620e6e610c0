#include "app/tool_windows/window_undo.h"

#include <memory>
#include <string>
#include <utility>

#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/message_boxes.h"
#include "undo/undo.h"

namespace velmora {
namespace {

// What the first look found: the question to ask, or why there is nothing
// to ask.
struct UndoLook {
  UndoPreview preview;
  UndoResult dry_run;
};

void ShowUndoResult(HWND owner, const UndoResult& result) {
  if (result.status == UndoStatus::kUndone || result.status == UndoStatus::kNothingToUndo) {
    ShowInformationBox(owner, result.message, kUndoCaption);
    return;
  }
  ShowWarningBox(owner, result.message, kUndoCaption);
}

void RunTakeBack(HWND owner, BackgroundJobs& jobs, Os& os, UndoRequest request,
                 std::function<void()> after) {
  auto result = std::make_shared<UndoResult>();
  jobs.RunInBackground(
      [result, request, &os](ImportProgress& progress) mutable {
        request.progress = &progress;
        *result = RunLockedUndo(request, os);
      },
      [owner, result, after = std::move(after)] {
        ShowUndoResult(IsWindow(owner) ? owner : nullptr, *result);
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
          ShowUndoResult(box_owner, look->dry_run);
          return;
        }
        if (!AskYesOrNo(box_owner, look->preview.question, kUndoCaption, QuestionIcon::kQuestion)) {
          return;
        }
        UndoRequest chosen = request;
        chosen.number = look->preview.entry.number;
        RunTakeBack(owner, jobs, os, chosen, std::move(after));
      });
}

}  // namespace velmora
