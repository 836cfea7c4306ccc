"""Checks the built Windows program: GUI subsystem, x86-64, its version record, its icon and
its application manifest (common controls 6, per-monitor DPI awareness, UTF-8 code page).

Usage: /usr/bin/python3 check_program.py tarnwell-orvane.exe
Runs under Debian's Python (python3-pefile)."""

import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_ICON_GROUP = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]


def resource_data(pe, kind):
    """The bytes of every resource of one kind."""
    found = []
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in resources.entries if resources else []:
        if entry.id != kind:
            continue
        for name in entry.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append(pe.get_data(data.OffsetToData, data.Size))
    return found


def strings_of(pe):
    values = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                for key, value in table.entries.items():
                    values[key.decode()] = value.decode()
    return values


def main(path):
    pe = pefile.PE(path)
    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: {got!r}, expected {wanted!r}")

    expect("machine", pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
    expect("subsystem", pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        failures.append("no version record")
    else:
        expect("file version", (fixed.FileVersionMS, fixed.FileVersionLS), (2 << 16 | 5, 2 << 16 | 0))
        expect("product version", (fixed.ProductVersionMS, fixed.ProductVersionLS), (2 << 16 | 5, 2 << 16 | 0))
    strings = strings_of(pe)
    for key, wanted in {"ProductName": "Orvane", "FileDescription": "Orvane", "CompanyName": "tarnwell"}.items():
        expect(key, strings.get(key), wanted)

    if not resource_data(pe, RT_ICON_GROUP):
        failures.append("no program icon")

    manifests = resource_data(pe, RT_MANIFEST)
    if len(manifests) != 1:
        failures.append(f"{len(manifests)} manifests, expected 1")
    else:
        root = ElementTree.fromstring(manifests[0])
        identities = [
            element.attrib
            for element in root.iter("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
            if element.attrib.get("name") == "Microsoft.Windows.Common-Controls"
        ]
        expect("common controls", [identity.get("version") for identity in identities], ["6.0.0.0"])
        own = [
            element.attrib.get("version")
            for element in root.iter("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
            if element.attrib.get("name") == "com.tarnwell.quickactions"
        ]
        expect("the program's assembly version", own, ["2.5.2.0"])
        settings = {element.tag.rsplit("}", 1)[-1]: (element.text or "").strip() for element in root.iter()}
        expect("DPI awareness", settings.get("dpiAwareness"), "PerMonitorV2")
        expect("active code page", settings.get("activeCodePage"), "UTF-8")

    for failure in failures:
        print(failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
