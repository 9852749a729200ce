// Port Check's list of ports: a row for each of COM1 to COM9 with its status
// disc, label and what the device said, and columns sized to their words.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>

#include "tools/report/port_report.h"

enum StatusIcon {
  kIconAbsent,
  kIconBusy,
  kIconRefused,
  kIconFailed,
  kIconFound,
  kIconProbing,
  kIconNotKept,
  kIconWaiting,
};

// A disc for each StatusIcon, drawn at the size this DPI wants, each of its
// own colour and with a shape of its own, so that colour is never all that
// tells two apart: a check for found, a cross for a failed dialogue, an
// exclamation mark for a port that is not usable or a device not kept, two
// bars for a port in use, a dot for the port being probed, an empty ring
// for no port, and a small dot alone for a port still waiting.
HIMAGELIST MakeStatusIcons(int dpi);
int IconOf(const report::PortReport& port);

// The columns and the nine rows, once.
void SetUpPortList(HWND list, int dpi);
void SetPortRow(HWND list, int port, const std::wstring& status, const std::wstring& device,
                int icon);
// The Port and Status columns fit their widest text (the Status column any
// label it can show, in the window's language and font); the Device column
// takes the rest.
void SizePortColumns(HWND list, int dpi);
