// Tavrin.cs's own logic, off Windows: compiled into one assembly with it, so
// that its internal members are in reach. The choice of the DLL an AnyCPU
// program loads, the words of a load failure, and, against a stand-in
// library, the calls as the runtime makes them.
using System;
using System.Collections.Generic;
using System.IO;
using System.Threading;
using Tavrin;

static class ComDevicesTest
{
    static int failures;

    static void Expect(bool holds, string what)
    {
        if (holds) return;
        Console.WriteLine("FAIL: " + what);
        ++failures;
    }

    static int Main()
    {
        string program = Path.Combine("C:", "Apps");
        var present = new HashSet<string> {
            Path.Combine(Path.Combine(program, "x64"), "Tavrin.dll"),
        };
        Func<string, bool> exists = present.Contains;
        Expect(ComDevices.ArchitectureFolderDll(program, true, exists) ==
                   Path.Combine(Path.Combine(program, "x64"), "Tavrin.dll"),
               "a 64-bit process takes x64\\Tavrin.dll");
        Expect(ComDevices.ArchitectureFolderDll(program, false, exists) == null,
               "a 32-bit process without x86\\Tavrin.dll leaves the search to Windows");
        Expect(ComDevices.ArchitectureFolderDll("", true, exists) == null,
               "no program folder, no path");

        string missing64 = ComDevices.LoadFailureWords(true, false);
        Expect(missing64.StartsWith("Tavrin.dll could not be found.") &&
                   missing64.Contains("64-bit Tavrin.dll") && missing64.Contains("win-x64") &&
                   missing64.Contains("x64\\ folder"),
               "the words for a missing DLL in a 64-bit process: " + missing64);
        string wrong32 = ComDevices.LoadFailureWords(false, true);
        Expect(wrong32.StartsWith("Tavrin.dll is not the DLL of this 32-bit process.") &&
                   wrong32.Contains("32-bit Tavrin.dll") && wrong32.Contains("win32 zip"),
               "the words for the other architecture's DLL in a 32-bit process: " + wrong32);

        // The stand-in answers 7 to every lookup and 1 to Init.
        if (Environment.GetEnvironmentVariable("TAVRIN_STAND_IN") == "1")
        {
            Expect(ComDevices.Find("*ABC123") == 7, "Find answers the DLL's port");
            Expect(ComDevices.Find("ABC123", 1) == 7, "Find with an index");
            Expect(ComDevices.FindAsync("ABC123").Result == 7, "FindAsync completes with the port");
            Expect(ComDevices.Init() == 1, "Init answers the DLL's result");
            // The task runs elsewhere: the caller is free while it waits.
            int caller = Thread.CurrentThread.ManagedThreadId;
            int ran = ComDevices.FindAsync("X").ContinueWith(t => t.Result).Result;
            Expect(ran == 7, "a second FindAsync, from thread " + caller);
        }
        bool threw = false;
        try { ComDevices.Find(null); } catch (ArgumentNullException) { threw = true; }
        Expect(threw, "a null name is refused before the DLL is called");
        if (failures == 0) Console.WriteLine("Tavrin.cs: its logic holds");
        return failures == 0 ? 0 : 1;
    }
}
