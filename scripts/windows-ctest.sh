#!/usr/bin/env bash
# Runs the Windows tests under Wine with a virtual desktop: all of them in a fresh 64-bit prefix
# (the installer runs there as on users' 64-bit Windows, redirected to Program Files (x86),
# SysWOW64 and the registry's 32-bit view), then the end-to-end installations once more in a
# fresh 32-bit prefix, where nothing is redirected. Extra arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-prefix.sh
status=0
fresh_wine_prefix "$PWD/build/windows/wineprefix-win64" desktop win64
ctest --preset windows -j2 "$@" || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true

echo "== The end-to-end installations in a 32-bit prefix"
fresh_wine_prefix "$PWD/build/windows/wineprefix-win32" desktop win32
ctest --preset windows -j2 -R '^(Installation|SilentInstallation|Uninstaller)\.' "$@" || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
