#!/usr/bin/env python3
"""Writes the NuGet package, so that it depends only on the bytes of what
goes into it.

    make_nupkg.py OUT_FOLDER VERSION X86_DLL X64_DLL SOURCE_DIR EPOCH

Tavrin.VERSION.nupkg holds both DLLs by runtime identifier, the managed API
as source (contentFiles for PackageReference, content for packages.config),
the build targets that copy the DLLs for .NET Framework projects, a README
and the nuspec. A .nupkg is a zip in the Open Packaging Conventions: the
nuspec, _rels/.rels that points to it, and [Content_Types].xml. It is
written here rather than by nuget pack, whose Debian version refuses a
licence expression and stamps random relationship ids and today's time:
entries in a fixed order, every time stamp EPOCH, fixed permissions.
"""
import os
import sys
import time
import zipfile
from xml.sax.saxutils import escape

EARLIEST_DOS_TIME = 315532800
DESCRIPTION = (
    "Tells your program on which serial port (COM1 to COM9) a modem-type device is "
    "attached: Tavrin.dll probes the ports with a short AT dialogue when it is loaded, "
    "and ComDevices.Find answers the port of a device by a piece of its identity. "
    "Carries the 32-bit and the 64-bit DLL and compiles its C# API into your project."
)
TAGS = "serial com-port modem at-commands native windows"


def nuspec(version):
    return """<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>Tavrin</id>
    <version>%s</version>
    <title>Tavrin</title>
    <authors>the Tavrin authors</authors>
    <license type="expression">MIT</license>
    <licenseUrl>https://licenses.nuget.org/MIT</licenseUrl>
    <readme>README.md</readme>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <description>%s</description>
    <summary>On which COM port a modem-type device is attached.</summary>
    <tags>%s</tags>
    <dependencies>
      <!-- The frameworks the API compiles for: .NET Framework 4.5 and
           later (Task.Run), and everything of .NET Standard 2.0. -->
      <group targetFramework="net45" />
      <group targetFramework="netstandard2.0" />
    </dependencies>
    <contentFiles>
      <files include="cs/any/Tavrin.cs" buildAction="Compile" copyToOutput="false" />
    </contentFiles>
  </metadata>
</package>
""" % (escape(version), escape(DESCRIPTION), escape(TAGS))


CONTENT_TYPES = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="cs" ContentType="application/octet" />
  <Default Extension="targets" ContentType="application/octet" />
  <Default Extension="md" ContentType="application/octet" />
</Types>
"""

# One relationship, with an id of its own rather than nuget pack's random one.
RELS = """<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Tavrin.nuspec" Id="Rtavrin" />
</Relationships>
"""


def main():
    if len(sys.argv) != 7:
        sys.exit("usage: make_nupkg.py OUT_FOLDER VERSION X86_DLL X64_DLL SOURCE_DIR EPOCH")
    out, version, x86_dll, x64_dll, source, epoch = sys.argv[1:]
    stamp = time.gmtime(max(int(epoch), EARLIEST_DOS_TIME))[:6]

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    api = read(source + "/bindings/Tavrin.cs")
    entries = [
        ("_rels/.rels", RELS.encode()),
        ("Tavrin.nuspec", nuspec(version).encode()),
        ("README.md", read(source + "/bindings/nuget/README.md")),
        ("build/Tavrin.targets", read(source + "/bindings/nuget/Tavrin.targets")),
        # The same for a project that has Tavrin through another package.
        ("buildTransitive/Tavrin.targets", read(source + "/bindings/nuget/Tavrin.targets")),
        ("content/Tavrin.cs", api),
        ("contentFiles/cs/any/Tavrin.cs", api),
        ("runtimes/win-x64/native/Tavrin.dll", read(x64_dll)),
        ("runtimes/win-x86/native/Tavrin.dll", read(x86_dll)),
        ("[Content_Types].xml", CONTENT_TYPES.encode()),
    ]
    path = "%s/Tavrin.%s.nupkg" % (out, version)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w") as package:
        for name, data in entries:
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, data, compresslevel=9)
    os.replace(partial, path)
    print(path)


if __name__ == "__main__":
    main()
