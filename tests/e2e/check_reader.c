/*
 * check_reader: reads the Tavrin Port Check window of another process in
 * the same Wine prefix, as a test or support tool would, and prints what it
 * shows as "key value" lines.
 *
 *   check_reader OUT_CLIPBOARD SELECT_ROW HOLD_MS
 *
 * Waits for the window and for its probe to end, lists its controls, reads
 * each list-view row (through memory in the window's process: the list
 * view's messages carry pointers, which are not marshalled between
 * processes), selects row SELECT_ROW (0 is COM1) and reads the port's text,
 * looks up "*ACME56K" with the name box and "Find", presses "Copy report"
 * and writes the clipboard's text to OUT_CLIPBOARD, prints "ready", waits
 * HOLD_MS (for a screenshot), then presses Esc.
 *
 *   check_reader --close-during TEXT
 *
 * Waits until the status line starts with TEXT, closes the window as its
 * close box would, prints the status line then and whether the window went.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
/* After windows.h, which it needs. */
#include <commctrl.h>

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

static int CloseDuring(const char* wanted) {
  HWND status = NULL;
  char text[512];
  int tries;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 1;
  }
  for (tries = 0; tries < 600; ++tries) {
    status = GetDlgItem(window, IDC_STATUS);
    text[0] = '\0';
    if (status != NULL) SendMessageA(status, WM_GETTEXT, sizeof text, (LPARAM)text);
    if (strncmp(text, wanted, strlen(wanted)) == 0) break;
    Sleep(50);
  }
  PostMessageA(window, WM_CLOSE, 0, 0);
  Sleep(300);
  PrintText("status", status);
  fflush(stdout);
  for (tries = 0; tries < 300 && IsWindow(window); ++tries) Sleep(100);
  printf("closed %d\n", !IsWindow(window));
  return 0;
}

int main(int argc, char** argv) {
  HWND ports, status;
  DWORD process_id = 0;
  HANDLE process;
  char* remote;
  char text[512];
  int row, tries;
  if (argc == 3 && strcmp(argv[1], "--close-during") == 0) return CloseDuring(argv[2]);
  if (argc < 4) return 2;
  window = WaitForWindow();
  if (window == NULL) {
    printf("no_window\n");
    return 1;
  }
  /* The window is found by its title as soon as it exists, which can be
     before its controls do. The probe has ended, in any language, when
     the progress bar is full and Probe again is enabled again. */
  for (tries = 0; tries < 1200; ++tries) {
    HWND progress = GetDlgItem(window, IDC_PROGRESS);
    ports = GetDlgItem(window, IDC_PORTS);
    status = GetDlgItem(window, IDC_STATUS);
    if (ports != NULL && progress != NULL && IsWindowEnabled(GetDlgItem(window, IDC_AGAIN))) {
      const LRESULT full = SendMessageA(progress, PBM_GETRANGE, FALSE, 0);
      if (full > 0 && SendMessageA(progress, PBM_GETPOS, 0, 0) == full) break;
    }
    Sleep(100);
  }
  (void)text;
  PrintText("status", status);
  EnumChildWindows(window, PrintControl, 0);

  GetWindowThreadProcessId(window, &process_id);
  process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
  remote = process ? (char*)VirtualAllocEx(process, NULL, 4096, MEM_COMMIT, PAGE_READWRITE) : NULL;
  if (remote == NULL) {
    printf("no_remote_memory %lu\n", GetLastError());
    return 1;
  }
  printf("rows %d\n", (int)SendMessageA(ports, LVM_GETITEMCOUNT, 0, 0));
  for (row = 0; row < (int)SendMessageA(ports, LVM_GETITEMCOUNT, 0, 0); ++row) {
    char port[64], state[64], device[512];
    ReadCell(process, remote, ports, row, 0, port, sizeof port);
    ReadCell(process, remote, ports, row, 1, state, sizeof state);
    ReadCell(process, remote, ports, row, 2, device, sizeof device);
    printf("row %s|%s|%s\n", port, state, device);
  }
  Select(process, remote, ports, atoi(argv[2]));
  Sleep(200);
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
