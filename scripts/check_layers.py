#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder on its own level
or above it: folders under src/ depend downward only, so no two folders
include each other and the road a run takes can be read from the bottom up.
"""
import pathlib
import re
import sys

# From the bottom up; folders on one line are one level and never include
# each other.
LAYERS = [
    ["base"],
    ["platform"],
    ["json"],
    ["http", "output"],
    ["config"],
    ["auth"],
    ["requests"],
    ["commands", "agent_query", "diagnostics", "sign_in"],
    ["cli"],
]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def main() -> int:
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src)
        own = relative.parts[0] if len(relative.parts) > 1 else None  # None: main.cpp, above every folder
        if own is not None and own not in LEVEL:
            problems.append(f"src/{relative}: folder '{own}' has no place in the layers")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if target == own:
                continue
            if target not in LEVEL:
                problems.append(f"src/{relative}: includes from unknown folder '{target}'")
            elif own is not None and LEVEL[target] >= LEVEL[own]:
                way = "sideways" if LEVEL[target] == LEVEL[own] else "upward"
                problems.append(f"src/{relative}: includes {target}/ ({way})")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    print("layers: every include points downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
