// ListAndLookWindow, what the 整理表格 and 删除系列 windows share: a tool
// window with a list of items along its top, a read-only look at the chosen
// one below it (selectable, long lines wrapped, on the window colour), and
// a row of two buttons along its bottom: an action on the chosen item and
// 关闭. The items are looked at on the worker and the list filled again
// keeping a chosen one; the action runs on the worker too. While either
// runs the action button is off.
//
// A window derives from it, calls AddListAndLook and then SetButtons in
// OnCreate, fills the list with FillList from the `show` of
// LookInBackground, and tells the chosen item's look with ItemLook and
// ItemActs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/tool_window.h"

namespace velmora {

// A window's own fixed texts for what the shared part shows.
struct ListAndLookTexts {
  std::u16string_view looking;   // in the look while the items are looked at
  std::u16string_view busy;      // the worker is taken by something else
  std::u16string_view no_items;  // in the look when the list is empty
};

class ListAndLookWindow : public ToolWindow {
 protected:
  // `list_height` at 96 dpi; the look takes the rest above the buttons.
  ListAndLookWindow(HINSTANCE instance, BackgroundJobs& jobs, ListAndLookTexts texts,
                    int list_height);

  // The list and the look with their ids, next in tab order; false when
  // either cannot be made. Call it in OnCreate before the buttons.
  bool AddListAndLook(int list_id, int look_id);
  // The action button (off until an item it can act on is chosen) and the
  // close button, in the order they stand in the row; false when any
  // control could not be made.
  bool SetButtons(HWND action, HWND close);

  // Fills the list with `lines` (one an item, in order) and chooses
  // `chosen`, then shows its look.
  void FillList(const std::vector<std::u16string>& lines, size_t chosen);
  // The chosen item's index; none when nothing is chosen.
  std::optional<size_t> Chosen() const;
  // Shows the chosen item's look and turns the action on if it can act.
  void ShowChosen();

  // Looks at the items on the worker: runs `look` there (an exception is a
  // failure, shown in a box with the look emptied), then `show` on the
  // window thread while the window is open. Nothing while work runs or the
  // window is closed; when the worker is taken, the look says so.
  void LookInBackground(std::function<void(ImportProgress&)> look, std::function<void()> show);
  // Runs the action `act` on the worker, then `done` on the window thread
  // while the window is open; a failure shows the chosen item again and
  // then a box. When the worker is taken, a box says so.
  void ActInBackground(std::function<void(ImportProgress&)> act, std::function<void()> done);
  bool working() const { return working_; }

  // The look of item `index`, and whether the action can act on it.
  virtual std::u16string ItemLook(size_t index) const = 0;
  virtual bool ItemActs(size_t index) const = 0;
  // The action button was pressed.
  virtual void OnAction() = 0;

  void OnLayout(int width, int height) final;
  void OnCommand(int id, int code) final;
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  enum class AfterFailure { kEmptyLook, kShowChosen };
  // False when the worker is taken.
  bool RunOnWorker(std::function<void(ImportProgress&)> work, std::function<void()> done,
                   AfterFailure after_failure);
  void StartWorking(std::u16string_view text);

  BackgroundJobs& jobs_;
  ListAndLookTexts texts_;
  int list_height_;
  size_t item_count_ = 0;
  bool working_ = false;
  HWND list_ = nullptr;
  HWND look_ = nullptr;
  HWND action_button_ = nullptr;
  HWND close_button_ = nullptr;
};

}  // namespace velmora
