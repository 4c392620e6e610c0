#include "app/tool_windows/window_undo.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/message_boxes.h"
#include "base/unicode.h"
#include "install/undone_sources.h"
#include "journal/journal_index.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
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

// How an undo ended, and the install's source files that still wait in
// the data folder after it.
struct TakenBack {
  UndoResult result;
  std::vector<std::u16string> waiting;
};

// The files an undone install left in the data folder, by name.
std::vector<std::u16string> WaitingAfter(Os& os, const UndoRequest& request, int number) {
  for (const JournalEntry& entry : ReadJournalSummaries(os, JournalFolderFor(request.location_path))) {
    if (entry.number == number) return SourcesStillWaiting(os, entry, request.folders);
  }
  return {};
}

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

void RunTakeBack(HWND owner, BackgroundJobs& jobs, Os& os, UndoRequest request,
                 std::u16string caption, std::function<void()> after) {
  auto taken = std::make_shared<TakenBack>();
  jobs.RunInBackground(
      [taken, request, &os](ImportProgress& progress) mutable {
        request.progress = &progress;
        taken->result = RunLockedUndo(request, os);
        if (taken->result.status == UndoStatus::kUndone) {
          taken->waiting = WaitingAfter(os, request, taken->result.entry_number);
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
