#include "tools/check/check_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "probe/scan.h"
#include "tavrin_build.h"
#include "tools/check/accessible_name.h"
#include "tools/check/check_layout.h"
#include "tools/check/check_output.h"
#include "tools/check/check_ports.h"
#include "tools/check/check_words.h"
#include "tools/check/check_worker.h"
#include "tools/check/dialog_font.h"
#include "tools/check/port_change.h"
#include "tools/check/resource.h"
#include "tools/exit_status.h"
#include "tools/report/support_header.h"

using check_words::Format;
using check_words::Number;
using check_words::Text;
using check_words::Widen;
using check_words::WithCrLf;
using check_words::Words;

namespace {

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockTickMs = 250;
constexpr int kBaseDpi = 96;
constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED, newer than the headers' target
// Posted to itself, after the dialog manager's own work on a DPI change;
// above the worker's messages.
constexpr UINT kAfterDpiChangeMessage = WM_APP + 16;
// Posted to itself at the start, after the dialog manager's own work.
constexpr UINT kAfterInitMessage = WM_APP + 17;

// The dialog's state, its own: made by CreateCheckWindow, reached through
// DWLP_USER from WM_INITDIALOG on, and deleted with the window.
struct Window {
  HWND self = nullptr;
  HWND ports = nullptr, detail = nullptr, warning = nullptr, name = nullptr, find = nullptr;
  HWND answer = nullptr, progress = nullptr, status = nullptr, close = nullptr;
  HIMAGELIST icons = nullptr;
  int dpi = kBaseDpi;
  RECT suggested = {};  // for the window by the last DPI change
  CheckOptions options;
  bool probing = false;
  // The last port that came or went while a probe ran, told at its end.
  bool port_changed_during_probe = false;
  PortChange port_change_during_probe;
  bool closing = false;  // close asked during a probe: ends after this port
  int current_port = 0;  // being probed
  DWORD started_ms = 0;
  std::vector<report::PortReport> reports;  // of this probe, in port order
  report::ProbeRun run;                     // the last probe that ended
  bool have_run = false;
  std::vector<report::LookupAnswer> lookups;  // made in the window, for the report
  HWND focus_before_probe = nullptr;          // a control the probe disabled, given the focus back
  std::wstring done_line;                     // the status line a notice gives way to
  unsigned done_seconds = 0;                  // how long the last probe took
  int exit_status = kExitNotFound;
};

// What CreateCheckWindow hands the dialog: the state, and whether the
// dialog took it, so that a dialog that failed before its first message
// leaves nothing behind.
struct Start {
  Window* state;
  bool taken;
};

Window* StateOf(HWND dialog) {
  return reinterpret_cast<Window*>(GetWindowLongPtrW(dialog, DWLP_USER));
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

// The status discs at the size this DPI wants.
void ApplyDpiResources(Window& window) {
  HIMAGELIST old_icons = window.icons;
  window.icons = MakeStatusIcons(window.dpi);
  ListView_SetImageList(window.ports, window.icons, LVSIL_SMALL);
  if (old_icons != nullptr) ImageList_Destroy(old_icons);
}

// The height text needs in control's font, wrapped as a static wraps it at
// the control's width now.
int WrappedHeight(HWND control, const std::wstring& text) {
  RECT place;
  GetClientRect(control, &place);
  HDC dc = GetDC(control);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return place.bottom - place.top;
}

// The height the warning's text needs at the warning's width now.
int WarningHeight(const Window& window) {
  const int length = GetWindowTextLengthW(window.warning);
  if (length == 0) return 0;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window.warning, &text[0], length + 1);
  text.resize(static_cast<std::size_t>(length));
  return WrappedHeight(window.warning, text);
}

void FitDoneLine(Window& window);

// What the column's pieces need, in the window's fonts as they are now.
ColumnNeeds Needs(const Window& window, int warning) {
  ColumnNeeds needs;
  needs.warning = warning;
  HDC dc = GetDC(window.self);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window.self, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window.self, dc);
  needs.line = metrics.tmHeight;
  RECT outer, inner, row = {}, header = {};
  GetWindowRect(window.ports, &outer);
  GetClientRect(window.ports, &inner);
  GetWindowRect(ListView_GetHeader(window.ports), &header);
  ListView_GetItemRect(window.ports, 0, &row, LVIR_BOUNDS);
  needs.list_chrome = (outer.bottom - outer.top) - inner.bottom + (header.bottom - header.top);
  needs.list_row = row.bottom - row.top;
  // The port's text shows its lines in its formatting rectangle; the rest
  // of its height is borders and margins.
  RECT lines = {};
  GetWindowRect(window.detail, &outer);
  SendMessageW(window.detail, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&lines));
  needs.detail_chrome = (outer.bottom - outer.top) - (lines.bottom - lines.top);
  if (needs.detail_chrome < 0) needs.detail_chrome = 0;
  return needs;
}

void Relayout(Window& window) {
  // Twice when there is a warning: its height depends on the width the
  // first pass gives it.
  ColumnNeeds needs = Needs(window, 0);
  ApplyLayout(window.self, window.dpi, needs);
  if (GetWindowTextLengthW(window.warning) > 0) {
    needs.warning = WarningHeight(window);
    ApplyLayout(window.self, window.dpi, needs);
  }
  SizePortColumns(window.ports, window.dpi);
  // The end line, where it is shown rather than a notice, fits the new
  // width anew.
  if (window.probing || window.done_line.empty()) return;
  const int length = GetWindowTextLengthW(window.status);
  std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window.status, &shown[0], length + 1);
  shown.resize(static_cast<std::size_t>(length));
  if (shown != window.done_line) return;
  FitDoneLine(window);
  SetText(window.status, window.done_line);
}

// The read-only port text is multi-line, and so asks the dialog manager for
// Tab, Enter and Esc, and to have its whole text selected when Tab enters
// it; a user expects them to move on, press the default button and close,
// as everywhere else in the dialog, and the text to stay at its top.
LRESULT CALLBACK PortTextProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    LRESULT code = DefSubclassProc(hwnd, message, wparam, lparam);
    // Without DLGC_HASSETSEL the dialog manager does not select the whole
    // text when Tab enters it, which would scroll to its end and hide the
    // advice at its top.
    code &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_HASSETSEL);
    if (key != nullptr && key->message == WM_KEYDOWN &&
        (key->wParam == VK_TAB || key->wParam == VK_RETURN || key->wParam == VK_ESCAPE)) {
      code &= ~DLGC_WANTMESSAGE;
    }
    return code;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

// A screen reader would name the list and the port's text after the
// nearest label before them, the warning: they are named after what they
// show.
std::wstring PortsName(HWND) {
  return Format(IDS_PORTS_NAME, {Number(kFirstPort), Number(kLastPort)});
}

std::wstring DetailName(HWND control) {
  const Window* window = StateOf(GetParent(control));
  const int row = window == nullptr ? -1 : ListView_GetNextItem(window->ports, -1, LVNI_SELECTED);
  return row >= 0 ? Format(IDS_DETAIL_NAME, {Number(kFirstPort + row)})
                  : Text(IDS_DETAIL_NAME_NONE);
}

std::wstring ProgressName(HWND) {
  return Text(IDS_PROGRESS_NAME);
}

unsigned SecondsSinceStart(const Window& window) {
  return (GetTickCount() - window.started_ms) / 1000;
}

void ShowClock(const Window& window) {
  if (window.closing) {
    SetText(window.status, Format(IDS_STOPPING, {Number(window.current_port)}));
  } else if (window.probing) {
    const int count = window.options.last - window.options.first + 1;
    SetText(
        window.status,
        Format(IDS_PROBING_STATUS,
               {Number(window.current_port), Number(window.current_port - window.options.first + 1),
                Number(count), Number(static_cast<int>(SecondsSinceStart(window)))}));
  }
}

// A word about the clipboard or a file: it stays until the next action.
void ShowNotice(const Window& window, const std::wstring& text) {
  SetText(window.status, text);
}

void EndNotice(const Window& window) {
  if (!window.probing && !window.done_line.empty()) SetText(window.status, window.done_line);
}

// Moves the focus the dialog manager's way, so that the default button
// follows it.
void FocusOn(const Window& window, HWND control) {
  SendMessageW(window.self, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

// Enter presses the button drawn as the default, wherever the focus is.
// Find is the default where Enter looks up, in the name box; in the list
// and the port's text Enter does nothing, so no button is drawn as the
// default there: the dialog's default becomes the control itself, which is
// no button. A push button with the focus is the default on its own.
void DefaultFor(const Window& window, int control) {
  SendMessageW(window.self, DM_SETDEFID, control == IDC_NAME ? IDC_FIND : control, 0);
}

void EnableForProbe(Window& window, bool probing) {
  const HWND disabled[] = {GetDlgItem(window.self, IDC_AGAIN), GetDlgItem(window.self, IDC_COPY),
                           GetDlgItem(window.self, IDC_SAVE), window.find};
  if (probing) {
    // A disabled control cannot keep the focus: Tab and Esc would do
    // nothing. The focus goes to the list, and comes back after the probe.
    const HWND focus = GetFocus();
    window.focus_before_probe = nullptr;
    for (HWND control : disabled) {
      if (control == focus) window.focus_before_probe = focus;
    }
    if (window.focus_before_probe != nullptr) FocusOn(window, window.ports);
  }
  for (HWND control : disabled) EnableWindow(control, !probing);
  if (!probing && window.focus_before_probe != nullptr && GetFocus() == window.ports) {
    FocusOn(window, window.focus_before_probe);
  }
  if (!probing) window.focus_before_probe = nullptr;
  // Enabling Find again draws it as the default once more: the rule of
  // the control with the focus holds all the same.
  const HWND focus = GetFocus();
  if (!probing && (focus == window.ports || focus == window.detail || focus == nullptr)) {
    DefaultFor(window, focus == window.detail ? IDC_DETAIL : IDC_PORTS);
  }
}

void BeginProbe(Window& window) {
  window.reports.clear();
  window.probing = true;
  window.done_line.clear();
  window.started_ms = GetTickCount();
  window.current_port = window.options.first;
  for (int port = kFirstPort; port <= kLastPort; ++port) {
    const bool asked = port >= window.options.first && port <= window.options.last;
    SetPortRow(window.ports, port, Text(asked ? IDS_WAITING : IDS_NOT_PROBED), L"",
               asked ? kIconWaiting : kIconAbsent);
  }
  SetText(window.detail, Text(IDS_SELECT_PORT));
  SetText(window.answer, Text(IDS_FIND_WHEN_DONE));
  SendMessageW(window.progress, PBM_SETRANGE32, 0, window.options.last - window.options.first + 1);
  SendMessageW(window.progress, PBM_SETPOS, 0, 0);
  ShowWindow(window.progress, SW_SHOW);
  EnableForProbe(window, true);
  SetTimer(window.self, kClockTimer, kClockTickMs, nullptr);
  if (!StartProbe(window.self, window.options.first, window.options.last)) {
    window.probing = false;
    EnableForProbe(window, false);
  }
  ShowClock(window);
}

const report::PortReport* ReportOf(const Window& window, int port) {
  for (const report::PortReport& report : window.reports) {
    if (report.number == port) return &report;
  }
  return nullptr;
}

void ShowSelectedPort(const Window& window) {
  const int row = ListView_GetNextItem(window.ports, -1, LVNI_SELECTED);
  if (row < 0) {
    SetText(window.detail, Text(IDS_SELECT_PORT));
    return;
  }
  const int port = row + kFirstPort;
  const report::PortReport* report = ReportOf(window, port);
  if (report != nullptr) {
    SetText(window.detail, check_words::PortPane(*report));
  } else if (port < window.options.first || port > window.options.last) {
    SetText(window.detail,
            Format(IDS_NOT_PROBED_TEXT, {Number(port), Number(window.options.first)}));
  } else {
    SetText(window.detail, Text(IDS_SELECT_PORT));
  }
}

// Copy and Save give the same text: the header for support, the probe's
// report, then each lookup made in the window.
std::wstring WholeReport(const Window& window) {
  std::string text =
      report::SupportHeaderText(report::GatherSupportInfo("Tavrin Port Check", "tavrin-check.exe"));
  // Each port's words as the window shows them, in English, above the
  // engine's account of it.
  text += report::HeaderText(window.run.first, window.run.last);
  for (const report::PortReport& port : window.run.ports) {
    text += check_words::ReportWords(port);
    text += report::PortText(port);
  }
  text += report::TailText(window.run, nullptr);
  for (const report::LookupAnswer& lookup : window.lookups) {
    // Appended piece by piece: GCC 12 misreads "\n" + std::string as an
    // overlapping copy (-Wrestrict).
    text += '\n';
    text += report::LookupText(lookup);
  }
  return WithCrLf(text);
}

void CopyReport(const Window& window) {
  const DWORD error = PutOnClipboard(window.self, WholeReport(window));
  ShowNotice(window, error == 0 ? Text(IDS_COPIED)
                                : Format(IDS_COPY_FAILED, {Words(SystemErrorWords(error))}));
}

// Says how the save went, and returns the words.
std::wstring ShowSaved(const Window& window, const std::wstring& path, DWORD error) {
  const std::wstring words =
      error == 0 ? Format(IDS_SAVED, {Words(path)})
      : error == kErrorNotAFile
          ? Format(IDS_SAVE_DEVICE, {Words(path)})
          : Format(IDS_SAVE_FAILED, {Words(path), Words(SystemErrorWords(error))});
  ShowNotice(window, words);
  return words;
}

void AskAndSave(const Window& window) {
  wchar_t path[MAX_PATH] = {};
  const std::wstring name = Text(IDS_SAVE_NAME);
  std::wcsncpy(path, name.c_str(), MAX_PATH - 1);
  // The filter's parts are separated by '|' in the string table, which
  // cannot hold the zero characters GetSaveFileName wants.
  std::wstring filter = Text(IDS_SAVE_FILTER);
  for (wchar_t& c : filter) {
    if (c == L'|') c = L'\0';
  }
  filter += L'\0';
  // Program Files, where the program may be, is not writable by users.
  const std::wstring documents = DocumentsFolder();
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window.self;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = documents.empty() ? nullptr : documents.c_str();
  dialog.lpstrDefExt = L"txt";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) {
    // FALSE is Cancel, or a dialog that could not do its work; of those,
    // a name longer than the buffer is the user's to mend.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
      ShowNotice(window, Text(IDS_SAVE_NAME_TOO_LONG));
    return;
  }
  ShowSaved(window, path, WriteUtf8File(path, WholeReport(window)));
}

void Find(Window& window) {
  // During a probe the list is being made anew: nothing to look up yet.
  if (!window.have_run || window.probing) return;
  EndNotice(window);
  const int length = GetWindowTextLengthW(window.name);
  std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window.name, &name[0], length + 1);
  name.resize(static_cast<std::size_t>(length));
  if (name.empty()) {
    SetText(window.answer, Text(IDS_LOOKUP_EMPTY));
    SetFocus(window.name);
    return;
  }
  // The library compares 8-bit text, in the system's ANSI code page.
  std::string narrow(static_cast<std::size_t>(length) * 2 + 1, '\0');
  const int bytes = WideCharToMultiByte(CP_ACP, 0, name.c_str(), length, &narrow[0],
                                        static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
  const report::LookupAnswer answer = report::LookUp(window.run, narrow.c_str(), 0);
  window.lookups.push_back(answer);
  // The port of each index as far as the list answers one: identical
  // devices are told apart only by the index a program passes. A list of
  // 2000 bytes holds at most a few dozen matches; the line names at most
  // this many.
  constexpr int kMostIndexes = 16;
  std::vector<int> every_port;
  for (int index = 0, port = answer.port; port != 0 && index < kMostIndexes;
       port = report::LookUp(window.run, narrow.c_str(), ++index).port) {
    every_port.push_back(port);
  }
  SetText(window.answer, check_words::LookupLine(name, answer, !window.run.Found(), every_port));
}

void OnPortDone(Window& window, report::PortReport* report) {
  window.reports.push_back(*report);
  SetPortRow(window.ports, report->number, check_words::StatusLabel(*report),
             check_words::PortLine(*report), IconOf(*report));
  SendMessageW(window.progress, PBM_SETPOS, window.reports.size(), 0);
  SizePortColumns(window.ports, window.dpi);
  if (ListView_GetNextItem(window.ports, -1, LVNI_SELECTED) == report->number - kFirstPort) {
    ShowSelectedPort(window);
  }
  delete report;
}

// Says which port came or went, and offers Probe again: the focus goes to
// it, unless it is in the name box, where Enter means Find and must never
// start a probe instead.
void TellPortChange(const Window& window, const PortChange& change) {
  ShowNotice(window,
             Format(change.arrived ? IDS_PORT_ARRIVED : IDS_PORT_REMOVED, {Words(change.port)}));
  if (GetFocus() == window.name) return;
  FocusOn(window, GetDlgItem(window.self, IDC_AGAIN));
}

// Whether text, wrapped as the status line wraps it, fits the status line.
bool FitsStatusLine(const Window& window, const std::wstring& text) {
  RECT place;
  GetClientRect(window.status, &place);
  return WrappedHeight(window.status, text) <= place.bottom;
}

// The end line, whole in its two lines: the found device's identity is
// shortened in its middle as far as that needs, never the port after it.
void FitDoneLine(Window& window) {
  for (std::size_t chars = check_words::kIdentityChars;; chars -= 4) {
    window.done_line = check_words::DoneLine(window.run, window.done_seconds, chars);
    if (chars <= 12 || FitsStatusLine(window, window.done_line)) return;
  }
}

void OnProbeDone(Window& window, report::ProbeRun* run) {
  window.run = *run;
  window.have_run = true;
  window.lookups.clear();
  delete run;
  window.probing = false;
  KillTimer(window.self, kClockTimer);
  if (window.closing) {
    DestroyWindow(window.self);
    return;
  }
  window.exit_status = window.run.Found() ? kExitFound : kExitNotFound;
  SetText(window.warning, check_words::WarningText(window.run));
  Relayout(window);
  SetText(window.answer, Text(IDS_FIND_NOW));
  window.done_seconds = SecondsSinceStart(window);
  FitDoneLine(window);
  SetText(window.status, window.done_line);
  // Full, the bar would say a probe is still under way: it shows only
  // while one runs.
  SendMessageW(window.progress, PBM_SETPOS, 0, 0);
  ShowWindow(window.progress, SW_HIDE);
  EnableForProbe(window, false);
  // Told now that the status line is free; a failed save, below, matters
  // more and is told last.
  if (window.port_changed_during_probe) {
    window.port_changed_during_probe = false;
    TellPortChange(window, window.port_change_during_probe);
  }
  if (!window.options.save_to.empty()) {
    const DWORD error = WriteUtf8File(window.options.save_to, WholeReport(window));
    if (error != 0) {
      const std::wstring words = ShowSaved(window, window.options.save_to, error);
      window.exit_status = kExitSaveFailed;
      if (window.options.exit_when_done) TellStderr(words);
    }
  }
  if (window.options.exit_when_done) DestroyWindow(window.self);
}

void SetTexts(const Window& window) {
  SetText(window.self, Text(IDS_TITLE));
  SetText(GetDlgItem(window.self, IDC_HEADER),
          Format(IDS_HEADER,
                 {Number(kFirstPort), Number(kLastPort), Words(Widen(TAVRIN_VERSION_BUILD))}));
  const struct {
    int control;
    UINT text;
  } labels[] = {{IDC_NAME_LABEL, IDS_NAME_LABEL},
                {IDC_FIND, IDS_FIND},
                {IDC_AGAIN, IDS_AGAIN},
                {IDC_COPY, IDS_COPY},
                {IDC_SAVE, IDS_SAVE},
                {IDC_CLOSE, IDS_CLOSE}};
  for (const auto& label : labels)
    SetText(GetDlgItem(window.self, label.control), Text(label.text));
}

// The first size fits the work area of the monitor the dialog opens on,
// whatever the DPI and the font: a dialog larger than the screen would hide
// its buttons.
void FitWorkArea(const Window& window) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window.self, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  RECT place;
  GetWindowRect(window.self, &place);
  const int width = std::min<LONG>(place.right - place.left, work.right - work.left);
  const int height = std::min<LONG>(place.bottom - place.top, work.bottom - work.top);
  const int left = std::max<LONG>(work.left, std::min<LONG>(place.left, work.right - width));
  const int top = std::max<LONG>(work.top, std::min<LONG>(place.top, work.bottom - height));
  SetWindowPos(window.self, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnInitDialog(Window& window, HWND hwnd) {
  window.self = hwnd;
  window.dpi = DpiOf(hwnd);
  window.ports = GetDlgItem(hwnd, IDC_PORTS);
  window.detail = GetDlgItem(hwnd, IDC_DETAIL);
  window.warning = GetDlgItem(hwnd, IDC_WARNING);
  window.name = GetDlgItem(hwnd, IDC_NAME);
  window.find = GetDlgItem(hwnd, IDC_FIND);
  window.answer = GetDlgItem(hwnd, IDC_ANSWER);
  window.progress = GetDlgItem(hwnd, IDC_PROGRESS);
  window.status = GetDlgItem(hwnd, IDC_STATUS);
  window.close = GetDlgItem(hwnd, IDC_CLOSE);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  SendMessageW(hwnd, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(instance, MAKEINTRESOURCEW(IDI_PORT_CHECK))));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PORT_CHECK),
                                                   IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0)));
  SetWindowSubclass(window.detail, PortTextProcedure, 1, 0);
  GiveAccessibleName(window.ports, PortsName);
  GiveAccessibleName(window.detail, DetailName);
  GiveAccessibleName(window.progress, ProgressName);
  SetTexts(window);
  SetUpPortList(window.ports, window.dpi);
  ApplyDpiResources(window);
  RecordLayout(hwnd, window.dpi);
  FitWorkArea(window);
  Relayout(window);
  // An end user double-clicks and watches: the probe starts at once.
  BeginProbe(window);
  // The focus goes to the list (WM_INITDIALOG's TRUE): its first probed
  // row is focused and selected there, so that the focus shows, and the
  // arrow keys start from it.
  const int first_row = window.options.first - kFirstPort;
  ListView_SetItemState(window.ports, first_row, LVIS_FOCUSED | LVIS_SELECTED,
                        LVIS_FOCUSED | LVIS_SELECTED);
  ListView_EnsureVisible(window.ports, first_row, FALSE);
  // Enter in the list does nothing: no button is drawn as the default
  // while the focus is there. Posted: the dialog manager draws the
  // template's default button once this message is over.
  PostMessageW(hwnd, kAfterInitMessage, 0, 0);
}

// Per-Monitor v2 dialog scaling: the dialog manager resizes the dialog to
// the suggested rectangle and rescales its fonts and controls once this
// message is left to it; the anchors follow afterwards.
void OnDpiChanged(Window& window, int dpi, const RECT* suggested) {
  window.dpi = dpi;
  window.suggested = *suggested;
  ApplyDpiResources(window);
  PostMessageW(window.self, kAfterDpiChangeMessage, 0, 0);
}

// Windows before Per-Monitor v2 leave the size to the dialog itself.
void AfterDpiChange(Window& window) {
  RECT now;
  GetWindowRect(window.self, &now);
  const RECT& wanted = window.suggested;
  if (now.right - now.left != wanted.right - wanted.left ||
      now.bottom - now.top != wanted.bottom - wanted.top) {
    SetWindowPos(window.self, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
                 wanted.bottom - wanted.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Relayout(window);
}

// A port came or went, as Windows tells every top-level window. The window
// does not probe by itself: the user may be plugging in more than one.
// During a probe the status line is the probe's: the change is told once
// the probe has ended.
void OnDeviceChange(Window& window, WPARAM event, LPARAM data) {
  PortChange change;
  if (!ReadPortChange(static_cast<unsigned long>(event), reinterpret_cast<const void*>(data),
                      &change)) {
    return;
  }
  if (window.probing) {
    window.port_change_during_probe = change;
    window.port_changed_during_probe = true;
    return;
  }
  TellPortChange(window, change);
}

void Close(Window& window) {
  if (window.probing) {
    // The current port is finished and put back as found first.
    window.closing = true;
    StopProbeAfterThisPort();
    EnableWindow(window.close, FALSE);
    ShowClock(window);
    return;
  }
  DestroyWindow(window.self);
}

// The list draws its rows but for two things. A selected row takes the
// system's highlight colours whether the list has the focus or not: in a
// high-contrast scheme an unfocused selection is drawn in the background's
// own colour, and vanishes. And its status disc is drawn once more over
// the list's own, which blends it with the highlight and turns red into
// purple: each status keeps its colour in a selected row.
LRESULT DrawPortRow(const Window& window, NMLVCUSTOMDRAW* draw) {
  const int row = static_cast<int>(draw->nmcd.dwItemSpec);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      if (ListView_GetItemState(window.ports, row, LVIS_SELECTED) == 0) return CDRF_DODEFAULT;
      draw->nmcd.uItemState &= ~CDIS_SELECTED;
      draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
      draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
      return CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: {
      LVITEMW item = {};
      item.mask = LVIF_IMAGE;
      item.iItem = row;
      RECT icon;
      if (!ListView_GetItem(window.ports, &item) ||
          !ListView_GetItemRect(window.ports, row, &icon, LVIR_ICON)) {
        return CDRF_DODEFAULT;
      }
      int width = 0, height = 0;
      ImageList_GetIconSize(window.icons, &width, &height);
      HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
      FillRect(draw->nmcd.hdc, &icon, highlight);
      ImageList_Draw(window.icons, item.iImage, draw->nmcd.hdc,
                     icon.left + (icon.right - icon.left - width) / 2,
                     icon.top + (icon.bottom - icon.top - height) / 2, ILD_TRANSPARENT);
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    Start* start = reinterpret_cast<Start*>(lparam);
    start->taken = true;
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(start->state));
    OnInitDialog(*start->state, hwnd);
    return TRUE;  // the focus to the first control, the list
  }
  // Messages before WM_INITDIALOG (WM_SETFONT, WM_GETMINMAXINFO) find no
  // state: the dialog manager's defaults serve.
  Window* state = StateOf(hwnd);
  if (state == nullptr) return FALSE;
  Window& window = *state;
  switch (message) {
    case WM_SIZE:
      if (window.self != nullptr) {
        Relayout(window);
        // The list's header and the statics do not repaint themselves
        // when only their size changes, and the selected row may have
        // left the list's view.
        const int row = ListView_GetNextItem(window.ports, -1, LVNI_SELECTED);
        if (row >= 0) ListView_EnsureVisible(window.ports, row, FALSE);
        RedrawWindow(window.self, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
      }
      return TRUE;
    case WM_GETMINMAXINFO: {
      // Never larger than the work area, whatever the fonts: a window that
      // could not be made to fit would hide its buttons.
      SIZE smallest = SmallestWindow(window.dpi, Needs(window, 0));
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof monitor;
      if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        smallest.cx = std::min<LONG>(smallest.cx, monitor.rcWork.right - monitor.rcWork.left);
        smallest.cy = std::min<LONG>(smallest.cy, monitor.rcWork.bottom - monitor.rcWork.top);
      }
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {smallest.cx, smallest.cy};
      return TRUE;
    }
    case kDpiChangedMessage:
      OnDpiChanged(window, HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return FALSE;  // the dialog manager's scaling follows
    case kAfterDpiChangeMessage:
      AfterDpiChange(window);
      return TRUE;
    case kAfterInitMessage:
      // The window opens with the focus in the list (WM_INITDIALOG's TRUE).
      DefaultFor(window, IDC_PORTS);
      return TRUE;
    case WM_TIMER:
      ShowClock(window);
      return TRUE;
    case kPortStartingMessage:
      window.current_port = static_cast<int>(wparam);
      SetPortRow(window.ports, window.current_port, Text(IDS_PROBING), L"", kIconProbing);
      ShowClock(window);
      return TRUE;
    case kPortDoneMessage:
      OnPortDone(window, reinterpret_cast<report::PortReport*>(lparam));
      return TRUE;
    case kProbeDoneMessage:
      OnProbeDone(window, reinterpret_cast<report::ProbeRun*>(lparam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lparam);
      if (notice->idFrom == IDC_PORTS && notice->code == NM_CUSTOMDRAW) {
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                          DrawPortRow(window, reinterpret_cast<NMLVCUSTOMDRAW*>(lparam)));
        return TRUE;
      }
      if (notice->idFrom == IDC_PORTS && notice->code == LVN_ITEMCHANGED) {
        EndNotice(window);
        ShowSelectedPort(window);
      }
      if (notice->idFrom == IDC_PORTS && notice->code == NM_SETFOCUS) DefaultFor(window, IDC_PORTS);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == EN_SETFOCUS) DefaultFor(window, LOWORD(wparam));
      switch (LOWORD(wparam)) {
        case IDC_FIND: {
          // The dialog manager sends this for Enter anywhere; only Enter in
          // the name box, or Find itself, looks up.
          HWND focus = GetFocus();
          if (focus == window.name || focus == window.find) Find(window);
          return TRUE;
        }
        case IDC_AGAIN:
          if (!window.probing) BeginProbe(window);
          return TRUE;
        case IDC_COPY:
          CopyReport(window);
          return TRUE;
        case IDC_SAVE:
          AskAndSave(window);
          return TRUE;
        case IDC_CLOSE:
          Close(window);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      Close(window);
      return TRUE;
    case WM_DEVICECHANGE:
      OnDeviceChange(window, wparam, lparam);
      return TRUE;
    case WM_QUERYENDSESSION:
      // Nothing to save or ask: the session may end.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      // Windows ends the process once this returns, wherever the probe
      // stands: it is stopped first, and its port put back as found. A
      // probe cut short found nothing a script may rely on, and says so as
      // a stopped tavrin-probe does.
      if (wparam) {
        TerminateProcess(GetCurrentProcess(),
                         StopProbeForSessionEnd(static_cast<unsigned>(window.exit_status)));
      }
      return TRUE;
    case WM_DESTROY:
      // A window the user closed ends normally; only a script's --exit
      // asks for the status.
      PostQuitMessage(window.options.exit_when_done ? window.exit_status : kExitFound);
      return TRUE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      delete state;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

HWND CreateCheckWindow(HINSTANCE instance, const CheckOptions& options, int show) {
  Start start = {new Window, false};
  start.state->options = options;
  const LPARAM parameter = reinterpret_cast<LPARAM>(&start);
  WORD points = 8;
  const LOGFONTW font = MessageFont(&points);
  const std::vector<WORD> dialog = DialogInFont(instance, IDD_PORT_CHECK, font, points);
  HWND hwnd = dialog.empty() ? CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PORT_CHECK),
                                                  nullptr, DialogProcedure, parameter)
                             : CreateDialogIndirectParamW(
                                   instance, reinterpret_cast<const DLGTEMPLATE*>(dialog.data()),
                                   nullptr, DialogProcedure, parameter);
  if (hwnd == nullptr) {
    // Once taken, the state went with the window.
    if (!start.taken) delete start.state;
    return nullptr;
  }
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  return hwnd;
}
