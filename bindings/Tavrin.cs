// Tavrin.dll for C# and any .NET language: the two functions and a helper.
// Add this file to your project and put the Tavrin.dll of your process's
// architecture next to your program: set the platform target to x86 (the
// win32 DLL) or x64 (the win64 DLL); an AnyCPU program on 64-bit Windows
// runs as 64-bit.
using System.Runtime.InteropServices;

public static class Tavrin
{
    // The port (1 to 9) after the index-th occurrence of name in the device
    // list, or 0. The first call waits for the scan that loading the DLL
    // started, at least 13.5 s: call it off the user-interface thread.
    [DllImport("Tavrin.dll", EntryPoint = "FindComDevice", CallingConvention = CallingConvention.StdCall,
               CharSet = CharSet.Ansi, ExactSpelling = true)]
    public static extern int FindComDevice([MarshalAs(UnmanagedType.LPStr)] string name, int index);

    // Runs a scan in the calling thread (at least 13.5 s): 0 when it scanned,
    // 1 when any process had called Init of the same DLL file before.
    [DllImport("Tavrin.dll", EntryPoint = "Init", CallingConvention = CallingConvention.StdCall,
               ExactSpelling = true)]
    public static extern int Init();

    // The COM port number of the first device whose identity contains
    // identity, or 0. Blocks like FindComDevice.
    public static int FindPort(string identity)
    {
        return FindComDevice(identity, 0);
    }
}
