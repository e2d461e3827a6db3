#!/usr/bin/env python3
"""Every message box of the installer and its uninstaller goes through AfxShowMessageBox,
which answers for itself under /S: no other function of the sources calls the system's boxes.

Usage: message_box_calls.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# The system's box functions, whatever their character set: MessageBoxW, MessageBoxA,
# MessageBoxExW, MessageBoxIndirectW, MessageBoxTimeoutW, and the MessageBox macro.
CALL = re.compile(r"(?<![\w.])(?:::)?(MessageBox\w*)\s*\(")
# A function's definition starts at the left margin and is followed by its body.
DEFINITION = re.compile(r"^[A-Za-z_][\w:<>,*&\s]*?\b([A-Za-z_]\w*)\s*\([^;]*$")
ALLOWED = {("framework/message_box.cpp", "AfxShowMessageBox")}
FOLDERS = ["app", "framework", "holders", "install", "payload", "sample", "state", "support", "tools", "wizard"]
SUFFIXES = {".c", ".cpp", ".h", ".hpp"}


def without_comments_and_strings(text):
    """The text with comments and string and character literals blanked, lines kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|L?"(?:\\.|[^"\\\n])*"|L?\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def calls(name, text):
    """(file, enclosing function, line number, called name) of each call to a system box."""
    found = []
    function = "<file scope>"
    for number, line in enumerate(without_comments_and_strings(text).splitlines(), 1):
        definition = DEFINITION.match(line)
        if definition and not line.startswith(("return", "if", "else", "namespace", "class", "struct")):
            function = definition.group(1)
        for call in CALL.finditer(line):
            found.append((name, function, number, call.group(1)))
    return found


def self_check():
    """The scan itself: it finds raw calls wherever they hide and nothing in comments or texts."""
    samples = [
        ("int f()\n{\n    return ::MessageBoxW(nullptr, L\"x\", nullptr, 0);\n}\n", [("f", "MessageBoxW")]),
        ("void g(HWND o)\n{\n    MessageBoxA(o, \"x\", 0, 0);\n    MessageBoxIndirectW(&p);\n}\n",
         [("g", "MessageBoxIndirectW"), ("g", "MessageBoxA")]),
        ("bool h()\n{\n    return MessageBoxExW (0, L\"\", 0, 0, 0) == IDOK;\n}\n", [("h", "MessageBoxExW")]),
        ("// ::MessageBoxW(nullptr, ...) in a comment\nconst wchar_t* t = L\"MessageBoxW(\";\n"
         "int i() { return AfxShowMessageBox(0, 0, 0, 0) + tal::message_box(0, 0, 0); }\n", []),
        ("/* MessageBoxW(0,\n   0, 0, 0) */\nint j() { return x.MessageBoxW(1); }\n", []),
    ]
    for text, expected in samples:
        got = sorted((function, called) for _, function, _, called in calls("sample.cpp", text))
        if got != sorted(expected):
            sys.exit(f"the scan itself is wrong on {text!r}: {got} instead of {sorted(expected)}")


def main():
    self_check()
    root = pathlib.Path(sys.argv[1])
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                found += calls(path.relative_to(root).as_posix(), path.read_text(encoding="utf-8", errors="replace"))
    others = [f for f in found if (f[0], f[1]) not in ALLOWED]
    for name, function, number, called in others:
        print(f"{name}:{number}: {called} called in {function}, not through AfxShowMessageBox")
    if not any((f[0], f[1]) in ALLOWED for f in found):
        print("AfxShowMessageBox calls no system box: the scan has missed it")
        return 1
    if others:
        return 1
    print(f"{len(found)} call(s) of a system box, all in AfxShowMessageBox")
    return 0


if __name__ == "__main__":
    sys.exit(main())
