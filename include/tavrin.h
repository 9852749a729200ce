/*
 * Tavrin: on which serial port (COM1 to COM9) is a modem-type device?
 *
 * Loading Tavrin.dll starts a scan of COM1 to COM9 on a thread of the
 * library's own. The scan opens each free port, asks the device for its
 * identification ("ATI92") and keeps the answer; every port is closed again
 * with its settings as found. A scan takes at least 13.5 seconds.
 *
 * Link with libTavrin.dll.a (mingw-w64) or Tavrin.lib (MSVC), or load the
 * DLL yourself: FindComDevice is ordinal 3, Init ordinal 4. Both functions
 * are __stdcall with undecorated names.
 *
 * Do not call either function from your own DllMain: both may wait for the
 * scan thread, which cannot end while the loader lock is held.
 */
#ifndef TAVRIN_H
#define TAVRIN_H

#ifdef _WIN32
#include <windows.h>
#elif !defined(WINAPI)
#error "tavrin.h is for Windows programs"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Returns the number (1 to 9) of the port of the index-th device (0 for the
 * first) whose identification contains name, or 0 when there is none.
 *
 * name may be the identity text itself ("ABC123"), have one leading
 * asterisk ("*ABC123") or a prefix ended by a backslash ("ROOT\ABC123"): the
 * text after the first backslash, else after one leading asterisk, is what
 * is searched, case-sensitively. Names of more than 199 characters, empty
 * names and a null pointer give 0.
 *
 * The first call blocks until the scan started at load has finished (about
 * 14 s or more after loading); later calls return at once, except that a
 * call made while an Init() scan of this process runs waits for that scan.
 * A process that loads the library while another process has it loaded
 * gets no scan of its own and is answered 0 until it calls Init(), which
 * scans only if no process has called it before.
 */
int WINAPI FindComDevice(const char* name, int index);

/*
 * Runs a scan in the calling thread (at least 13.5 s), once: returns 0 when
 * it has scanned, 1 at once, without doing anything, when any process or
 * thread called it before. If the load-time scan of this process is still
 * running, waits for it to end first.
 */
int WINAPI Init(void);

#ifdef __cplusplus
}
#endif

#endif /* TAVRIN_H */
