// Tavrin.dll for C# and any .NET language: on which COM port a modem-type
// device is attached. Add this file to your project (the NuGet package
// Tavrin compiles it in for you) and ship the Tavrin.dll of your process's
// architecture beside your program: the win32 DLL for x86, the win64 DLL
// for x64. An AnyCPU program gets both, in x86\ and x64\ beside it, from
// the package's build step, and this class loads the one the process needs
// before its first call.
//
// C# 7.3, for any target framework from .NET Framework 4.5 on.
using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading.Tasks;

namespace Tavrin
{
    /// <summary>
    /// Looks up the COM port of a modem-type device in the list that
    /// Tavrin.dll makes when it is loaded: it probes COM1 to COM9 with a
    /// short AT dialogue and keeps what each device answered to ATI92.
    /// </summary>
    /// <remarks>
    /// Every member may be called from any thread, also several at once.
    /// The first lookup waits for the scan that loading the DLL started, at
    /// least 13.5 s: call <see cref="FindAsync"/> from a user-interface
    /// thread. Names are passed to the DLL as 8-bit ANSI text, in the
    /// system's ANSI code page (CharSet.Ansi, UnmanagedType.LPStr): a
    /// device's identity is plain ASCII. A Tavrin.dll that is missing, or
    /// of the other architecture, throws <see cref="DllNotFoundException"/>
    /// or <see cref="BadImageFormatException"/> at the first call, with a
    /// message that names the DLL this process needs.
    /// </remarks>
    public static class ComDevices
    {
        private const string DllName = "Tavrin.dll";

        static ComDevices()
        {
            // An AnyCPU program has both DLLs, one folder each: loading the
            // right one first makes every DllImport below bind to it, as
            // Windows gives a DLL already loaded to the next load of its name.
            string path = ArchitectureFolderDll(AppDomain.CurrentDomain.BaseDirectory,
                                                Environment.Is64BitProcess, File.Exists);
            if (path != null) NativeMethods.LoadLibraryW(path);
        }

        /// <summary>
        /// The port number (1 to 9) of the device whose identity contains
        /// <paramref name="name"/>, or 0 when no device does.
        /// </summary>
        /// <param name="name">A piece of the device's identity, such as
        /// "ACME56K"; a prefix up to a backslash, or one leading asterisk, is
        /// dropped ("ROOT\ACME56K", "*ACME56K"). Case-sensitive.</param>
        /// <param name="index">Which occurrence of the name in the list's
        /// text counts: 0 the first. It counts occurrences, not devices.</param>
        /// <returns>The port number, 1 for COM1 to 9 for COM9, or 0.</returns>
        /// <remarks>Blocks until the load-time scan has ended.</remarks>
        public static int Find(string name, int index = 0)
        {
            if (name == null) throw new ArgumentNullException("name");
            return Call(() => NativeMethods.FindComDevice(name, index));
        }

        /// <summary>
        /// <see cref="Find"/> on a thread-pool thread: the task completes
        /// with the port number, or 0, once the scan has ended, and the
        /// calling thread is never blocked by the wait.
        /// </summary>
        public static Task<int> FindAsync(string name, int index = 0)
        {
            if (name == null) throw new ArgumentNullException("name");
            return Task.Run(() => Find(name, index));
        }

        /// <summary>
        /// Runs a scan of COM1 to COM9 in the calling thread (at least
        /// 13.5 s): 0 when it scanned, 1 when any process had called Init of
        /// the same Tavrin.dll file before (it then does nothing).
        /// </summary>
        public static int Init()
        {
            return Call(NativeMethods.Init);
        }

        /// <summary>The DLL's FindComDevice itself, as tavrin.h declares it.</summary>
        public static int FindComDevice(string name, int index)
        {
            return Call(() => NativeMethods.FindComDevice(name, index));
        }

        /// <summary>
        /// The DLL in the architecture's folder beside the program (x86\ or
        /// x64\), when it is there; else null, and Windows looks for
        /// Tavrin.dll beside the program as usual.
        /// </summary>
        internal static string ArchitectureFolderDll(string programFolder, bool is64BitProcess,
                                                     Func<string, bool> exists)
        {
            if (string.IsNullOrEmpty(programFolder)) return null;
            string path = Path.Combine(Path.Combine(programFolder, is64BitProcess ? "x64" : "x86"),
                                       DllName);
            return exists(path) ? path : null;
        }

        /// <summary>What a failed load of Tavrin.dll means, and what to do.</summary>
        internal static string LoadFailureWords(bool is64BitProcess, bool wrongArchitecture)
        {
            string bits = is64BitProcess ? "64-bit" : "32-bit";
            string zip = is64BitProcess ? "win64" : "win32";
            string runtime = is64BitProcess ? "win-x64" : "win-x86";
            return (wrongArchitecture
                        ? "Tavrin.dll is not the DLL of this " + bits + " process. "
                        : "Tavrin.dll could not be found. ") +
                   "This process needs the " + bits + " Tavrin.dll (the " + zip +
                   " zip, or the package's runtimes\\" + runtime + "\\native) beside the " +
                   "program, or in its " + (is64BitProcess ? "x64" : "x86") + "\\ folder.";
        }

        private static int Call(Func<int> call)
        {
            try
            {
                return call();
            }
            catch (DllNotFoundException e)
            {
                throw new DllNotFoundException(LoadFailureWords(Environment.Is64BitProcess, false),
                                               e);
            }
            catch (BadImageFormatException e)
            {
                throw new BadImageFormatException(
                    LoadFailureWords(Environment.Is64BitProcess, true), e);
            }
        }

        private static class NativeMethods
        {
            // stdcall on x86; x64 has one calling convention, which the
            // runtime uses there whatever this says.
            [DllImport(DllName, EntryPoint = "FindComDevice", CallingConvention = CallingConvention.StdCall,
                       CharSet = CharSet.Ansi, ExactSpelling = true)]
            internal static extern int FindComDevice([MarshalAs(UnmanagedType.LPStr)] string name,
                                                     int index);

            [DllImport(DllName, EntryPoint = "Init", CallingConvention = CallingConvention.StdCall,
                       ExactSpelling = true)]
            internal static extern int Init();

            [DllImport("kernel32.dll", CharSet = CharSet.Unicode, ExactSpelling = true)]
            internal static extern IntPtr LoadLibraryW(string path);
        }
    }
}
