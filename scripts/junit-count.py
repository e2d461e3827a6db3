#!/usr/bin/env python3
"""Counts the tests of ctest's JUnit files: prints "N passed, M failed" and fails when a test
failed or could not start, or a run left no file (it did not finish)."""
import sys
import xml.etree.ElementTree as ET

passed = failed = skipped = 0
for path in sys.argv[1:]:
    try:
        cases = ET.parse(path).getroot().iter("testcase")
    except (OSError, ET.ParseError) as error:
        print(f"test: the run that writes {path} did not finish ({error})", file=sys.stderr)
        failed += 1
        continue
    for case in cases:
        status = case.get("status")
        if status == "run":
            passed += 1
        elif status == "disabled":
            continue
        elif status == "notrun" and case.find("skipped").get("message", "").startswith("SKIP_"):
            skipped += 1  # skipped by the test's own rule, as ctest counts it
        else:  # "fail", or "notrun" for a test that could not start
            failed += 1
            print(f"test: {case.get('name')} {status}", file=sys.stderr)
print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
sys.exit(1 if failed else 0)
