#!/usr/bin/env bash
# Builds everything and runs every test: the host tests under the sanitizers, then the
# Windows tests under Wine, in a fresh Wine prefix on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset host >/dev/null
cmake --build --preset host
cmake --preset windows >/dev/null
cmake --build --preset windows

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Each ctest run writes its results as JUnit XML into $results; the count below reads those.
ctest --preset host -j2 --output-junit "$results/host.xml" || true
VANTREL_JUNIT_DIR="$results" xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/windows-ctest.sh || true

# The host run, the Windows run in a 64-bit prefix and the one in a 32-bit prefix: a run whose
# file is missing did not finish, and counts as a failure.
python3 scripts/junit-count.py "$results/host.xml" "$results/windows-win64.xml" "$results/windows-win32.xml"
