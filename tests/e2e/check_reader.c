/*
 * check_reader: reads the Tavrin Port Check window of another process in
 * the same Wine prefix, as a test or support tool would, and prints what it
 * shows as "key value" lines.
 *
 *   check_reader OUT_CLIPBOARD SELECT_ROW HOLD_MS
 *
 * Waits for the window and for its probe to end, lists its controls, prints
 * what --layout prints and whether each button's and the name label's text
 * fits it ("fits ID 1"), reads each list-view row (through memory in the window's process: the list
 * view's messages carry pointers, which are not marshalled between
 * processes), selects row SELECT_ROW (0 is COM1) and reads the port's text,
 * looks up "*ACME56K" with the name box and "Find", presses "Copy report"
 * and writes the clipboard's text to OUT_CLIPBOARD, prints "ready", waits
 * HOLD_MS (for a screenshot), then presses Esc.
 *
 *   check_reader --close-during TEXT
 *   check_reader --end-session-during TEXT
 *
 * Waits until the status line starts with TEXT, closes the window as its
 * close box would (or, once the file "session-end-go" is in the current
 * folder, ends the session as logoff does), prints the status line then
 * (once it no longer starts with TEXT, after a close), whether the window
 * went ("closed 1") and how soon ("ended_ms N").
 *
 *   check_reader --end-session-of CLASS
 *
 * Waits up to 10 s for a top-level window of the class CLASS (a console
 * tool's hidden window), ends the session as logoff does, and prints
 * whether the window went ("closed 1") and how soon ("ended_ms N").
 *
 *   check_reader --layout
 *
 * Waits for the probe to end, prints the window's client area ("client W
 * H"), the monitor's work area ("work L T R B"), the window's rectangle
 * ("window L T R B"), the rows the list shows whole ("list_rows N"), the
 * warning's text, whether each control lies inside the client
 * area ("inside ID 1"), and whether the status line's whole text fits its
 * control, wrapped as it shows it ("status_fits 1 NEEDED HAS"), then closes
 * the window.
 *
 *   check_reader --watch SECONDS
 *
 * Waits for the probe to end, prints the window's and its monitor's work
 * area's rectangles and, for each button and label, whether its text fits
 * it ("fits ID 1"), and for each row whether its Status text fits its
 * column ("column_fits ROW 1"), the list's focused and selected rows
 * ("focused_row N", "selected_row N"), the button drawn as the default
 * ("default ID", 0 for none), each button's middle on the screen
 * ("middle ID X Y"), then "ready"; then for up to SECONDS prints each change
 * of the control with the keyboard focus ("focus ID"), of the default
 * button ("default ID"), of the lookup's answer ("answer TEXT") and of the
 * list's size ("list WIDTH HEIGHT"),
 * while a test types; "closed 1" when the window goes.
 *
 *   check_reader --dpi-change DPI
 *
 * Tells the window, as Windows does when it moves to a monitor of another
 * DPI, that the DPI is now DPI, with a suggested rectangle scaled from its
 * own; prints "suggested L T R B", then "window L T R B" and "list WIDTH
 * HEIGHT" once the window has followed.
 *
 *   check_reader --colours ROW
 *
 * Waits for the probe to end, selects ROW with the list focused, prints the
 * row's and its status icon's rectangles on the screen ("row L T R B",
 * "icon L T R B") and "ready 1"; once a file colours-next exists in the
 * current folder, moves the focus to the name box and prints "ready 2";
 * once colours-done exists, closes the window.
 *
 *   check_reader --names
 *
 * Waits for the probe to end and prints each control's accessible name as
 * a screen reader reads it, through oleacc from this process
 * ("name ID TEXT", "name ID -" for none), COM1's row selected.
 *
 *   check_reader --device-change arrival|removal PORT [during|list]
 *
 * Waits for the probe to end, tells the window, as Windows does, that the
 * port PORT ("COM7") came or went (WM_DEVICECHANGE with a DEV_BROADCAST_PORT,
 * which the system writes into the window's process), then prints the
 * status line and the control with the keyboard focus ("focus ID"). With
 * "during" the change comes while the probe runs, and the status line is
 * printed then ("status_during TEXT") and once the probe has ended; with
 * "list" the focus is put in the port list first.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
/* After windows.h, which they need. */
#include <commctrl.h>
#include <oleacc.h>

/* The window's control identifiers, as the tool itself has them. */
#include "tools/check/resource.h"

static HWND window;

static HWND WaitForWindow(void) {
  int tries;
  for (tries = 0; tries < 600; ++tries) {
    HWND found = FindWindowW(NULL, L"Tavrin Port Check");
    if (found != NULL) return found;
    Sleep(100);
  }
  return NULL;
}

static void PrintText(const char* key, HWND control) {
  char text[16384];
  SendMessageA(control, WM_GETTEXT, sizeof text, (LPARAM)text);
  printf("%s %s\n", key, text);
}

static BOOL CALLBACK PrintControl(HWND control, LPARAM unused) {
  char kind[64];
  char text[128];
  (void)unused;
  GetClassNameA(control, kind, sizeof kind);
  GetWindowTextA(control, text, sizeof text);
  printf("control %s %d %s\n", kind, GetDlgCtrlID(control), text);
  return TRUE;
}

/* One cell of the list view, read through memory of the window's process. */
static void ReadCell(HANDLE process, char* remote, HWND ports, int row, int column, char* out,
                     size_t size) {
  LVITEMA item;
  char* remote_text = remote + sizeof item;
  SIZE_T moved = 0;
  memset(&item, 0, sizeof item);
  item.iSubItem = column;
  item.pszText = remote_text;
  item.cchTextMax = 512;
  WriteProcessMemory(process, remote, &item, sizeof item, &moved);
  SendMessageA(ports, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)remote);
  out[0] = '\0';
  ReadProcessMemory(process, remote_text, out, size, &moved);
  out[size - 1] = '\0';
}

static void Select(HANDLE process, char* remote, HWND ports, int row) {
  LVITEMA item;
  SIZE_T moved = 0;
  memset(&item, 0, sizeof item);
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  WriteProcessMemory(process, remote, &item, sizeof item, &moved);
  SendMessageA(ports, LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)remote);
}

/* Waits until the file NAME exists in the current folder. */
static void WaitForFile(const char* name) {
  int tries;
  for (tries = 0; tries < 3000 && GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES; ++tries)
    Sleep(20);
}

/* Whether the control's text starts with prefix. */
static int TextStarts(HWND control, const char* prefix) {
  char text[512];
  text[0] = '\0';
  if (control != NULL) SendMessageA(control, WM_GETTEXT, sizeof text, (LPARAM)text);
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

/* Waits until the status line starts with wanted, then closes the window
   as its close box would or, with end_session, ends the session as logoff
   does (WM_QUERYENDSESSION, then WM_ENDSESSION) once the scenario says
   the probe is where it wants it; prints the status line then, whether
   the window went, and in how many milliseconds. */
static int CloseDuring(const char* wanted, int end_session) {
  DWORD asked_ms;
  DWORD_PTR answer = 0;
  HWND status = NULL;
  int tries;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 1;
  }
  for (tries = 0; tries < 600; ++tries) {
    status = GetDlgItem(window, IDC_STATUS);
    if (TextStarts(status, wanted)) break;
    Sleep(50);
  }
  if (end_session) {
    /* The scenario sees the dialogue in the simulator's log. */
    WaitForFile("session-end-go");
    asked_ms = GetTickCount();
    /* ENDSESSION_LOGOFF; the window's process may end before it answers. */
    PrintText("status", status);
    SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, 0x80000000, SMTO_NORMAL, 5000, &answer);
    SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, 0x80000000, SMTO_NORMAL, 5000, &answer);
  } else {
    asked_ms = GetTickCount();
    PostMessageA(window, WM_CLOSE, 0, 0);
    /* The window says what the close does in its status line. */
    for (tries = 0;
         tries < 500 && IsWindow(window) && wanted[0] != '\0' && TextStarts(status, wanted);
         ++tries)
      Sleep(20);
    PrintText("status", status);
  }
  fflush(stdout);
  for (tries = 0; tries < 300 && IsWindow(window); ++tries) Sleep(20);
  printf("closed %d\n", !IsWindow(window));
  printf("ended_ms %lu\n", (unsigned long)(GetTickCount() - asked_ms));
  return 0;
}

static int EndSessionOf(const char* type) {
  DWORD asked_ms;
  DWORD_PTR answer = 0;
  HWND hidden = NULL;
  int tries;
  for (tries = 0; tries < 200 && hidden == NULL; ++tries) {
    hidden = FindWindowA(type, NULL);
    if (hidden == NULL) Sleep(50);
  }
  if (hidden == NULL) {
    printf("no_window\n");
    return 1;
  }
  asked_ms = GetTickCount();
  /* ENDSESSION_LOGOFF; the window's process may end before it answers. */
  SendMessageTimeoutA(hidden, WM_QUERYENDSESSION, 0, 0x80000000, SMTO_NORMAL, 5000, &answer);
  printf("query_answer %lu\n", (unsigned long)answer);
  SendMessageTimeoutA(hidden, WM_ENDSESSION, TRUE, 0x80000000, SMTO_NORMAL, 5000, &answer);
  for (tries = 0; tries < 300 && IsWindow(hidden); ++tries) Sleep(20);
  printf("closed %d\n", !IsWindow(hidden));
  printf("ended_ms %lu\n", (unsigned long)(GetTickCount() - asked_ms));
  return 0;
}

static BOOL CALLBACK PrintInside(HWND control, LPARAM client_bottom_right) {
  RECT place;
  const POINT* corner = (const POINT*)client_bottom_right;
  if (!IsWindowVisible(control)) return TRUE;
  GetWindowRect(control, &place);
  MapWindowPoints(NULL, window, (POINT*)&place, 2);
  printf("inside %d %d %ld %ld %ld %ld\n", GetDlgCtrlID(control),
         place.left >= 0 && place.top >= 0 && place.right <= corner->x && place.bottom <= corner->y,
         place.left, place.top, place.right, place.bottom);
  return TRUE;
}

static int ProbeEnded(void);
static int WindowAfterProbe(void);
static HFONT MessageFontHere(void);
static int DrawnDefault(void);
static void PrintRect(const char* key, RECT r);

/* The window's client area, work area and rectangle, the list's whole
   rows, the warning, each visible control inside the client area or not,
   and whether the status line's text fits it: the lines --layout prints. */
static void PrintLayout(void) {
  RECT client, needed, place;
  POINT corner;
  MONITORINFO monitor;
  HWND status;
  wchar_t text[1024];
  HDC dc;
  HGDIOBJ old;
  GetClientRect(window, &client);
  printf("client %ld %ld\n", client.right, client.bottom);
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  PrintRect("work", monitor.rcWork);
  GetWindowRect(window, &place);
  PrintRect("window", place);
  /* The rows the list shows whole; a message that carries no pointer. */
  printf("list_rows %ld\n",
         (long)SendMessageA(GetDlgItem(window, IDC_PORTS), LVM_GETCOUNTPERPAGE, 0, 0));
  PrintText("warning", GetDlgItem(window, IDC_WARNING));
  corner.x = client.right;
  corner.y = client.bottom;
  EnumChildWindows(window, PrintInside, (LPARAM)&corner);
  status = GetDlgItem(window, IDC_STATUS);
  GetWindowTextW(status, text, 1024);
  GetClientRect(status, &needed);
  {
    const LONG has = needed.bottom;
    HFONT font = MessageFontHere();
    dc = GetDC(status);
    old = SelectObject(dc, font);
    DrawTextW(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(status, dc);
    DeleteObject(font);
    printf("status_fits %d %ld %ld\n", needed.bottom <= has, needed.bottom, has);
  }
}

/* Returns once the window's thread has finished the message it is in and
   handled what was sent to it before: a message sent from another thread
   is taken only between two of its own. */
static void AfterWindowsThread(void) {
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, NULL);
}

static int Layout(void) {
  if (!WindowAfterProbe()) return 1;
  /* The layout at the probe's end among it. */
  AfterWindowsThread();
  PrintLayout();
  PrintText("status", GetDlgItem(window, IDC_STATUS));
  fflush(stdout);
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

/* The probe has ended, in any language, when the progress bar is full and
   Probe again is enabled again. */
/* The button drawn as the default, the one Enter presses; 0: none. A
   window's style reads across processes. */
static int DrawnDefault(void) {
  static const int buttons[] = {IDC_FIND, IDC_AGAIN, IDC_COPY, IDC_SAVE, IDC_CLOSE};
  int i;
  for (i = 0; i < (int)(sizeof buttons / sizeof buttons[0]); ++i) {
    LONG style = GetWindowLongA(GetDlgItem(window, buttons[i]), GWL_STYLE);
    if ((style & 0x0F) == BS_DEFPUSHBUTTON) return buttons[i];
  }
  return 0;
}

/* The progress bar shows only while a probe runs: the template's is
   visible, so a window still being made has not ended a probe. */
static int ProbeEnded(void) {
  HWND progress = GetDlgItem(window, IDC_PROGRESS);
  if (progress == NULL || !IsWindowEnabled(GetDlgItem(window, IDC_AGAIN))) return 0;
  return !IsWindowVisible(progress) && IsWindowVisible(window);
}

/* The window, once its probe has ended (up to two minutes); "no_window"
   without one. */
static int WindowAfterProbe(void) {
  int tries;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 0;
  }
  for (tries = 0; tries < 1200 && !ProbeEnded(); ++tries) Sleep(100);
  return 1;
}

static void PrintRect(const char* key, RECT r) {
  printf("%s %ld %ld %ld %ld\n", key, r.left, r.top, r.right, r.bottom);
}

/* The window's font is a handle of its own process, which this process
   cannot select: the same face, the user's message font at the system's
   DPI, is made here. */
static HFONT MessageFontHere(void) {
  NONCLIENTMETRICSW metrics;
  memset(&metrics, 0, sizeof metrics);
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

/* Whether the control's text, in the window's font, fits inside it on one
   line: buttons keep a margin on each side. */
static void PrintFits(int id, int margin) {
  HWND control = GetDlgItem(window, id);
  wchar_t text[256], shown[256];
  int i, j = 0;
  SIZE size = {0, 0};
  RECT inside;
  HDC dc;
  HGDIOBJ old;
  HFONT font;
  GetWindowTextW(control, text, 256);
  for (i = 0; text[i] != 0; ++i) {
    if (text[i] != L'&') shown[j++] = text[i];
  }
  shown[j] = 0;
  GetClientRect(control, &inside);
  font = MessageFontHere();
  dc = GetDC(control);
  old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, shown, j, &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  DeleteObject(font);
  printf("fits %d %d %ld %ld\n", id, size.cx + 2 * margin <= inside.right, size.cx, inside.right);
}

static char* RemoteMemory(HANDLE* process);

/* Whether each row's Status text, in the window's font, fits its column with
   the cell's margins: "column_fits ROW 1|0 WANTS HAS". */
static void PrintColumnFits(void) {
  HWND ports = GetDlgItem(window, IDC_PORTS);
  HANDLE process;
  char* remote = RemoteMemory(&process);
  const int width = (int)SendMessageA(ports, LVM_GETCOLUMNWIDTH, 1, 0);
  int row;
  if (remote == NULL) return;
  for (row = 0; row < (int)SendMessageA(ports, LVM_GETITEMCOUNT, 0, 0); ++row) {
    char text[512];
    SIZE size = {0, 0};
    HFONT font = MessageFontHere();
    HDC dc = GetDC(ports);
    HGDIOBJ old = SelectObject(dc, font);
    ReadCell(process, remote, ports, row, 1, text, sizeof text);
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    SelectObject(dc, old);
    ReleaseDC(ports, dc);
    DeleteObject(font);
    /* A list-view cell keeps about 6 pixels at 96 DPI on each side. */
    printf("column_fits %d %d %ld %d\n", row,
           size.cx + MulDiv(12, GetDeviceCaps(GetDC(NULL), LOGPIXELSY), 96) <= width, size.cx,
           width);
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
}

static int Watch(int seconds) {
  static const int buttons[] = {IDC_FIND, IDC_AGAIN, IDC_COPY, IDC_SAVE, IDC_CLOSE};
  GUITHREADINFO gui;
  MONITORINFO monitor;
  RECT place;
  char answer[2048], last_answer[2048] = "";
  HWND last_focus = (HWND)-1;
  int last_default;
  long last_width = -1, last_height = -1;
  DWORD thread;
  int tries, i;
  if (!WindowAfterProbe()) return 1;
  GetWindowRect(window, &place);
  PrintRect("window", place);
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  PrintRect("work", monitor.rcWork);
  for (i = 0; i < (int)(sizeof buttons / sizeof buttons[0]); ++i) {
    RECT button;
    PrintFits(buttons[i], 4);
    /* Its middle on the screen, for a click. */
    GetWindowRect(GetDlgItem(window, buttons[i]), &button);
    printf("middle %d %ld %ld\n", buttons[i], (button.left + button.right) / 2,
           (button.top + button.bottom) / 2);
  }
  PrintFits(IDC_NAME_LABEL, 0);
  PrintColumnFits();
  /* The rows that show the focus and the selection: LVM_GETNEXTITEM takes
     no pointer, so it works across processes. */
  printf("focused_row %d\n", (int)SendMessageA(GetDlgItem(window, IDC_PORTS), LVM_GETNEXTITEM,
                                               (WPARAM)-1, LVNI_FOCUSED));
  printf("selected_row %d\n", (int)SendMessageA(GetDlgItem(window, IDC_PORTS), LVM_GETNEXTITEM,
                                                (WPARAM)-1, LVNI_SELECTED));
  last_default = DrawnDefault();
  printf("default %d\n", last_default);
  printf("ready\n");
  fflush(stdout);
  thread = GetWindowThreadProcessId(window, NULL);
  for (tries = 0; tries < seconds * 50 && IsWindow(window); ++tries) {
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(thread, &gui) && gui.hwndFocus != last_focus) {
      last_focus = gui.hwndFocus;
      printf("focus %d\n", gui.hwndFocus ? GetDlgCtrlID(gui.hwndFocus) : 0);
    }
    if (DrawnDefault() != last_default) {
      last_default = DrawnDefault();
      printf("default %d\n", last_default);
    }
    answer[0] = '\0';
    SendMessageA(GetDlgItem(window, IDC_ANSWER), WM_GETTEXT, sizeof answer, (LPARAM)answer);
    if (strcmp(answer, last_answer) != 0) {
      strcpy(last_answer, answer);
      printf("answer %s\n", answer);
    }
    GetWindowRect(GetDlgItem(window, IDC_PORTS), &place);
    if (place.right - place.left != last_width || place.bottom - place.top != last_height) {
      last_width = place.right - place.left;
      last_height = place.bottom - place.top;
      printf("list %ld %ld\n", last_width, last_height);
    }
    fflush(stdout);
    Sleep(20);
  }
  printf("closed %d\n", !IsWindow(window));
  return 0;
}

/* A page in the window's process, for what a message's pointer points to:
   pointers are not marshalled between processes. Null, said why, when it
   cannot be had. */
static char* RemoteMemory(HANDLE* process) {
  DWORD process_id = 0;
  char* remote;
  GetWindowThreadProcessId(window, &process_id);
  *process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
  remote =
      *process ? (char*)VirtualAllocEx(*process, NULL, 4096, MEM_COMMIT, PAGE_READWRITE) : NULL;
  if (remote == NULL) printf("no_remote_memory %lu\n", GetLastError());
  return remote;
}

static int DpiChange(int dpi) {
  RECT place, suggested;
  HDC screen;
  HANDLE process;
  SIZE_T moved = 0;
  char* remote;
  int old_dpi, tries;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 1;
  }
  screen = GetDC(NULL);
  old_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(NULL, screen);
  GetWindowRect(window, &place);
  suggested.left = place.left / 2;
  suggested.top = place.top / 2;
  suggested.right = suggested.left + MulDiv(place.right - place.left, dpi, old_dpi);
  suggested.bottom = suggested.top + MulDiv(place.bottom - place.top, dpi, old_dpi);
  PrintRect("suggested", suggested);
  /* The rectangle lives in the window's process, as when Windows sends the
     message: its pointer is not marshalled between processes. */
  remote = RemoteMemory(&process);
  if (remote == NULL) return 1;
  WriteProcessMemory(process, remote, &suggested, sizeof suggested, &moved);
  SendMessageA(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), (LPARAM)remote);
  /* The window takes the suggested size in a message it posts itself
     (Wine leaves the size to it); a message sent after the size shows is
     answered only once that message, and the layout in it, are done. */
  for (tries = 0; tries < 500; ++tries) {
    GetWindowRect(window, &place);
    if (place.right - place.left == suggested.right - suggested.left &&
        place.bottom - place.top == suggested.bottom - suggested.top) {
      break;
    }
    Sleep(20);
  }
  AfterWindowsThread();
  GetWindowRect(window, &place);
  PrintRect("window", place);
  GetWindowRect(GetDlgItem(window, IDC_PORTS), &place);
  printf("list %ld %ld\n", place.right - place.left, place.bottom - place.top);
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return 0;
}

static int DeviceChange(const char* change, const char* port, const char* when) {
  /* DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE and DBT_DEVTYP_PORT, with
     the record as Windows lays it out: its header, then the name. For
     these events (0x8000 set) the system copies the record into the
     window's process itself, as it does when it broadcasts them. */
  const WPARAM event = strcmp(change, "arrival") == 0 ? 0x8000 : 0x8004;
  struct {
    DWORD size, device_type, reserved;
    wchar_t name[16];
  } broadcast;
  GUITHREADINFO gui;
  int tries;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 1;
  }
  if (strcmp(when, "during") == 0) {
    /* The controls exist, and the probe has begun. */
    for (tries = 0; tries < 200 && GetDlgItem(window, IDC_PROGRESS) == NULL; ++tries) Sleep(50);
  } else {
    for (tries = 0; tries < 1200 && !ProbeEnded(); ++tries) Sleep(100);
  }
  if (strcmp(when, "list") == 0) {
    SendMessageW(window, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(window, IDC_PORTS), TRUE);
  }
  memset(&broadcast, 0, sizeof broadcast);
  broadcast.device_type = 3;
  MultiByteToWideChar(CP_ACP, 0, port, -1, broadcast.name, 16);
  broadcast.size = (DWORD)(3 * sizeof(DWORD) + (wcslen(broadcast.name) + 1) * sizeof(wchar_t));
  /* Sent: the window has told the change, or kept it for the probe's end,
     once this returns. */
  SendMessageW(window, WM_DEVICECHANGE, event, (LPARAM)&broadcast);
  if (strcmp(when, "during") == 0) {
    PrintText("status_during", GetDlgItem(window, IDC_STATUS));
    for (tries = 0; tries < 1200 && !ProbeEnded(); ++tries) Sleep(100);
    /* The bar is hidden inside the probe's end, before the change is told. */
    AfterWindowsThread();
  }
  PrintText("status", GetDlgItem(window, IDC_STATUS));
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &gui)) {
    printf("focus %d\n", gui.hwndFocus ? GetDlgCtrlID(gui.hwndFocus) : 0);
  }
  return 0;
}

/* A row's rectangle on the screen: LVM_GETITEMRECT takes its RECT in the
   window's process, its left saying which part. */
static void PrintRowPart(HANDLE process, char* remote, HWND ports, int row, int part,
                         const char* key) {
  RECT place;
  SIZE_T moved = 0;
  memset(&place, 0, sizeof place);
  place.left = part;
  WriteProcessMemory(process, remote, &place, sizeof place, &moved);
  SendMessageA(ports, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)remote);
  ReadProcessMemory(process, remote, &place, sizeof place, &moved);
  MapWindowPoints(ports, NULL, (POINT*)&place, 2);
  PrintRect(key, place);
}

static HWND FocusOf(void) {
  GUITHREADINFO gui;
  memset(&gui, 0, sizeof gui);
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &gui);
  return gui.hwndFocus;
}

static int Colours(int row) {
  HWND ports, name;
  HANDLE process;
  char* remote;
  int tries;
  if (!WindowAfterProbe()) return 1;
  ports = GetDlgItem(window, IDC_PORTS);
  name = GetDlgItem(window, IDC_NAME);
  remote = RemoteMemory(&process);
  if (remote == NULL) return 1;
  Select(process, remote, ports, row);
  for (tries = 0; tries < 500 && FocusOf() != ports; ++tries) Sleep(20);
  PrintRowPart(process, remote, ports, row, LVIR_BOUNDS, "row");
  PrintRowPart(process, remote, ports, row, LVIR_ICON, "icon");
  printf("ready 1\n");
  fflush(stdout);
  WaitForFile("colours-next");
  /* The focus to the name box, as Tab would take it: the row stays
     selected in a list without the focus. */
  PostMessageA(window, WM_NEXTDLGCTL, (WPARAM)name, TRUE);
  for (tries = 0; tries < 500 && FocusOf() != name; ++tries) Sleep(20);
  RedrawWindow(ports, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
  printf("focus_moved %d\n", FocusOf() == name);
  printf("ready 2\n");
  fflush(stdout);
  WaitForFile("colours-done");
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

static BOOL CALLBACK PrintName(HWND control, LPARAM unused) {
  IAccessible* accessible = NULL;
  VARIANT self;
  BSTR name = NULL;
  (void)unused;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  HRESULT result = AccessibleObjectFromWindow(control, (DWORD)OBJID_CLIENT, &IID_IAccessible,
                                              (void**)&accessible);
  if (SUCCEEDED(result)) result = accessible->lpVtbl->get_accName(accessible, self, &name);
  if (result == S_OK && name != NULL) {
    char text[1024];
    WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, NULL, NULL);
    printf("name %d %s\n", GetDlgCtrlID(control), text);
  } else {
    /* Why, for a failure. */
    printf("name %d - 0x%08lx\n", GetDlgCtrlID(control), (unsigned long)result);
  }
  if (name != NULL) SysFreeString(name);
  if (accessible != NULL) accessible->lpVtbl->Release(accessible);
  return TRUE;
}

static int Names(void) {
  if (!WindowAfterProbe()) return 1;
  CoInitialize(NULL);
  EnumChildWindows(window, PrintName, 0);
  fflush(stdout);
  CoUninitialize();
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

int main(int argc, char** argv) {
  HWND ports, status;
  HANDLE process;
  char* remote;
  int row, tries;
  if (argc == 3 && strcmp(argv[1], "--close-during") == 0) return CloseDuring(argv[2], 0);
  if (argc == 3 && strcmp(argv[1], "--end-session-during") == 0) return CloseDuring(argv[2], 1);
  if (argc == 3 && strcmp(argv[1], "--end-session-of") == 0) return EndSessionOf(argv[2]);
  if (argc == 2 && strcmp(argv[1], "--layout") == 0) return Layout();
  if (argc == 2 && strcmp(argv[1], "--names") == 0) return Names();
  if (argc == 3 && strcmp(argv[1], "--colours") == 0) return Colours(atoi(argv[2]));
  if (argc == 3 && strcmp(argv[1], "--watch") == 0) return Watch(atoi(argv[2]));
  if (argc == 3 && strcmp(argv[1], "--dpi-change") == 0) return DpiChange(atoi(argv[2]));
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "--device-change") == 0) {
    return DeviceChange(argv[2], argv[3], argc == 5 ? argv[4] : "");
  }
  if (argc < 4) return 2;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 1;
  }
  /* The window is found by its title as soon as it exists, which can be
     before its controls do. */
  for (tries = 0; tries < 1200; ++tries) {
    ports = GetDlgItem(window, IDC_PORTS);
    status = GetDlgItem(window, IDC_STATUS);
    if (ports != NULL && ProbeEnded()) break;
    Sleep(100);
  }
  PrintText("status", status);
  EnumChildWindows(window, PrintControl, 0);

  remote = RemoteMemory(&process);
  if (remote == NULL) return 1;
  printf("rows %d\n", (int)SendMessageA(ports, LVM_GETITEMCOUNT, 0, 0));
  for (row = 0; row < (int)SendMessageA(ports, LVM_GETITEMCOUNT, 0, 0); ++row) {
    char port[64], state[64], device[512];
    ReadCell(process, remote, ports, row, 0, port, sizeof port);
    ReadCell(process, remote, ports, row, 1, state, sizeof state);
    ReadCell(process, remote, ports, row, 2, device, sizeof device);
    printf("row %s|%s|%s\n", port, state, device);
  }
  PrintLayout();
  {
    static const int labelled[] = {IDC_FIND, IDC_AGAIN, IDC_COPY, IDC_SAVE, IDC_CLOSE};
    int i;
    for (i = 0; i < (int)(sizeof labelled / sizeof labelled[0]); ++i) PrintFits(labelled[i], 4);
    PrintFits(IDC_NAME_LABEL, 0);
  }
  Select(process, remote, ports, atoi(argv[2]));
  AfterWindowsThread();
  PrintText("detail", GetDlgItem(window, IDC_DETAIL));
  PrintText("warning", GetDlgItem(window, IDC_WARNING));

  SendMessageA(GetDlgItem(window, IDC_NAME), WM_SETTEXT, 0, (LPARAM) "*ACME56K");
  SendMessageA(GetDlgItem(window, IDC_FIND), BM_CLICK, 0, 0);
  PrintText("answer", GetDlgItem(window, IDC_ANSWER));

  SendMessageA(GetDlgItem(window, IDC_COPY), BM_CLICK, 0, 0);
  if (OpenClipboard(NULL)) {
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* clip = data ? (const char*)GlobalLock(data) : NULL;
    FILE* out = fopen(argv[1], "wb");
    if (out != NULL && clip != NULL) fputs(clip, out);
    if (out != NULL) fclose(out);
    if (clip != NULL) GlobalUnlock(data);
    CloseClipboard();
  }
  printf("ready\n");
  fflush(stdout);
  Sleep((DWORD)atol(argv[3]));
  /* Esc, as a user presses it: the window's message loop sees it. */
  PostMessageA(ports, WM_KEYDOWN, VK_ESCAPE, 0);
  for (tries = 0; tries < 100 && IsWindow(window); ++tries) Sleep(100);
  printf("closed %d\n", !IsWindow(window));
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return 0;
}
