#include "app/tool_windows/window_undo.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/message_boxes.h"
#include "base/unicode.h"
#include "check/explanations.h"
#include "install/undone_sources.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "undo/undo.h"

namespace velmora {
namespace {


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
  // A failure says after its message what stopped it and what to do.
  ShowWarningBox(owner, UndoOutcomeText(result, Audience::kWindow), caption);
}

// How an undo ended, and the install's source files that still wait in
// the data folder after it.
struct TakenBack {
  UndoResult result;
  std::vector<std::u16string> waiting;
};

// On 是, the files go to 已撤销 on the worker; a box says where they went.
void MoveWaitingSources(HWND owner, BackgroundJobs& jobs, Os& os, const UndoRequest& request,
                        std::shared_ptr<const TakenBack> taken, std::u16string caption,
                        std::function<void()> after) {
  auto move = std::make_shared<UndoneSourcesMove>();
  const bool started = jobs.RunInBackground(
      [move, taken, request, &os](ImportProgress&) {
        *move = MoveUndoneSources(os, request.location_path, request.folders,
                                  taken->result.entry_number, taken->waiting,
                                  LocalTimeText().substr(0, 10));
      },
      [owner, move, caption = std::move(caption), after = std::move(after)] {
        const HWND box_owner = IsWindow(owner) ? owner : nullptr;
        if (move->error.failed()) {
          ShowWarningBox(box_owner, MovedSourcesText(*move), caption);
        } else {
          ShowInformationBox(box_owner, MovedSourcesText(*move), caption);
        }
        if (after) after();
      });
  if (!started) {
    ShowWarningBox(IsWindow(owner) ? owner : nullptr, kMoveUndoneSourcesBusy, caption);
    if (after) after();
  }
}

// Carries out the plan the user said yes to; a refusal its look at the
// files finds is shown instead.
void RunTakeBack(HWND owner, BackgroundJobs& jobs, Os& os, UndoRequest request,
                 std::shared_ptr<const UndoPlan> plan, std::u16string caption,
                 std::function<void()> after) {
  auto taken = std::make_shared<TakenBack>();
  jobs.RunInBackground(
      [taken, plan, request, &os](ImportProgress& progress) mutable {
        request.progress = &progress;
        taken->result = CarryOutLockedUndo(request, *plan, os);
        if (taken->result.status == UndoStatus::kUndone) {
          taken->waiting = SourcesStillWaiting(os, taken->result.entry, request.folders);
        }
      },
      [owner, &jobs, &os, request, taken, caption = std::move(caption),
       after = std::move(after)] {
        const HWND box_owner = IsWindow(owner) ? owner : nullptr;
        if (taken->waiting.empty()) {
          ShowUndoResult(box_owner, taken->result, caption);
          if (after) after();
          return;
        }
        // The result, the files that would bring the data back, and the
        // offer to move them (否 the default). `after` waits for the answer:
        // what it starts would keep the worker from the move.
        const std::u16string question = taken->result.message + u"\n\n" +
                                        StillWaitingText(taken->waiting) + u"\n\n" +
                                        kMoveUndoneSourcesQuestion;
        if (!AskYesOrNo(box_owner, question, caption, QuestionIcon::kQuestion)) {
          if (after) after();
          return;
        }
        MoveWaitingSources(owner, jobs, os, request, taken, caption, after);
      });
}

}  // namespace

bool TakeBackInstall(HWND owner, BackgroundJobs& jobs, Os& os, const UndoRequest& request,
                     std::function<void()> after) {
  // One look at the journal gives the question; the files are looked at
  // once the user has said yes, by the undo itself.
  auto plan = std::make_shared<UndoPlan>();
  return jobs.RunInBackground(
      [plan, request, &os](ImportProgress& progress) {
        UndoRequest planned = request;
        planned.progress = &progress;
        *plan = PlanLockedUndo(planned, os);
      },
      [owner, &jobs, &os, plan, request, after = std::move(after)]() mutable {
        const HWND box_owner = IsWindow(owner) ? owner : nullptr;
        const std::u16string caption = UndoCaption(request);
        // Nothing to take back, or a refusal: said as the undo would say it.
        if (!plan->found) {
          ShowUndoResult(box_owner, plan->said, caption);
          return;
        }
        const std::u16string question = plan->preview.question;
        if (!AskYesOrNo(box_owner, question, caption, QuestionIcon::kQuestion)) return;
        // The install the question names, also if another one is journaled
        // meanwhile; the caption stays the one the question had.
        UndoRequest chosen = request;
        chosen.number = plan->preview.entry.number;
        chosen.dry_run = false;
        RunTakeBack(owner, jobs, os, chosen, plan, caption, std::move(after));
      });
}

}  // namespace velmora
