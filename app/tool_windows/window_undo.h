// Taking back an install from the window, as the system menu and the
// install history window both do it: what undo would do is worked out on the
// worker thread, the question is asked (or the refusal shown, naming the
// files and what to do), the undo itself runs on the worker thread, and a
// box says how it ended. The window keeps answering throughout.
#pragma once

#include <windows.h>

#include <functional>

#include "app/jobs/background_jobs.h"
#include "install/install_run.h"
#include "os/os.h"

namespace velmora {

// Takes back `request.number` (0: the newest install that changed
// something and is not taken back yet), the boxes owned by `owner`.
// `after` runs on the window thread once something may have changed (the
// undo ran, whatever its outcome). False when the jobs are busy: nothing
// was started.
bool TakeBackInstall(HWND owner, BackgroundJobs& jobs, Os& os, const UndoRequest& request,
                     std::function<void()> after);

}  // namespace velmora
