#!/usr/bin/env bash
# The NuGet package as its users get it: its layout and nuspec as
# PackageReference reads them (runtime identifiers, contentFiles compiled
# in), installed by nuget install from a local folder, then built with
# xbuild into a .NET Framework project of the packages.config kind for x86,
# x64 and AnyCPU, whose output gets the DLL of the right machine type (both,
# in x86\ and x64\, for AnyCPU).
# Usage: check_nupkg.sh DIST_DIR WORK_DIR X86_DLL X64_DLL SOURCE_DIR
#   with the DLLs the package must carry byte for byte.
set -uo pipefail
dist=$1
work=$2
x86_dll=$3
x64_dll=$4
source=$5
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "${BASH_SOURCE[0]}")/../check_fail.sh"
mapfile -t found < <(cd "$dist" && ls Tavrin.*.nupkg)
[ "${#found[@]}" = 1 ] || { echo "FAIL: expected one Tavrin.<version>.nupkg in $dist: [${found[*]}]"; exit 1; }
package=$dist/${found[0]}
version=${found[0]#Tavrin.}
version=${version%.nupkg}

python3 - "$package" "$version" "$x86_dll" "$x64_dll" "$source" <<'PY' || fail "the package's layout or nuspec"
import struct, sys, zipfile
import xml.etree.ElementTree as ET
path, version, x86_dll, x64_dll, source = sys.argv[1:]
package = zipfile.ZipFile(path)
names = [info.filename for info in package.infolist()]
expected = ["[Content_Types].xml", "README.md", "Tavrin.nuspec", "_rels/.rels",
            "build/Tavrin.targets", "buildTransitive/Tavrin.targets", "content/Tavrin.cs", "contentFiles/cs/any/Tavrin.cs",
            "runtimes/win-x64/native/Tavrin.dll", "runtimes/win-x86/native/Tavrin.dll"]
assert sorted(names) == sorted(expected), names
# No managed assembly: nothing in lib/ or ref/ that could take Tavrin.dll's name.
assert not any(n.startswith(("lib/", "ref/")) for n in names)
# The binding's own reader of a PE header.
sys.path.insert(0, source + "/bindings")
from tavrin import _pe_machine as machine
for rid, dll, kind in (("win-x86", x86_dll, 0x014C), ("win-x64", x64_dll, 0x8664)):
    data = package.read("runtimes/%s/native/Tavrin.dll" % rid)
    assert machine(data) == kind, "%s holds machine %#x" % (rid, machine(data))
    assert data == open(dll, "rb").read(), "%s is not the zip's DLL" % rid
# A project with Tavrin on another package's dependency imports
# buildTransitive/: the same copy step as build/.
assert package.read("buildTransitive/Tavrin.targets") == package.read("build/Tavrin.targets")
api = open(source + "/bindings/Tavrin.cs", "rb").read()
assert package.read("content/Tavrin.cs") == api and package.read("contentFiles/cs/any/Tavrin.cs") == api
ns = {"n": "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"}
metadata = ET.fromstring(package.read("Tavrin.nuspec")).find("n:metadata", ns)
text = lambda tag: (metadata.findtext("n:" + tag, namespaces=ns) or "").strip()
assert text("id") == "Tavrin" and text("version") == version, (text("id"), text("version"))
licence = metadata.find("n:license", ns)
assert licence is not None and licence.get("type") == "expression" and licence.text == "MIT"
assert text("readme") == "README.md" and text("description") and "serial" in text("tags")
groups = [g.get("targetFramework") for g in metadata.findall("n:dependencies/n:group", ns)]
assert groups == ["net45", "netstandard2.0"], groups
files = metadata.findall("n:contentFiles/n:files", ns)
assert [(f.get("include"), f.get("buildAction")) for f in files] == [("cs/any/Tavrin.cs", "Compile")]
# The OPC parts: the relationship to the nuspec, a content type per extension.
rels = ET.fromstring(package.read("_rels/.rels"))
assert [r.get("Target") for r in rels] == ["/Tavrin.nuspec"]
types = {d.get("Extension") for d in ET.fromstring(package.read("[Content_Types].xml"))}
assert {n.rsplit(".", 1)[-1] for n in names if "." in n} - {"xml"} <= types, types
PY

app=$work/app
mkdir -p "$app"
cp "$source/tests/packages/framework_app/Program.cs" "$app/"
sed "s/@VERSION@/$version/g" "$source/tests/packages/framework_app/FindModem.csproj.in" >"$app/FindModem.csproj"
sed "s/@VERSION@/$version/g" "$source/tests/packages/framework_app/packages.config.in" >"$app/packages.config"
(cd "$app" && nuget install packages.config -Source "$dist" -OutputDirectory packages -NonInteractive) \
  >"$work/install.log" 2>&1 || fail "nuget install: $(tail -n 3 "$work/install.log")"
# What NuGet does to a packages.config project: the content goes into it.
cp "$app/packages/Tavrin.$version/content/Tavrin.cs" "$app/" 2>/dev/null ||
  fail "nuget install left no content/Tavrin.cs"
machine_of() {
  python3 -c 'import sys
sys.path.insert(0, sys.argv[2] + "/bindings")
from tavrin import _pe_machine
print("%#x" % (_pe_machine(open(sys.argv[1], "rb").read(4096)) or 0))' "$1" "$source"
}
for case in x86:Tavrin.dll:0x14c x64:Tavrin.dll:0x8664 AnyCPU:x86/Tavrin.dll:0x14c AnyCPU:x64/Tavrin.dll:0x8664; do
  IFS=: read -r platform file machine <<<"$case"
  out=$app/bin/$platform/Release
  if [ ! -f "$out/FindModem.exe" ]; then
    (cd "$app" && xbuild /nologo /verbosity:quiet /p:Platform="$platform" FindModem.csproj) \
      >"$work/xbuild-$platform.log" 2>&1 || fail "xbuild for $platform: $(tail -n 5 "$work/xbuild-$platform.log")"
  fi
  [ -f "$out/$file" ] || { fail "the $platform build has no $file: $(cd "$out" 2>/dev/null && find . -type f | tr '\n' ' ')"; continue; }
  [ "$(machine_of "$out/$file")" = "$machine" ] ||
    fail "the $platform build's $file is of machine $(machine_of "$out/$file"), expected $machine"
done
[ ! -f "$app/bin/AnyCPU/Release/Tavrin.dll" ] || fail "the AnyCPU build has a Tavrin.dll beside the program"
[ ! -d "$app/bin/x86/Release/x64" ] || fail "the x86 build has an x64 folder"
monodis "$app/bin/x86/Release/FindModem.exe" >"$work/FindModem.il" 2>/dev/null
grep -q 'class Tavrin.ComDevices' "$work/FindModem.il" ||
  fail "the program did not get Tavrin.ComDevices compiled in"

[ "$failures" = 0 ] || exit 1
echo "the NuGet package installs, and each platform's build gets its Tavrin.dll"
