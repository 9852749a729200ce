// The program of a user of the package: the first lookup, off the calling
// thread.
using System;
using Tavrin;

static class Program
{
    static int Main(string[] arguments)
    {
        int port = ComDevices.FindAsync(arguments.Length > 0 ? arguments[0] : "*ACME56K").Result;
        Console.WriteLine(port == 0 ? "not found" : "COM" + port);
        return port == 0 ? 1 : 0;
    }
}
