#!/usr/bin/env python3
"""Every include points down: a file of one room (a top folder of the sources) includes only
its own room and the rooms below it. Run with the repository's root as its argument; prints each include that points up."""
import pathlib
import re
import sys

# Bottom first. A room may include the rooms listed before it, except where BELOW narrows it.
ROOMS = ["holders", "resources", "framework", "support", "payload", "state", "app", "install", "wizard"]
BELOW = {
    # The engine is built for the host too: it sees nothing of Windows or of the support library.
    "payload": {"holders"},
    # Programs of their own beside the installer.
    "sample": {"holders", "framework", "support", "state"},
    "tools": {"holders", "payload"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def allowed(room):
    if room in BELOW:
        return BELOW[room] | {room}
    return set(ROOMS[: ROOMS.index(room) + 1])


def main(root):
    wrong = []
    for room in ROOMS + list(BELOW):
        for path in sorted((root / room).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c", ".rc"):
                continue
            for included in INCLUDE.findall(path.read_text(errors="replace")):
                if included in ROOMS and included not in allowed(room):
                    wrong.append(f"{path.relative_to(root)} includes {included}/, a room above {room}/")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
