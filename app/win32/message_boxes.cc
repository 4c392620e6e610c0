#include "app/win32/message_boxes.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/win32/error_box_text.h"
#include "app/win32/win32_support.h"
#include "app/win32/window_base.h"

namespace velmora {
namespace {

std::u16string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::u16string();
    if (length < buffer.size()) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// One box on a thread of its own, and the answer it has been given.
struct AsideBox {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  HANDLE answered = nullptr;  // set once `answer` holds the button pressed
  std::atomic<int> answer{0};
  AsideBox() = default;
  AsideBox(const AsideBox&) = delete;
  AsideBox& operator=(const AsideBox&) = delete;
  ~AsideBox() {
    if (answered) CloseHandle(answered);
  }
};

// The box of the thread that shows it, for its hooks.
thread_local AsideBox* t_box = nullptr;

bool IsBoxWindow(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770";
}

// A click on one of the box's buttons: that is its answer. (A command for
// a button it does not have, Esc on a box without Cancel, is left to the
// box, whose own answer then comes when it returns.)
void NoteCommand(HWND window, WPARAM wparam) {
  const int id = LOWORD(wparam);
  if (t_box == nullptr || HIWORD(wparam) != BN_CLICKED || id == IDHELP) return;
  if (!IsBoxWindow(window) || GetDlgItem(window, id) == nullptr) return;
  int none = 0;
  if (t_box->answer.compare_exchange_strong(none, id)) SetEvent(t_box->answered);
}

LRESULT CALLBACK SentMessageHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (sent->message == WM_COMMAND) NoteCommand(sent->hwnd, sent->wParam);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK PostedMessageHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && wparam == PM_REMOVE) {
    const auto* posted = reinterpret_cast<const MSG*>(lparam);
    if (posted->message == WM_COMMAND) NoteCommand(posted->hwnd, posted->wParam);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void ShowAside(const std::shared_ptr<AsideBox>& box) {
  t_box = box.get();
  const DWORD thread = GetCurrentThreadId();
  HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, &SentMessageHook, nullptr, thread);
  HHOOK posted = SetWindowsHookExW(WH_GETMESSAGE, &PostedMessageHook, nullptr, thread);
  const int answer =
      MessageBoxW(box->owner, WideText(box->text), WideText(box->caption), box->type);
  if (posted) UnhookWindowsHookEx(posted);
  if (sent) UnhookWindowsHookEx(sent);
  t_box = nullptr;
  int none = 0;
  box->answer.compare_exchange_strong(none, answer);
  SetEvent(box->answered);
}

// Handles this thread's messages until `event` is set; a WM_QUIT met
// meanwhile is posted again afterwards.
void AnswerMessagesUntil(HANDLE event) {
  bool quit = false;
  WPARAM quit_code = 0;
  for (;;) {
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quit_code = message.wParam;
        continue;
      }
      // The other windows stay usable from the keyboard while a box of
      // one window is up.
      if (PreTranslateDialogKeys(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quit_code));
}

// The system's message box (MessageBoxW's `type` and answer) owned by
// `owner`, aside on a thread of its own when it has an owner.
int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
  const std::u16string text_z(text);
  const std::u16string caption_z(caption);
  if (owner == nullptr) return MessageBoxW(nullptr, WideText(text_z), WideText(caption_z), type);
  auto box = std::make_shared<AsideBox>();
  box->owner = owner;
  box->text = text_z;
  box->caption = caption_z;
  box->type = type;
  box->answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (box->answered == nullptr) {
    return MessageBoxW(owner, WideText(text_z), WideText(caption_z), type);
  }
  // The box's thread goes once the box has been taken down; it keeps the
  // box (and its event) until then.
  try {
    std::thread([box] { ShowAside(box); }).detach();
  } catch (const std::system_error&) {
    return MessageBoxW(owner, WideText(text_z), WideText(caption_z), type);
  }
  AnswerMessagesUntil(box->answered);
  return box->answer.load();
}

}  // namespace

void ShowInformationBox(HWND owner, std::u16string_view text, std::u16string_view caption) {
  ShowMessageBox(owner, text, caption, MB_OK | MB_ICONINFORMATION);
}

void ShowWarningBox(HWND owner, std::u16string_view text, std::u16string_view caption) {
  ShowMessageBox(owner, text, caption, MB_OK | MB_ICONWARNING);
}

bool AskYesOrNo(HWND owner, std::u16string_view question, std::u16string_view caption,
                QuestionIcon icon) {
  const UINT icon_type = icon == QuestionIcon::kWarning ? MB_ICONWARNING : MB_ICONQUESTION;
  return ShowMessageBox(owner, question, caption, MB_YESNO | icon_type | MB_DEFBUTTON2) == IDYES;
}

bool AskYesOrNoDefaultYes(HWND owner, std::u16string_view question,
                          std::u16string_view caption, QuestionIcon icon) {
  const UINT icon_type = icon == QuestionIcon::kWarning ? MB_ICONWARNING : MB_ICONQUESTION;
  return ShowMessageBox(owner, question, caption, MB_YESNO | icon_type | MB_DEFBUTTON1) == IDYES;
}

void ShowStandardErrorBox(std::u16string_view message, std::u16string_view explanation) {
  ShowStandardErrorBox(GetActiveWindow(), message, explanation);
}

void ShowStandardErrorBox(HWND owner, std::u16string_view message,
                          std::u16string_view explanation) {
  const std::u16string text = ErrorBoxText(message, explanation);
  const std::u16string caption = ApplicationTitle();
  const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL;
  ShowMessageBox(owner, text, caption, MB_OK | MB_ICONERROR | modality);
}

std::u16string ApplicationTitle() {
  const std::u16string path = ExecutablePath();
  const size_t name_start = path.find_last_of(u"\\/:");
  std::u16string title =
      path.substr(name_start == std::u16string::npos ? 0 : name_start + 1);
  title = title.substr(0, title.find(u'.'));
  if (title.size() > 1) {
    CharLowerBuffW(reinterpret_cast<wchar_t*>(&title[1]),
                   static_cast<DWORD>(title.size() - 1));
  }
  return title;
}

}  // namespace velmora
