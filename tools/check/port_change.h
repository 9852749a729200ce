// What WM_DEVICECHANGE says about a port that came or went, read from the
// record Windows hands the window with no more trust than its stated size
// allows: apart from the window, so that the host tests can give it any
// record.
#pragma once

#include <string>

struct PortChange {
  bool arrived = false;  // else removed
  std::wstring port;     // "COM7"
};

// The event (wParam) and the record (lParam) of a WM_DEVICECHANGE: true,
// with *change filled, for the arrival or removal of a port
// (DBT_DEVTYP_PORT) whose name lies whole, with its terminating zero,
// within the record's dbch_size. Any other event or record is false.
bool ReadPortChange(unsigned long event, const void* record, PortChange* change);
