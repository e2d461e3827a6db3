#!/usr/bin/env bash
# Runs the Windows tests under Wine, in a fresh prefix of their own with a virtual desktop.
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
fresh_wine_prefix "$PWD/build/windows/wineprefix" desktop
status=0
ctest --preset windows -j2 "$@" || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
