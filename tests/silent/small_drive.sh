#!/usr/bin/env bash
# small_drive.sh mount|unmount FOLDER LETTER SIZE: a size-limited tmpfs at FOLDER, seen by the
# Wine prefix as drive LETTER, for the installation that runs out of space. Mounting needs
# root; without it nothing is made and the test that needs the drive says why it skips.
set -u
action=$1 folder=$2 letter=$3 size=${4:-}
export WINEARCH="${WINEARCH:-win64}"
prefix="${WINEPREFIX:-${VANTREL_WINEPREFIX:-$HOME/.cache/vantrel-deps/wineprefix-$WINEARCH}}"
link="$prefix/dosdevices/$letter:"
if mountpoint -q "$folder" 2>/dev/null; then
    umount "$folder" || exit 1
fi
rm -f "$link"
[ "$action" = unmount ] && exit 0
mkdir -p "$folder" "$prefix/dosdevices"
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o "size=$size,mode=0777" vantrel-small-drive "$folder" 2>/dev/null; then
    echo "no small drive: mounting a tmpfs needs root" >&2
    exit 0
fi
ln -s "$folder" "$link"
echo "drive $letter: is $folder, $size"
