// ToolWindow, the base of the main window's own windows, in this process:
// a small window of a text box and two buttons, told of a DPI change as
// Windows tells it, given the keys as the message loop hands them over, and
// the clipboard and line-end helpers. Run by the GUI driver, since it needs
// a display.
#include "app/tool_windows/tool_window.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr SIZE kClient{300, 200};
constexpr SIZE kLeast{200, 120};

class SampleWindow : public ToolWindow {
 public:
  SampleWindow() : ToolWindow(GetModuleHandleW(nullptr)) {}

  HWND text_ = nullptr;
  HWND wide_button_ = nullptr;
  HWND ok_button_ = nullptr;
  std::vector<int> clicked_;
  int closings_ = 0;

 private:
  std::u16string Caption() const override { return u"示例"; }
  SIZE InitialClientSize() const override { return kClient; }
  SIZE MinimumClientSize() const override { return kLeast; }
  bool OnCreate() override {
    text_ = AddControl(1, WC_EDITW, u"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    wide_button_ = AddButton(2, u"撤销此次安装并说明原因…");
    ok_button_ = AddButton(3, u"关闭", true);
    return text_ && wide_button_ && ok_button_;
  }
  void OnLayout(int width, int height) override {
    const int top = PlaceButtonRow({wide_button_, ok_button_}, width, height);
    Place(text_, kToolMargin, kToolMargin, width - 2 * kToolMargin, top - kToolGap - kToolMargin);
  }
  void OnCommand(int id, int code) override {
    if (code == BN_CLICKED) clicked_.push_back(id);
  }
  void OnClosing() override { ++closings_; }
};

// Runs what the message loop would until the queue is empty.
void Pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (PreTranslateToolWindowMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key press queued to `window`, as the keyboard would queue it.
void Press(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  Pump();
}

RECT RectOn(HWND control, HWND window) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int FontHeight(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font),
             &font);
  return font.lfHeight;
}

int TextWidth(HWND control) {
  wchar_t text[128] = {};
  GetWindowTextW(control, text, 128);
  HDC dc = GetDC(control);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return extent.cx;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

TEST(ToolWindowTest, OpensOwnedWithItsSizeFontAndLayout) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                               100, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  SampleWindow sample;
  ASSERT_TRUE(sample.Open(owner));
  HWND window = sample.window();
  EXPECT_EQ(GetWindow(window, GW_OWNER), owner);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME);
  const int dpi = SystemDpi();
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, MulDiv(kClient.cx, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(kClient.cy, dpi, 96));
  EXPECT_EQ(FontHeight(sample.text_), -MulDiv(kUiFontHeight, dpi, 96));
  // The buttons along the bottom, right-aligned, the wide one as wide as
  // its text needs; the text box above them.
  const RECT ok = RectOn(sample.ok_button_, window);
  const RECT wide = RectOn(sample.wide_button_, window);
  EXPECT_EQ(ok.right, client.right - MulDiv(kToolMargin, dpi, 96));
  EXPECT_EQ(ok.bottom, client.bottom - MulDiv(kToolMargin, dpi, 96));
  EXPECT_EQ(ok.right - ok.left, MulDiv(kToolButtonMinWidth, dpi, 96));
  EXPECT_LT(wide.right, ok.left);
  EXPECT_GE(wide.right - wide.left, TextWidth(sample.wide_button_) + 2 * MulDiv(8, dpi, 96));
  EXPECT_LT(RectOn(sample.text_, window).bottom, ok.top);
  // The focus starts on the first control; a second Open brings the same
  // window forward.
  EXPECT_EQ(GetFocus(), sample.text_);
  EXPECT_TRUE(sample.Open(owner));
  EXPECT_EQ(sample.window(), window);

  // Made smaller than its least size, it stops there.
  SetWindowPos(window, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(window, &client);
  EXPECT_GE(client.right, MulDiv(kLeast.cx, dpi, 96));
  EXPECT_GE(client.bottom, MulDiv(kLeast.cy, dpi, 96));
  sample.Close();
  EXPECT_FALSE(sample.IsOpen());
  EXPECT_EQ(sample.closings_, 1);
  DestroyWindow(owner);
}

// Told of a new DPI (the window moved to another monitor), the window takes
// the system's rectangle and scales its font and its controls to it.
TEST(ToolWindowTest, DpiChangeScalesTheFontAndTheLayout) {
  SampleWindow sample;
  ASSERT_TRUE(sample.Open(nullptr));
  HWND window = sample.window();
  for (const UINT dpi : {144u, 192u, 96u}) {
    SCOPED_TRACE(::testing::Message() << dpi << " dpi");
    RECT suggested{50, 60, 50 + MulDiv(400, dpi, 96), 60 + MulDiv(300, dpi, 96)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.right - outer.left, suggested.right - suggested.left);
    EXPECT_EQ(outer.bottom - outer.top, suggested.bottom - suggested.top);
    for (HWND control : {sample.text_, sample.wide_button_, sample.ok_button_}) {
      EXPECT_EQ(FontHeight(control), -MulDiv(kUiFontHeight, static_cast<int>(dpi), 96));
    }
    RECT client{};
    GetClientRect(window, &client);
    const RECT ok = RectOn(sample.ok_button_, window);
    EXPECT_EQ(ok.bottom - ok.top, MulDiv(kToolButtonHeight, static_cast<int>(dpi), 96));
    EXPECT_NEAR(ok.right, client.right - MulDiv(kToolMargin, static_cast<int>(dpi), 96), 1);
    const RECT wide = RectOn(sample.wide_button_, window);
    EXPECT_GE(wide.right - wide.left, TextWidth(sample.wide_button_));
    EXPECT_GE(wide.left, 0);
  }
  sample.Close();
}

TEST(ToolWindowTest, KeysMoveTheFocusPressButtonsAndClose) {
  SampleWindow sample;
  ASSERT_TRUE(sample.Open(nullptr));
  HWND window = sample.window();
  SetForegroundWindow(window);
  SetFocus(sample.text_);
  // Tab goes round the controls in the order they were made.
  Press(sample.text_, VK_TAB);
  EXPECT_EQ(GetFocus(), sample.wide_button_);
  Press(sample.wide_button_, VK_TAB);
  EXPECT_EQ(GetFocus(), sample.ok_button_);
  Press(sample.ok_button_, VK_TAB);
  EXPECT_EQ(GetFocus(), sample.text_);
  // A disabled control is passed over.
  EnableWindow(sample.wide_button_, FALSE);
  Press(sample.text_, VK_TAB);
  EXPECT_EQ(GetFocus(), sample.ok_button_);
  EnableWindow(sample.wide_button_, TRUE);

  // Enter presses the focused button, else the default one.
  SetFocus(sample.wide_button_);
  Press(sample.wide_button_, VK_RETURN);
  SetFocus(sample.text_);
  Press(sample.text_, VK_RETURN);
  EXPECT_EQ(sample.clicked_, (std::vector<int>{2, 3}));
  // Esc closes the window.
  Press(sample.text_, VK_ESCAPE);
  EXPECT_FALSE(sample.IsOpen());
  EXPECT_EQ(sample.closings_, 1);
  // It opens again as new.
  ASSERT_TRUE(sample.Open(nullptr));
  EXPECT_NE(sample.text_, nullptr);
  sample.Close();
}

TEST(ToolWindowTest, TextGoesOnTheClipboardWithWindowsLineEnds) {
  const struct {
    std::u16string text;
    std::u16string crlf;
  } cases[] = {
      {u"", u""},
      {u"一行", u"一行"},
      {u"a\nb\n", u"a\r\nb\r\n"},
      {u"a\r\nb", u"a\r\nb"},
      {u"a\rb\r", u"a\r\nb\r\n"},
      {u"\n\r\n\r", u"\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithCrLf(c.text), c.crlf);
  }
  const std::u16string text = u"检查完毕：源文件 2 个\r\n第二行";
  ASSERT_TRUE(CopyTextToClipboard(nullptr, text));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(data);
  const auto* chars = static_cast<const char16_t*>(GlobalLock(data));
  EXPECT_EQ(std::u16string(chars), text);
  GlobalUnlock(data);
  CloseClipboard();
}

}  // namespace
}  // namespace velmora
