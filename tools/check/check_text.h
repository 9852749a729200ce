// Every word the Tavrin Port Check window says of its own, in one place, so
// that a translation can follow. The words about ports come from the probe
// engine (tools/report/), as tavrin-probe prints them.
#pragma once

namespace check_text {

// Keeps fixed wide-character texts for the title, labels, status lines and usage. An & marks the
// letter that works with Alt in a control's label. Texts with a % are printf formats: the
// arguments must match them in order and type, and a translation has to keep both.
inline constexpr const wchar_t* kTitle = L"Tavrin Port Check";
// Followed by the version.
inline constexpr const wchar_t* kHeader =
    L"Checks COM1 to COM9 exactly as Tavrin.dll does and shows why a device is or is not "
    L"found. Version ";
inline constexpr const wchar_t* kColumnPort = L"Port";
inline constexpr const wchar_t* kColumnStatus = L"Status";
inline constexpr const wchar_t* kColumnDevice = L"Device";
inline constexpr const wchar_t* kProbing = L"probing\u2026";
inline constexpr const wchar_t* kWaiting = L"waiting";
inline constexpr const wchar_t* kNameLabel = L"Device &name:";
inline constexpr const wchar_t* kFind = L"&Find";
inline constexpr const wchar_t* kProbeAgain = L"&Probe again";
inline constexpr const wchar_t* kCopyReport = L"&Copy report";
inline constexpr const wchar_t* kSaveReport = L"&Save report\u2026";
// The mnemonic is L, since C belongs to Copy report; each letter is used once among these labels.
inline constexpr const wchar_t* kClose = L"C&lose";
inline constexpr const wchar_t* kSelectPort = L"Select a port to see what the probe did there.";
inline constexpr const wchar_t* kFindWhenDone = L"The lookup can be tried once the probe is done.";
// "Probing COM4 (4 of 9), 6 s"
inline constexpr const wchar_t* kProbingStatus = L"Probing COM%d (%d of %d), %u s";
inline constexpr const wchar_t* kStopping = L"Stopping after COM%d\u2026";
inline constexpr const wchar_t* kDoneFound = L"Done in %u s: a device was found.";
inline constexpr const wchar_t* kDoneNotFound = L"Done in %u s: no device was found.";
inline constexpr const wchar_t* kCopied = L"The report is on the clipboard.";
inline constexpr const wchar_t* kCopyFailed = L"The report could not be put on the clipboard.";
inline constexpr const wchar_t* kSaved = L"The report was saved to %ls.";
inline constexpr const wchar_t* kSaveFailed = L"The report could not be saved to %ls.";
// Pairs of label and pattern, each ended by a zero. The last \0 and the literal's own terminator
// make the double zero that ends the list, so code that stops at the first zero sees only the
// first label.
inline constexpr const wchar_t* kSaveFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
inline constexpr const wchar_t* kSaveDefaultName = L"tavrin-report.txt";
// --exit stands inside --save's brackets: it goes only with a file.
inline constexpr const wchar_t* kUsage =
    L"tavrin-check [--port N] [--save FILE [--exit]]\n\n"
    L"--port N\tprobe only COMN (1 to 9)\n"
    L"--save FILE\twrite the text report to FILE when the probe is done\n"
    L"--exit\t\tthen close; the exit status is 0 if a device was found, 1 if not";

}  // namespace check_text
