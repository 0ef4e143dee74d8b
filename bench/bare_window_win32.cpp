// The reference for the Win32 window's figures: a window of the same size
// and controls (five edit boxes, three drop-down lists, a group box, three
// labels, a four-part status bar, a CJK font) made with bare Win32 calls and
// none of our code. Without arguments it prints the time of its first frame
// (ns since the Unix epoch) and quits, like app_start_probe.exe; with --stay
// it keeps running and, like the program, writes the time into a label and
// a status part every second, for the idle figures.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <cwchar>

#include "first_frame_win32.h"

namespace {

HWND status_bar, label;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_TIMER) {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    wchar_t text[64];
    std::swprintf(text, 64, L"%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    ::SendMessageW(status_bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    ::SetWindowTextW(label, text);
    return 0;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  const bool stay = std::strstr(command_line, "--stay") != nullptr;
  ::SetProcessDPIAware();
  ::InitCommonControls();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"BareWindow";
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  ::RegisterClassW(&window_class);
  HWND window = ::CreateWindowW(L"BareWindow", L"\u4F1A\u5458\u6BCF\u65E5\u7B7E\u5230",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 100, 100, 350, 257,
                                nullptr, nullptr, instance, nullptr);
  HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Noto Sans CJK SC");
  struct Control {
    const wchar_t* window_class;
    DWORD style;
  };
  const Control controls[] = {
      {L"EDIT", WS_BORDER},          {L"EDIT", WS_BORDER},          {L"EDIT", WS_BORDER},
      {L"EDIT", WS_BORDER},          {L"EDIT", WS_BORDER | ES_MULTILINE | WS_VSCROLL},
      {L"COMBOBOX", CBS_DROPDOWNLIST}, {L"COMBOBOX", CBS_DROPDOWNLIST}, {L"COMBOBOX", CBS_DROPDOWNLIST},
      {L"BUTTON", BS_GROUPBOX},      {L"STATIC", 0},                {L"STATIC", 0},
      {L"STATIC", 0}};
  int y = 8;
  for (const Control& c : controls) {
    HWND control = ::CreateWindowW(c.window_class, L"\u7B7E\u5230", WS_CHILD | WS_VISIBLE | c.style, 8, y, 160, 18,
                                   window, nullptr, instance, nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    label = control;
    y += 16;
  }
  status_bar = ::CreateWindowW(STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr, instance,
                               nullptr);
  int parts[] = {120, 200, 280, -1};
  ::SendMessageW(status_bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  ::ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  if (stay) {
    ::SetTimer(window, 1, 1000, nullptr);
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    return 0;
  }
  ck::bench::print_first_frame();
  return 0;
}
