#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The layers of the machine and who may include whom.

    include_layers.py [--root DIR] [--check]

Prints the figures of the include graph: files per folder, includes that
break the layer rules (each named), circles in the graph of the machine's
folders and of files, and the functions the program sees. With --check it
exits 1 when an include breaks a rule: the build's tests run it so.

The rules, from the bottom (HACKING.md, "The layers"):
  common/       nothing but itself
  machine/host  itself
  machine/*.h   itself (the program's datasheet headers)
  machine/pc    the root headers, pc/, host/
  peers/, instruments/
                host/, their own folder, and of pc/ the seam headers only
  machine/core  anything of the machine; nothing includes it but the entry
                point, tests, benchmarks and tools
  the program   its own folders and the root headers

The operating system's headers (every <NAME.h> but those of the libraries
the build links, below) are included only in machine/host/ and in common/'s
OS files (NAME_linux.cpp, NAME_windows.cpp), each OS's version of a file:
neither the program's folders nor the companion command's album/ see them.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

PROGRAM_FOLDERS = ["app", "link", "store", "export", "screen", "mouse"]
MACHINE_ROLES = ["host", "pc", "peers", "instruments", "core"]
# What a thing on the cable, a scripted user or a meter sees of the PC.
PC_SEAMS = {
    "machine/pc/cable.h",
    "machine/pc/hands.h",
    "machine/pc/machine_time.h",
    "machine/pc/scanout.h",
}
# Root headers that peers and instruments may include besides: a file the
# user named is written as the program writes one, so that its failures
# count where they happen.
ROOT_FOR_DEVICES = {"machine/files.h"}
# Known exceptions, each with its reason.
EXCEPTIONS: set = set()
# Files outside the layers that may see the whole machine: they compose it.
COMPOSERS = ["app/main.cpp", "tests/", "bench/", "tools/"]
# Folders whose includes are not checked here: the companion command has its
# own rules (it links the shared library, not the machine; album_seams.sh
# checks them). Its operating system's headers are checked as the program's.
UNCHECKED = ["album/"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)
# Headers with ".h" that are not the operating system's: the libraries the
# build links, the C library's getopt, the compiler's intrinsics.
LIBRARY_HEADERS = {"png.h", "gif_lib.h", "SDL.h", "getopt.h", "immintrin.h"}
# A function declared at file scope: a return type, a name, a parameter list
# and a semicolon (no body).
DECLARATION = re.compile(r"^(?!\s)(?!using|constexpr|struct|class|enum|#|//|extern\s+const)"
                         r"[^;{}()=]*?\b(\w+)\s*\([^;{}]*\)[^;{}]*;", re.M)


def folder_of(path):
    """The layer a file belongs to, or None when it is outside the layers."""
    parts = path.split("/")
    if parts[0] == "common":
        return "common"
    if parts[0] == "machine":
        return "machine/" + parts[1] if len(parts) > 2 else "machine/root"
    if parts[0] in PROGRAM_FOLDERS:
        return "program:" + parts[0]
    return None


def allowed(source, target):
    """Whether `source` may include `target` (both relative to the root)."""
    to = folder_of(target)
    if to is None:
        return True
    if any(source.startswith(prefix) or source == prefix for prefix in COMPOSERS):
        return True
    if (source, target) in EXCEPTIONS:
        return True
    fro = folder_of(source)
    if fro is None or any(source.startswith(prefix) for prefix in UNCHECKED):
        return True
    if to == "common":
        return True
    if fro == "common":
        return False
    if to == "machine/core":
        return fro == "machine/core"
    if fro == "machine/core":
        return to.startswith("machine/")
    if fro == "machine/host":
        return to == "machine/host"
    if fro == "machine/root":
        return to == "machine/root"
    if fro == "machine/pc":
        return to in ("machine/root", "machine/pc", "machine/host")
    if fro in ("machine/peers", "machine/instruments"):
        return to in (fro, "machine/host") or target in PC_SEAMS | ROOT_FOR_DEVICES
    if fro.startswith("program:"):
        return to.startswith("program:") or to == "machine/root"
    return False


def os_header(header):
    """Whether a <header> is the operating system's."""
    return header.endswith(".h") and header not in LIBRARY_HEADERS


def may_see_os(source):
    """Whether `source` may include the operating system's headers."""
    if any(source.startswith(prefix) for prefix in COMPOSERS):
        return True
    if source.startswith("machine/host/"):
        return True
    return source.startswith("common/") and source.endswith(("_linux.cpp", "_windows.cpp"))


def sources(root):
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top == "build":
            continue
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for directory, subdirectories, files in os.walk(base):
            subdirectories.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def circles(edges):
    """Strongly connected components with more than one member (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for successor in edges.get(node, ()):
            if successor not in index:
                visit(successor)
                low[node] = min(low[node], low[successor])
            elif successor in on_stack:
                low[node] = min(low[node], index[successor])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def unit_of(path):
    """A header and its source files (each OS's version too) are one unit."""
    return re.sub(r"_(linux|windows)$", "", os.path.splitext(path)[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--check", action="store_true")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)

    files = list(sources(root))
    known = set(files)
    per_folder = defaultdict(int)
    broken = []
    folder_edges = defaultdict(set)
    unit_edges = defaultdict(set)
    for source in files:
        if source.startswith("machine/") or source.startswith("common/"):
            per_folder[os.path.dirname(source)] += 1
        with open(os.path.join(root, source), encoding="utf-8") as stream:
            text = stream.read()
        if not may_see_os(source):
            for header in SYSTEM_INCLUDE.findall(text):
                if os_header(header):
                    broken.append((source, "<" + header + ">"))
        for target in INCLUDE.findall(text):
            if target not in known:
                continue
            if not allowed(source, target):
                broken.append((source, target))
            fro, to = folder_of(source), folder_of(target)
            machine_side = ("machine/", "common")
            if fro and to and fro != to and fro.startswith(machine_side) and to.startswith(machine_side):
                folder_edges[fro].add(to)
            if unit_of(source) != unit_of(target):
                unit_edges[unit_of(source)].add(unit_of(target))

    seen = 0
    for header in files:
        if folder_of(header) == "machine/root":
            with open(os.path.join(root, header), encoding="utf-8") as stream:
                seen += len(DECLARATION.findall(stream.read()))

    print("files per folder:")
    for folder in sorted(per_folder):
        print(f"  {folder:24} {per_folder[folder]}")
    print(f"includes that break a layer rule (the OS's headers among them): {len(broken)}")
    for source, target in broken:
        print(f"  {source} -> {target}")
    folder_circles = circles(folder_edges)
    unit_circles = circles(unit_edges)
    print(f"circles among the machine's folders: {len(folder_circles)}")
    for circle in folder_circles:
        print("  " + " ".join(circle))
    print(f"circles among files (a header with its source): {len(unit_circles)}")
    for circle in unit_circles:
        print("  " + " ".join(circle))
    print(f"functions the program sees (declared in machine/*.h): {seen}")
    if arguments.check and broken:
        print("include_layers: the layer rules are broken (see above)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
