#include "tools/check/check_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "tavrin.h"
#include "tools/check/check_text.h"
#include "tools/check/check_worker.h"

namespace {

// The controls' identifiers: support tools and the tests find the controls
// by them, so they stay as they are.
enum ControlId {
  kHeaderId = 100,
  kPortsId = 101,
  kDetailId = 102,
  kWarningId = 103,
  kNameLabelId = 104,
  kNameId = 105,
  kAnswerId = 106,
  kProgressId = 107,
  kStatusId = 108,
  kAgainId = 109,
  kCopyId = 110,
  kSaveId = 111,
  kFindId = IDOK,       // Enter in the name box
  kCloseId = IDCANCEL,  // Esc
};

enum StatusIcon { kIconAbsent, kIconBusy, kIconRefused, kIconFailed, kIconFound, kIconProbing };

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockTickMs = 250;
constexpr int kBaseDpi = 96;

struct Window {
  HWND self = nullptr;
  HWND header, ports, detail, warning, name_label, name, find, answer, progress, status;
  HWND again, copy, save, close;
  HFONT font = nullptr;
  HFONT fixed_font = nullptr;
  HIMAGELIST icons = nullptr;
  int dpi = kBaseDpi;
  CheckOptions options;
  bool probing = false;
  bool closing = false;  // close asked during a probe: ends after this port
  int current_port = 0;  // being probed
  DWORD started_ms = 0;
  std::vector<report::PortReport> reports;  // of this probe, in port order
  report::ProbeRun run;                     // the last probe that ended
  bool have_run = false;
  int exit_status = 1;
};

Window window;

int Scaled(int dips) {
  return MulDiv(dips, window.dpi, kBaseDpi);
}

// Windows' text controls and files end lines with CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The probe's text laid out for a console, as one paragraph that the
// window wraps at its own width.
std::string OneParagraph(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == '\n' || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::wstring Formatted(const wchar_t* format, ...) {
  wchar_t text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vswprintf(text, sizeof text / sizeof text[0], format, arguments);
  va_end(arguments);
  return text;
}

void SetText(HWND control, const std::wstring& text) {
  SetWindowTextW(control, text.c_str());
}

// GetDpiForWindow exists from Windows 10 version 1607; before it, the
// system DPI serves.
int DpiOf(HWND hwnd) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (hwnd != nullptr && dpi_for_window != nullptr) {
    const int dpi = static_cast<int>(dpi_for_window(hwnd));
    if (dpi > 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

// A colored disc for each status, drawn at the size this DPI wants.
HIMAGELIST MakeStatusIcons() {
  const int size = Scaled(16);
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 6, 0);
  const COLORREF colors[] = {RGB(150, 150, 150), RGB(140, 80, 200), RGB(230, 120, 0),
                             RGB(210, 40, 40),   RGB(30, 160, 60),  RGB(40, 110, 220)};
  const COLORREF transparent = RGB(255, 0, 255);
  HDC screen = GetDC(nullptr);
  for (COLORREF color : colors) {
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HBRUSH background = CreateSolidBrush(transparent);
    const RECT all = {0, 0, size, size};
    FillRect(dc, &all, background);
    HBRUSH fill = CreateSolidBrush(color);
    HGDIOBJ old_brush = SelectObject(dc, fill);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int inset = size / 8;
    Ellipse(dc, inset, inset, size - inset + 1, size - inset + 1);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    ImageList_AddMasked(list, bitmap, transparent);
    DeleteObject(bitmap);
    DeleteObject(fill);
    DeleteObject(background);
  }
  ReleaseDC(nullptr, screen);
  return list;
}

int IconOf(report::PortStatus status) {
  switch (status) {
    case report::PortStatus::kAbsent:
      return kIconAbsent;
    case report::PortStatus::kBusy:
      return kIconBusy;
    case report::PortStatus::kRefused:
      return kIconRefused;
    case report::PortStatus::kFailed:
      return kIconFailed;
    case report::PortStatus::kFound:
      return kIconFound;
  }
  return kIconAbsent;
}

void SetRow(int row, const std::wstring& status, const std::wstring& device, int icon) {
  LVITEMW item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = icon;
  SendMessageW(window.ports, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  ListView_SetItemText(window.ports, row, 1, const_cast<wchar_t*>(status.c_str()));
  ListView_SetItemText(window.ports, row, 2, const_cast<wchar_t*>(device.c_str()));
}

void ApplyFonts() {
  if (window.font != nullptr) DeleteObject(window.font);
  if (window.fixed_font != nullptr) DeleteObject(window.fixed_font);
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // The message font at this window's DPI; the system gives it at the
  // system's.
  LOGFONTW font = metrics.lfMessageFont;
  font.lfHeight = -MulDiv(9, window.dpi, 72);
  window.font = CreateFontIndirectW(&font);
  LOGFONTW fixed = {};
  fixed.lfHeight = -MulDiv(9, window.dpi, 72);
  fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::wcscpy(fixed.lfFaceName, L"Courier New");
  window.fixed_font = CreateFontIndirectW(&fixed);
  for (HWND child = GetWindow(window.self, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(window.font), TRUE);
  }
  SendMessageW(window.detail, WM_SETFONT, reinterpret_cast<WPARAM>(window.fixed_font), TRUE);
  if (window.icons != nullptr) ImageList_Destroy(window.icons);
  window.icons = MakeStatusIcons();
  ListView_SetImageList(window.ports, window.icons, LVSIL_SMALL);
}

void Layout() {
  RECT client;
  GetClientRect(window.self, &client);
  const int margin = Scaled(10);
  const int gap = Scaled(6);
  const int width = client.right - 2 * margin;
  const int line = Scaled(18);
  const int button_height = Scaled(26);
  const int button_width = Scaled(104);
  const bool has_warning = GetWindowTextLengthW(window.warning) > 0;
  const int warning_height = has_warning ? 3 * line : 0;

  // From the bottom up: the buttons, the status line and progress bar, the
  // lookup, the warning; the list and the port's text share what is left.
  int bottom = client.bottom - margin;
  const int buttons_top = bottom - button_height;
  HWND buttons[] = {window.again, window.copy, window.save};
  for (int i = 0; i < 3; ++i) {
    MoveWindow(buttons[i], margin + i * (button_width + gap), buttons_top, button_width,
               button_height, TRUE);
  }
  MoveWindow(window.close, client.right - margin - button_width, buttons_top, button_width,
             button_height, TRUE);
  bottom = buttons_top - gap;
  MoveWindow(window.status, margin, bottom - line, width, line, TRUE);
  bottom -= line + Scaled(2);
  MoveWindow(window.progress, margin, bottom - Scaled(14), width, Scaled(14), TRUE);
  bottom -= Scaled(14) + gap;
  MoveWindow(window.answer, margin, bottom - 3 * line, width, 3 * line, TRUE);
  bottom -= 3 * line + Scaled(2);
  const int label_width = Scaled(86);
  const int find_width = Scaled(80);
  MoveWindow(window.name_label, margin, bottom - Scaled(22) + Scaled(3), label_width, line, TRUE);
  MoveWindow(window.name, margin + label_width, bottom - Scaled(22),
             width - label_width - find_width - gap, Scaled(22), TRUE);
  MoveWindow(window.find, client.right - margin - find_width, bottom - Scaled(24), find_width,
             Scaled(24), TRUE);
  bottom -= Scaled(24) + gap;
  MoveWindow(window.warning, margin, bottom - warning_height, width, warning_height, TRUE);
  ShowWindow(window.warning, has_warning ? SW_SHOW : SW_HIDE);
  if (has_warning) bottom -= warning_height + gap;

  // Two lines, for the sentence to wrap in a narrow window.
  const int top = margin + 2 * line + gap;
  MoveWindow(window.header, margin, margin, width, 2 * line, TRUE);
  // Nine rows and the column headers, at this DPI.
  const int list_height = Scaled(22) + 9 * Scaled(19) + Scaled(4);
  MoveWindow(window.ports, margin, top, width, list_height, TRUE);
  MoveWindow(window.detail, margin, top + list_height + gap, width,
             std::max(bottom - (top + list_height + gap), line), TRUE);
  ListView_SetColumnWidth(window.ports, 0, Scaled(60));
  ListView_SetColumnWidth(window.ports, 1, Scaled(80));
  ListView_SetColumnWidth(window.ports, 2, width - Scaled(60) - Scaled(80) - Scaled(24));
}

HWND Control(const wchar_t* kind, const wchar_t* text, DWORD style, int id, DWORD extended = 0) {
  return CreateWindowExW(extended, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                         window.self, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void CreateControls() {
  const std::wstring header = std::wstring(check_text::kHeader) + Widen(TAVRIN_VERSION) + L".";
  // Created in tab order: the list, the port's text, the name box, Find,
  // then the buttons.
  window.header = Control(L"STATIC", header.c_str(), SS_LEFT | SS_NOPREFIX, kHeaderId);
  window.ports =
      Control(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
              kPortsId, WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(window.ports, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  const wchar_t* columns[] = {check_text::kColumnPort, check_text::kColumnStatus,
                              check_text::kColumnDevice};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(columns[i]);
    column.cx = 100;
    column.iSubItem = i;
    SendMessageW(window.ports, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  for (int row = 0; row < 9; ++row) {
    wchar_t name[8];
    std::swprintf(name, 8, L"COM%d", row + 1);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = row;
    item.pszText = name;
    item.iImage = kIconAbsent;
    SendMessageW(window.ports, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  window.detail = Control(L"EDIT", check_text::kSelectPort,
                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                              ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                          kDetailId, WS_EX_CLIENTEDGE);
  window.warning = Control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kWarningId);
  window.name_label = Control(L"STATIC", check_text::kNameLabel, SS_LEFT, kNameLabelId);
  window.name = Control(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kNameId, WS_EX_CLIENTEDGE);
  window.find = Control(L"BUTTON", check_text::kFind, WS_TABSTOP | BS_DEFPUSHBUTTON, kFindId);
  window.answer = Control(L"STATIC", check_text::kFindWhenDone, SS_LEFT | SS_NOPREFIX, kAnswerId);
  window.progress = Control(PROGRESS_CLASSW, L"", 0, kProgressId);
  window.status = Control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kStatusId);
  window.again = Control(L"BUTTON", check_text::kProbeAgain, WS_TABSTOP, kAgainId);
  window.copy = Control(L"BUTTON", check_text::kCopyReport, WS_TABSTOP, kCopyId);
  window.save = Control(L"BUTTON", check_text::kSaveReport, WS_TABSTOP, kSaveId);
  window.close = Control(L"BUTTON", check_text::kClose, WS_TABSTOP, kCloseId);
}

unsigned SecondsSinceStart() {
  return (GetTickCount() - window.started_ms) / 1000;
}

void ShowClock() {
  if (window.closing) {
    SetText(window.status, Formatted(check_text::kStopping, window.current_port));
  } else if (window.probing) {
    const int count = window.options.last - window.options.first + 1;
    SetText(window.status,
            Formatted(check_text::kProbingStatus, window.current_port,
                      window.current_port - window.options.first + 1, count, SecondsSinceStart()));
  }
}

void EnableForProbe(bool probing) {
  EnableWindow(window.again, !probing);
  EnableWindow(window.copy, !probing);
  EnableWindow(window.save, !probing);
  EnableWindow(window.find, !probing);
}

void BeginProbe() {
  window.reports.clear();
  window.probing = true;
  window.started_ms = GetTickCount();
  window.current_port = window.options.first;
  for (int row = 0; row < 9; ++row) SetRow(row, L"", L"", kIconAbsent);
  for (int port = window.options.first; port <= window.options.last; ++port) {
    SetRow(port - 1, check_text::kWaiting, L"", kIconAbsent);
  }
  SetText(window.detail, check_text::kSelectPort);
  SetText(window.answer, check_text::kFindWhenDone);
  SendMessageW(window.progress, PBM_SETRANGE32, 0, window.options.last - window.options.first + 1);
  SendMessageW(window.progress, PBM_SETPOS, 0, 0);
  EnableForProbe(true);
  SetTimer(window.self, kClockTimer, kClockTickMs, nullptr);
  if (!StartProbe(window.self, window.options.first, window.options.last)) {
    window.probing = false;
    EnableForProbe(false);
  }
  ShowClock();
}

const report::PortReport* ReportOfRow(int row) {
  for (const report::PortReport& report : window.reports) {
    if (report.name == "COM" + std::to_string(row + 1)) return &report;
  }
  return nullptr;
}

void ShowSelectedPort() {
  const int row = ListView_GetNextItem(window.ports, -1, LVNI_SELECTED);
  const report::PortReport* report = row >= 0 ? ReportOfRow(row) : nullptr;
  SetText(window.detail,
          report ? Widen(WithCrLf(report::PortText(*report))) : check_text::kSelectPort);
}

std::string WholeReport() {
  return WithCrLf(report::ReportText(window.run, nullptr));
}

bool SaveReport(const std::wstring& path) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const std::string text = WholeReport();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

void CopyReport() {
  const std::wstring text = Widen(WholeReport());
  bool copied = false;
  if (OpenClipboard(window.self)) {
    EmptyClipboard();
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
      std::memcpy(GlobalLock(memory), text.c_str(), bytes);
      GlobalUnlock(memory);
      // The clipboard owns the memory once it has taken it.
      copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      if (!copied) GlobalFree(memory);
    }
    CloseClipboard();
  }
  SetText(window.status, copied ? check_text::kCopied : check_text::kCopyFailed);
}

void AskAndSave() {
  wchar_t path[MAX_PATH];
  std::wcscpy(path, check_text::kSaveDefaultName);
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window.self;
  dialog.lpstrFilter = check_text::kSaveFilter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"txt";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return;
  SetText(window.status,
          Formatted(SaveReport(path) ? check_text::kSaved : check_text::kSaveFailed, path));
}

void Find() {
  if (!window.have_run) return;
  const int length = GetWindowTextLengthW(window.name);
  std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window.name, &name[0], length + 1);
  name.resize(static_cast<std::size_t>(length));
  // The library compares 8-bit text, in the system's ANSI code page.
  std::string narrow(static_cast<std::size_t>(length) * 2 + 1, '\0');
  const int bytes = WideCharToMultiByte(CP_ACP, 0, name.c_str(), length, &narrow[0],
                                        static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
  const report::LookupAnswer answer = report::LookUp(window.run, narrow.c_str(), 0);
  SetText(window.answer, Widen(WithCrLf(report::LookupText(answer))));
}

void OnPortDone(report::PortReport* report) {
  window.reports.push_back(*report);
  const int row = std::atoi(report->name.c_str() + 3) - 1;
  SetRow(row, Widen(report::StatusName(report->status)),
         Widen(report::PortSummary(*report)), IconOf(report->status));
  SendMessageW(window.progress, PBM_SETPOS, window.reports.size(), 0);
  if (ListView_GetNextItem(window.ports, -1, LVNI_SELECTED) == row) ShowSelectedPort();
  delete report;
}

void OnProbeDone(report::ProbeRun* run) {
  window.run = *run;
  window.have_run = true;
  delete run;
  window.probing = false;
  KillTimer(window.self, kClockTimer);
  if (window.closing) {
    DestroyWindow(window.self);
    return;
  }
  window.exit_status = window.run.Found() ? 0 : 1;
  SetText(window.warning,
          Widen(OneParagraph(report::OutsideRangeText(window.run.outside_range))));
  Layout();
  SetText(window.answer, L"");
  SetText(window.status,
          Formatted(window.run.Found() ? check_text::kDoneFound : check_text::kDoneNotFound,
                    SecondsSinceStart()));
  EnableForProbe(false);
  if (!window.options.save_to.empty()) {
    if (!SaveReport(window.options.save_to)) {
      SetText(window.status, Formatted(check_text::kSaveFailed, window.options.save_to.c_str()));
      window.exit_status = 2;
    }
  }
  if (window.options.exit_when_done) DestroyWindow(window.self);
}

void OnDpiChanged(int dpi, const RECT* suggested) {
  window.dpi = dpi;
  SetWindowPos(window.self, nullptr, suggested->left, suggested->top,
               suggested->right - suggested->left, suggested->bottom - suggested->top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyFonts();
  Layout();
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      window.self = hwnd;
      window.dpi = DpiOf(hwnd);
      CreateControls();
      ApplyFonts();
      Layout();
      // An end user double-clicks and watches: the probe starts at once.
      BeginProbe();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {Scaled(560), Scaled(560)};
      return 0;
    }
    case 0x02E0:  // WM_DPICHANGED, newer than the headers' target
      OnDpiChanged(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_TIMER:
      ShowClock();
      return 0;
    case kPortStartingMessage:
      window.current_port = static_cast<int>(wparam);
      SetRow(window.current_port - 1, check_text::kProbing, L"", kIconProbing);
      ShowClock();
      return 0;
    case kPortDoneMessage:
      OnPortDone(reinterpret_cast<report::PortReport*>(lparam));
      return 0;
    case kProbeDoneMessage:
      OnProbeDone(reinterpret_cast<report::ProbeRun*>(lparam));
      return 0;
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lparam);
      if (notice->idFrom == kPortsId && notice->code == LVN_ITEMCHANGED) ShowSelectedPort();
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kFindId:
          Find();
          return 0;
        case kAgainId:
          if (!window.probing) BeginProbe();
          return 0;
        case kCopyId:
          CopyReport();
          return 0;
        case kSaveId:
          AskAndSave();
          return 0;
        case kCloseId:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          return 0;
      }
      break;
    case WM_CLOSE:
      if (window.probing) {
        // The current port is finished and put back as found first.
        window.closing = true;
        StopProbeAfterThisPort();
        EnableWindow(window.close, FALSE);
        ShowClock();
        return 0;
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

HWND CreateCheckWindow(HINSTANCE instance, const CheckOptions& options, int show) {
  window.options = options;
  WNDCLASSEXW kind = {};
  kind.cbSize = sizeof kind;
  kind.lpfnWndProc = WindowProcedure;
  kind.hInstance = instance;
  kind.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  kind.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  kind.lpszClassName = L"TavrinPortCheck";
  if (!RegisterClassExW(&kind)) return nullptr;
  const int dpi = DpiOf(nullptr);
  HWND hwnd = CreateWindowExW(0, kind.lpszClassName, check_text::kTitle, WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(760, dpi, kBaseDpi),
                              MulDiv(720, dpi, kBaseDpi), nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return nullptr;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  return hwnd;
}

int CheckExitStatus() {
  // A window the user closed ends normally; only a script's --exit asks.
  return window.options.exit_when_done ? window.exit_status : 0;
}
