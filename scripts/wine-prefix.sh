# Sourced by the scripts that run Windows programs (and by wine-run, through which every Windows
# program of the build and the tests starts): a Wine prefix with one persistent wineserver.
# Wine's services and desktop get no standard streams of ours: they outlive the programs and
# would hold a caller's pipes open for ever.
. "$(dirname "${BASH_SOURCE[0]}")/wine-check.sh"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"

# The X screen's size, for a virtual desktop that fills it: a window beyond the X screen is
# not drawn, and a screenshot of it would be blank.
x_screen_size() {
    local width height
    if read -r width height < <(xdotool getdisplaygeometry 2>/dev/null) && [ -n "${height:-}" ]; then
        echo "${width}x${height}"
    else
        echo 1024x768
    fi
}

# fresh_wine_prefix DIR [desktop] [ARCH]: ARCH is win64 (a 64-bit Windows, where the 32-bit
# installer runs redirected, as on users' machines) unless win32 is named; the packages' own
# default is never taken. With "desktop", windows get their frames from a virtual desktop as
# large as the X screen, as on Windows, so that screenshots show what a user sees.
fresh_wine_prefix() {
    require_wine || return 1
    export WINEPREFIX="$1"
    export WINEARCH="${3:-win64}"
    wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    boot_wine_prefix || return 1
    if [ "${2:-}" = desktop ]; then
        local size
        size=$(x_screen_size)
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f </dev/null >/dev/null 2>&1
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
        wineserver -p </dev/null >/dev/null 2>&1
        wine explorer /desktop=Default,"$size" </dev/null >/dev/null 2>&1 &
        sleep 2
    fi
    touch "$WINEPREFIX/.vantrel-ready"
}

# ready_wine_prefix DIR [ARCH]: the prefix as it is, booted on first use only (by one caller of
# those that start at once), with its wineserver kept alive so that each program starts in
# milliseconds.
ready_wine_prefix() {
    export WINEPREFIX="$1"
    export WINEARCH="${2:-win64}"
    if [ ! -f "$WINEPREFIX/.vantrel-ready" ]; then
        require_wine || return 1
        mkdir -p "$WINEPREFIX"
        ( flock 9
          if [ ! -f "$WINEPREFIX/.vantrel-ready" ]; then
              boot_wine_prefix && touch "$WINEPREFIX/.vantrel-ready"
          fi ) 9>"$WINEPREFIX.lock" || return 1
    fi
    wineserver -p </dev/null >/dev/null 2>&1 || true
}

boot_wine_prefix() {
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot -i </dev/null >/dev/null 2>&1
    if [ "$WINEARCH" = win64 ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
        echo "wine made no 64-bit prefix in $WINEPREFIX: is wine64 installed beside wine32?" >&2
        return 1
    fi
}
