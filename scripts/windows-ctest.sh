#!/usr/bin/env bash
# Runs the Windows tests under Wine with a virtual desktop: all of them in a fresh 64-bit prefix
# (the installer runs there as on users' 64-bit Windows, redirected to Program Files (x86),
# SysWOW64 and the registry's 32-bit view), then the end-to-end installations once more in a
# fresh 32-bit prefix, where nothing is redirected. Extra arguments go to both ctest runs; with
# VANTREL_JUNIT_DIR set, each run writes its results there (windows-win64.xml, windows-win32.xml).
set -euo pipefail
cd "$(dirname "$0")/.."
# The wizard at 200 % display scale is wider than 1024 pixels: on a smaller X screen (or
# none) the tests run on a virtual screen of their own of this size.
screen_width=1280 screen_height=1024
if [ -z "${VANTREL_TEST_SCREEN:-}" ]; then
    read -r width height < <(xdotool getdisplaygeometry 2>/dev/null || echo 0 0)
    if [ "${width:-0}" -lt $screen_width ] || [ "${height:-0}" -lt $screen_height ]; then
        exec env VANTREL_TEST_SCREEN=1 xvfb-run -a -s "-screen 0 ${screen_width}x${screen_height}x24" bash "$0" "$@"
    fi
fi
. scripts/wine-prefix.sh
status=0
junit() { [ -n "${VANTREL_JUNIT_DIR:-}" ] && echo "--output-junit" "$VANTREL_JUNIT_DIR/windows-$1.xml"; true; }
fresh_wine_prefix "$PWD/build/windows/wineprefix-win64" desktop win64
ctest --preset windows -j2 $(junit win64) "$@" || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true

echo "== The end-to-end installations in a 32-bit prefix"
fresh_wine_prefix "$PWD/build/windows/wineprefix-win32" desktop win32
ctest --preset windows -j2 $(junit win32) -R '^(Installation|SilentInstallation|PassiveInstallation|Uninstaller)\.' "$@" || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
