#!/usr/bin/env bash
# The installation benchmark: our installer and an NSIS installer of the same reference
# payload, timed under Wine in a fresh prefix. Needs a display: run it under xvfb-run.
#   xvfb-run -a -s "-screen 0 1024x768x24" bash bench/install_bench.sh [ROUNDS [BASELINE_INSTALLER]]
# The scale case, a product of thousands of files (1000 and 4000 by default):
#   xvfb-run -a -s "-screen 0 1024x768x24" bash bench/install_bench.sh --scale [ROUNDS [FILES...]]
set -euo pipefail
scale=0
if [ "${1:-}" = --scale ]; then
  scale=1
  shift
fi
baseline=()
[ $scale = 1 ] || [ $# -lt 2 ] || baseline=("$(realpath "$2")")
cd "$(dirname "$0")/.."
command -v makensis >/dev/null || apt-get install -y nsis
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target reference_files scale_files >/dev/null
cmake --preset windows -DVANTREL_BENCH=OFF -DVANTREL_INSTALL_BENCH=ON >/dev/null
cmake --build --preset windows -j2 --target installer install_bench vantrel_program vantrel_uninstaller sample_dsetup >/dev/null
. scripts/wine-prefix.sh
fresh_wine_prefix "$PWD/build/bench-install/wineprefix" desktop win64
status=0
if [ $scale = 1 ]; then
  python3 bench/scale_bench.py "${1:-3}" "${@:2}" || status=$?
else
  python3 bench/install_bench.py "${1:-5}" "${baseline[@]}" || status=$?
fi
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $status
