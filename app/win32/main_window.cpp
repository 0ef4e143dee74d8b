#include "app/win32/main_window.h"

#include <commctrl.h>

#include <cwchar>
#include <string>
#include <utility>

#include "app/literals.h"
#include "app/win32/autostart_menu.h"
#include "platform/win32/text.h"
#include "platform/windows/wide.h"

namespace ck {
namespace {

using platform::win32::text_of;
using platform::win32::wide_of;
using platform::win32::window_text;

constexpr UINT_PTR kTriggerTimerId = 1;  // 时钟1
constexpr UINT_PTR kClockTimerId = 2;    // 时钟2
constexpr int kListDropHeight = 200;     // the open list, about twelve items
// Never smaller than this when a text has to be shrunk to fit its control.
constexpr int kSmallestFontPixels = 8;

// CJK-capable sans-serif faces in the order they are preferred: the system's
// own on Windows, Noto Sans CJK where Wine finds the Linux fonts, SimSun last.
constexpr const wchar_t* TEXT_FACES[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"Noto Sans CJK SC", L"SimSun"};
// For the time lists, which hold digits only: faces with shorter ascenders
// and descenders than a CJK one, so the digits keep the window's size in
// their 20-pixel boxes (Tahoma is on every Windows; DejaVu Sans is what Wine
// finds on a Linux without Wine's own fonts).
constexpr const wchar_t* DIGIT_FACES[] = {L"Tahoma", L"DejaVu Sans"};

int CALLBACK note_face(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM wanted) {
  auto* face = reinterpret_cast<std::pair<const wchar_t*, bool>*>(wanted);
  face->second = face->second || std::wcscmp(font->lfFaceName, face->first) == 0;
  return 1;
}

// Whether the system has the face. Only that family is enumerated: every
// family of every character set costs tens of milliseconds of start-up
// under Wine, which has the Linux fonts to go through.
bool installed(const wchar_t* face) {
  std::pair<const wchar_t*, bool> wanted{face, false};
  LOGFONTW family{};
  family.lfCharSet = DEFAULT_CHARSET;
  if (std::wcslen(face) >= LF_FACESIZE) return false;
  std::wcscpy(family.lfFaceName, face);
  HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(dc, &family, note_face, reinterpret_cast<LPARAM>(&wanted), 0);
  ::ReleaseDC(nullptr, dc);
  return wanted.second;
}

// The first of `faces` the system has, else the last of them.
template <std::size_t n>
const wchar_t* first_installed(const wchar_t* const (&faces)[n]) {
  for (const wchar_t* candidate : faces)
    if (installed(candidate)) return candidate;
  return faces[n - 1];
}

const wchar_t* font_face() {
  static const wchar_t* const face = first_installed(TEXT_FACES);
  return face;
}

// nullptr when none of them is there: the lists then keep the window's face.
const wchar_t* digit_face() {
  static const wchar_t* const face = [] {
    for (const wchar_t* f : DIGIT_FACES)
      if (installed(f)) return f;
    return static_cast<const wchar_t*>(nullptr);
  }();
  return face;
}

std::wstring without_breaks(const wchar_t* text) {
  const std::u16string kept = without_line_breaks(platform::windows::units(text));
  return std::wstring(kept.begin(), kept.end());
}

// A single-line box holds no line break: CR and LF are dropped from typed
// characters, from pasted text and from text set into the box, the pieces
// on either side joined. (A cookie copied from a browser often ends in one.)
LRESULT CALLBACK single_line_proc(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_CHAR:
      if (w == L'\r' || w == L'\n') return 0;
      break;
    case WM_SETTEXT:
    case EM_REPLACESEL:
      if (l && std::wcspbrk(reinterpret_cast<const wchar_t*>(l), L"\r\n")) {
        const std::wstring kept = without_breaks(reinterpret_cast<const wchar_t*>(l));
        return ::DefSubclassProc(box, message, w, reinterpret_cast<LPARAM>(kept.c_str()));
      }
      break;
    case WM_PASTE: {
      // The box's own paste would stop at the first line break.
      if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(box)) return 0;
      std::wstring text;
      if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
          text.assign(chars, ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t)));
          ::GlobalUnlock(data);
        }
      }
      ::CloseClipboard();
      ::SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
      return 0;
    }
    case WM_NCDESTROY: ::RemoveWindowSubclass(box, single_line_proc, id); break;
  }
  return ::DefSubclassProc(box, message, w, l);
}

// The group box is the parent of the controls inside it, but a BUTTON keeps
// its children's notifications and colour requests to itself: pass them on
// to the window.
LRESULT CALLBACK group_box_proc(HWND group, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: return ::SendMessageW(::GetParent(group), message, w, l);
    case WM_ERASEBKGND: {
      // A group box paints only its frame and leaves its area to its
      // parent, which does not paint under its children: fill it here.
      RECT area{};
      ::GetClientRect(group, &area);
      ::FillRect(reinterpret_cast<HDC>(w), &area, ::GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY: ::RemoveWindowSubclass(group, group_box_proc, id); break;
  }
  return ::DefSubclassProc(group, message, w, l);
}

void register_window_class(WNDPROC procedure) {
  static const bool registered = [procedure] {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW c{};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = procedure;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon (resource 1 of the .exe) in the taskbar and the
    // title bar, each at the size the system draws there.
    c.hIcon = static_cast<HICON>(::LoadImageW(c.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    c.hIconSm =
        static_cast<HICON>(::LoadImageW(c.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                        ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    c.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&c) != 0;
  }();
  (void)registered;
}

// A combo box's height is its selection field's and follows its font; make
// the closed box `height` pixels high. (What CB_GETITEMHEIGHT answers is not
// always what was set, so the field is corrected by what the box became.)
void size_combo_box(HWND box, int height) {
  int field = height - 6;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    RECT closed{};
    ::GetWindowRect(box, &closed);
    const int off = height - static_cast<int>(closed.bottom - closed.top);
    if (off == 0) break;
    field += off;
  }
}

// Whether `text` fits, in the control's font, inside `area` of it. `dc` is
// any screen DC: one for all the measuring, rather than one per control.
bool fits_in(HDC dc, HWND control, std::wstring_view text, const RECT& area) {
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  return size.cx <= area.right - area.left && metrics.tmHeight <= area.bottom - area.top;
}

// Where an edit box draws its text: the client area less its margins.
RECT edit_text_area(HWND edit) {
  RECT r{};
  ::GetClientRect(edit, &r);
  const LRESULT margins = ::SendMessageW(edit, EM_GETMARGINS, 0, 0);
  r.left += LOWORD(margins);
  r.right -= HIWORD(margins);
  return r;
}

// Where a status-bar part draws its text: inside its one-pixel sunken
// border, three pixels in from the left.
RECT status_text_area(RECT part) {
  part.left += 1 + 3;
  part.right -= 1;
  part.top += 1;
  part.bottom -= 1;
  return part;
}

}  // namespace

MainWindow::MainWindow() {
  register_window_class(window_proc);
  HDC screen = ::GetDC(nullptr);
  dpi_ = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;
  log_background_ = ::CreateSolidBrush(RGB(0, 0, 0));

  // A fixed frame: title bar with minimise and close, no maximise; the
  // outer size is whatever gives the described client area.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT outer{0, 0, scaled(kClientWidth), scaled(kClientHeight)};
  ::AdjustWindowRectEx(&outer, style, FALSE, 0);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int left = area.left + (area.right - area.left - width) / 2;
  const int top = area.top + (area.bottom - area.top - height) / 2;
  ::CreateWindowExW(0, kWindowClass, wide_of(literals::product_title()).c_str(), style, left, top, width, height,
                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  // Made even without a window, so the accessors always have a timer to
  // answer with; nothing starts one then.
  trigger_timer_ = std::make_unique<platform::win32::SecondTimer>(window_, kTriggerTimerId);
  clock_timer_ = std::make_unique<platform::win32::SecondTimer>(window_, kClockTimerId);
  if (!window_) return;
  build();
  add_autostart_item(window_, *this);
  on_created();
}

MainWindow::~MainWindow() {
  trigger_timer_.reset();
  clock_timer_.reset();
  if (window_) ::DestroyWindow(window_);
  for (auto& [key, font] : fonts_) ::DeleteObject(font);
  if (log_background_) ::DeleteObject(log_background_);
}

int MainWindow::scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }

HFONT MainWindow::font_of(int pixels, const wchar_t* face) {
  if (!face) face = font_face();
  HFONT& font = fonts_[{face, pixels}];
  if (!font)
    font = ::CreateFontW(-scaled(pixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
  return font;
}

void MainWindow::build() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  HFONT font = font_of(kFontPixels);
  const auto& layout = window_controls();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const ControlLayout& c = layout[i];
    const wchar_t* window_class = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD ex_style = 0;
    int height = scaled(c.geometry.height);
    switch (c.kind) {
      case ControlKind::group_box:
        window_class = L"BUTTON";
        style |= BS_GROUPBOX | WS_CLIPCHILDREN;
        break;
      case ControlKind::label:
      case ControlKind::transparent_label: style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX; break;
      case ControlKind::combo_box:
        window_class = L"COMBOBOX";
        style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
        height += scaled(kListDropHeight);  // a combo box's height includes its open list
        break;
      case ControlKind::edit_box:
        window_class = L"EDIT";
        style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
        ex_style = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::log_box:
        // Lines wrap at the box edge (no ES_AUTOHSCROLL); the box follows
        // the lines added, and Enter breaks a line.
        window_class = L"EDIT";
        style |= ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP;
        ex_style = WS_EX_CLIENTEDGE;
        break;
    }
    HWND parent = c.in_group_box ? group_box_ : window_;
    HWND h = ::CreateWindowExW(ex_style, window_class, wide_of(c.caption).c_str(), style, scaled(c.geometry.left),
                               scaled(c.geometry.top), scaled(c.geometry.width), height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    controls_[i] = h;
    // The time lists hold digits only: the digit face where there is one.
    const bool digits = c.kind == ControlKind::combo_box && digit_face();
    HFONT own_font = digits ? font_of(kFontPixels, digit_face()) : font;
    ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(own_font), FALSE);
    switch (c.kind) {
      case ControlKind::group_box:
        group_box_ = h;
        ::SetWindowSubclass(h, group_box_proc, 1, 0);
        break;
      case ControlKind::combo_box: size_combo_box(h, scaled(c.geometry.height)); break;
      case ControlKind::edit_box:
        ::SendMessageW(h, EM_SETLIMITTEXT, 0, 0);  // no length limit: a cookie can be long
        ::SetWindowSubclass(h, single_line_proc, 1, 0);
        break;
      case ControlKind::log_box: ::SendMessageW(h, EM_SETLIMITTEXT, 0, 0); break;
      default: break;
    }
  }
  // The group box lies below the controls the window owns directly.
  ::SetWindowPos(group_box_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // Docked at the bottom, four fixed-width parts.
  status_bar_ = ::CreateWindowExW(
      0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
      scaled(kClientHeight - kStatusBarHeight), scaled(kClientWidth), scaled(kStatusBarHeight), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)), instance, nullptr);
  ::SendMessageW(status_bar_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  std::array<int, kStatusParts> right_edges{};
  int right = 0;
  for (int i = 0; i < kStatusParts; ++i) {
    right += status_parts()[static_cast<std::size_t>(i)].width;
    right_edges[static_cast<std::size_t>(i)] = scaled(right);
  }
  ::SendMessageW(status_bar_, SB_SETPARTS, kStatusParts, reinterpret_cast<LPARAM>(right_edges.data()));
  for (int i = 0; i < kStatusParts; ++i) set_part_text(i, status_parts()[static_cast<std::size_t>(i)].initial_text);

  fit_fonts();
}

// Where the system's font is wider than the one the layout was drawn with, a
// control whose widest text would be cut gets the font a pixel smaller until
// it fits.
void MainWindow::fit_fonts() {
  HDC dc = ::CreateCompatibleDC(nullptr);
  const auto fits = [dc](HWND control, std::wstring_view text, const RECT& area) {
    return fits_in(dc, control, text, area);
  };
  const auto shrink = [&](HWND target, auto fits_now, int combo_height = 0, const wchar_t* face = nullptr) {
    for (int pixels = kFontPixels; !fits_now() && pixels > kSmallestFontPixels; --pixels) {
      ::SendMessageW(target, WM_SETFONT, reinterpret_cast<WPARAM>(font_of(pixels - 1, face)), TRUE);
      if (combo_height) size_combo_box(target, combo_height);
    }
  };
  const auto& layout = window_controls();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    HWND h = controls_[i];
    const ControlLayout& c = layout[i];
    if (c.kind == ControlKind::label || c.kind == ControlKind::transparent_label) {
      const std::wstring caption = wide_of(c.caption);
      shrink(h, [&] {
        RECT r{};
        ::GetClientRect(h, &r);
        return fits(h, caption, r);
      });
    } else if (c.name == literals::edit_box(static_cast<int>(EditBox::countdown))) {
      shrink(h, [&] { return fits(h, L"23:59:59", edit_text_area(h)); });
    } else if (c.kind == ControlKind::combo_box) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof(info);
      ::GetComboBoxInfo(h, &info);
      shrink(
          h, [&] { return !info.hwndItem || fits(info.hwndItem, L"23", edit_text_area(info.hwndItem)); },
          scaled(c.geometry.height), digit_face());
    }
  }
  // The status bar's parts share its font: the widest texts of the four.
  const std::wstring texts[kStatusParts] = {wide_of(status_parts()[0].initial_text), L"2026/12/28 23:58:59",
                                            wide_of(status_parts()[2].initial_text), L"888888"};
  shrink(status_bar_, [&] {
    for (int i = 0; i < kStatusParts; ++i) {
      RECT r{};
      ::SendMessageW(status_bar_, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      if (!fits(status_bar_, texts[i], status_text_area(r))) return false;
    }
    return true;
  });
  ::DeleteDC(dc);
}

void MainWindow::show(int command) {
  if (!window_) return;
  ::ShowWindow(window_, command);
  ::UpdateWindow(window_);
}

HWND MainWindow::control(std::string_view name) const {
  const auto& layout = window_controls();
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (layout[i].name == name) return controls_[i];
  return nullptr;
}

LRESULT CALLBACK MainWindow::window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return ::DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self->group_box_ = self->status_bar_ = nullptr;
    self->controls_.fill(nullptr);
    return ::DefWindowProcW(window, message, w, l);
  }
  return self->handle(message, w, l);
}

LRESULT MainWindow::handle(UINT message, WPARAM w, LPARAM l) {
  if (LRESULT answer = 0; handle_autostart_message(*this, window_, status_bar_, message, w, l, &answer)) return answer;
  switch (message) {
    case WM_TIMER:
      if (w == kTriggerTimerId && trigger_timer_ && trigger_timer_->on_tick()) on_trigger_tick();
      if (w == kClockTimerId && clock_timer_ && clock_timer_->on_tick()) on_clock_tick();
      return 0;
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(w);
      if (reinterpret_cast<HWND>(l) == control(literals::edit_box(static_cast<int>(EditBox::log)))) {
        ::SetTextColor(dc, RGB(255, 0, 0));
        ::SetBkColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(log_background_);
      }
      ::SetTextColor(dc, RGB(0, 0, 0));
      ::SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    }
    case WM_CTLCOLORSTATIC: {
      // Labels show the face colour behind them, group box or not.
      HDC dc = reinterpret_cast<HDC>(w);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // During a run the window only hides; it is destroyed once the run
      // returns (close_window).
      if (may_close_now()) break;
      ::ShowWindow(window_, SW_HIDE);
      return 0;
    case WM_SHOWWINDOW:
      if (w) on_shown();
      break;
    case WM_DESTROY:
      if (trigger_timer_) trigger_timer_->stop();
      if (clock_timer_) clock_timer_->stop();
      if (quit_on_close_) ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

Text MainWindow::box_text(EditBox box) const { return window_text(control(edit_box_layout(box).name)); }

void MainWindow::set_box_text(EditBox box, std::string_view text) {
  ::SetWindowTextW(control(edit_box_layout(box).name), wide_of(text).c_str());
}

void MainWindow::append_box_text(EditBox box, std::string_view text) {
  HWND h = control(edit_box_layout(box).name);
  const int end = ::GetWindowTextLengthW(h);
  ::SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(end), end);
  ::SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide_of(text).c_str()));
  ::SendMessageW(h, EM_SCROLLCARET, 0, 0);
}

void MainWindow::add_list_item(TimeList list, std::string_view text) {
  ::SendMessageW(control(time_list_layout(list).name), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wide_of(text).c_str()));
}

void MainWindow::select_list_item(TimeList list, int index) {
  ::SendMessageW(control(time_list_layout(list).name), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

Text MainWindow::list_text(TimeList list) const { return window_text(control(time_list_layout(list).name)); }

Text MainWindow::part_text(int part) const {
  const LRESULT length = LOWORD(::SendMessageW(status_bar_, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::SendMessageW(status_bar_, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text_of(text);
}

void MainWindow::set_part_text(int part, std::string_view text) {
  ::SendMessageW(status_bar_, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(wide_of(text).c_str()));
}

void MainWindow::close_window() {
  if (window_) ::DestroyWindow(window_);
}

void MainWindow::start_timer(WindowTimer timer) {
  // Both are one-second timers held to the middle of the wall-clock second.
  if (!window_) return;
  (timer == WindowTimer::trigger ? trigger_timer_ : clock_timer_)->start();
}

}  // namespace ck
