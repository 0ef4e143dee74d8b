// The reference for the Win32 window's figures: a window of the same size
// and controls (a group box holding most of them, five sunken edit boxes,
// three editable drop-down lists, five labels, a four-part status bar with
// texts, the program's icon, a CJK font) made with bare Win32 calls and none
// of our code. Without arguments it prints the time of its first frame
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
    std::swprintf(text, 64, L"%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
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
  ck::bench::print_phase("winmain");
  ::SetProcessDPIAware();
  ::InitCommonControls();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"BareWindow";
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // The program's icon, as ours shows it in the title bar.
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  ::RegisterClassW(&window_class);
  HWND window = ::CreateWindowW(L"BareWindow", L"\u4F1A\u5458\u6BCF\u65E5\u7B7E\u5230",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 100, 100, 350, 257, nullptr,
                                nullptr, instance, nullptr);
  HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Noto Sans CJK SC");
  // The kinds and styles ours has: editable drop-down lists (a time can be
  // typed), sunken edit boxes, and most controls inside the group box.
  struct Control {
    const wchar_t* window_class;
    DWORD style;
    DWORD ex_style;
    bool in_group;
    int height;
  };
  constexpr DWORD edit = ES_AUTOHSCROLL;
  constexpr DWORD combo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
  const Control controls[] = {{L"BUTTON", BS_GROUPBOX, 0, false, 211},
                              {L"STATIC", 0, 0, true, 18},
                              {L"COMBOBOX", combo, 0, true, 220},
                              {L"COMBOBOX", combo, 0, true, 220},
                              {L"COMBOBOX", combo, 0, true, 220},
                              {L"STATIC", 0, 0, false, 18},
                              {L"EDIT", edit, WS_EX_CLIENTEDGE, false, 20},
                              {L"EDIT", ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE, false, 100},
                              {L"STATIC", 0, 0, true, 18},
                              {L"EDIT", edit, WS_EX_CLIENTEDGE, true, 20},
                              {L"STATIC", 0, 0, true, 18},
                              {L"EDIT", edit, WS_EX_CLIENTEDGE, true, 20},
                              {L"STATIC", 0, 0, false, 18},
                              {L"EDIT", edit, WS_EX_CLIENTEDGE, false, 20}};
  HWND group = nullptr;
  int y = 8;
  for (const Control& c : controls) {
    HWND control = ::CreateWindowExW(c.ex_style, c.window_class, L"\u7B7E\u5230", WS_CHILD | WS_VISIBLE | c.style, 8, y,
                                     160, c.height, c.in_group ? group : window, nullptr, instance, nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!group) group = control;
    label = control;
    y += 12;
  }
  status_bar =
      ::CreateWindowW(STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr, instance, nullptr);
  int parts[] = {120, 200, 280, -1};
  ::SendMessageW(status_bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  for (int i = 0; i < 4; ++i) ::SendMessageW(status_bar, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(L"\u7B7E\u5230"));
  ck::bench::print_phase("window_built");
  ::ShowWindow(window, SW_SHOWNORMAL);
  ck::bench::print_phase("shown");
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
  // Gone before the process ends, as the probe's window is: left to the
  // process's end, Wine tears it down while the next program starts.
  ::DestroyWindow(window);
  return 0;
}
