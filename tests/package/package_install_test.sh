#!/usr/bin/env bash
# The Debian package as a user gets it: built from this build tree, checked by
# lintian, installed with apt (which resolves its dependencies), used for a
# short command-line recording, then removed without leaving anything behind.
#
# Installing is a change to the whole machine: the test runs only as root and
# leaves alone a machine that already has a tavrisk package.
#   package_install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
root=$2
services="$root/tests/services"
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
if dpkg-query -W -f='${db:Status-Status}' tavrisk 2>/dev/null | grep -qx installed; then
    skip "a tavrisk package is already installed here; it is left alone"
fi

work=$(mktemp -d /tmp/tavrisk-package.XXXXXX)
installed=no
cleanup() {
    bash "$services/pulse.sh" stop "$work/pulse" >/dev/null 2>&1 || true
    bash "$services/xvfb.sh" stop "$work/xvfb" >/dev/null 2>&1 || true
    [ "$installed" = yes ] && apt-get remove --purge -y tavrisk >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
value_of() { sed -n "s/^$1=//p"; }

echo "== package"
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/tavrisk_*_*.deb)
echo "$deb"
dpkg-deb --field "$deb" Depends | tee "$work/depends"
# The Qt packages are those of the Qt the tree was built with; the library
# packages carry this distribution's names (libpipewire-0.3-0t64 on Debian 13),
# as dpkg-shlibdeps finds them.
qt=$(sed -n 's/^TAVRISK_QT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$qt" in
    6) qt_needed=(libqt6widgets6 qt6-translations-l10n qt6-wayland) ;;
    *) qt_needed=(libqt5widgets5 qttranslations5-l10n qtwayland5) ;;
esac
library=$(ldd "$build/tavrisk" | awk '$1 ~ /^libpipewire-0\.3\.so/ { print $3 }')
[ -n "$library" ] || fail "the program does not link PipeWire's library"
pipewire=$(dpkg-query -S "$(readlink -f "$library")" | cut -d: -f1)
[ -n "$pipewire" ] || fail "no package holds $library"
for needed in 'libavcodec[0-9]+' fonts-wqy-microhei "${qt_needed[@]}" "$pipewire"; do
    grep -qE "(^|, )$needed( |,|$)" "$work/depends" || fail "Depends lacks $needed"
done

echo "== lintian"
lintian --fail-on error "$deb" \
    || fail "lintian reports errors"

echo "== install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
installed=yes
dpkg -L tavrisk | sort >"$work/files"
[ -x /usr/bin/tavrisk ] || fail "no /usr/bin/tavrisk"
[ -f /usr/share/man/man1/tavrisk.1.gz ] || fail "no manual page"
[ -e /usr/share/tavrisk/msyh.ttc ] || fail "the UI font link leads nowhere"
[ -e /usr/share/tavrisk/translations/qt_zh_CN.qm ] || fail "Qt's translation link leads nowhere"
for size in 16 48 256; do
    [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/tavrisk.png" ] || fail "no ${size}px icon"
done

echo "== tavrisk -h"
home="$work/home"
mkdir -p "$home"
HOME="$home" QT_QPA_PLATFORM=offscreen /usr/bin/tavrisk -h >"$work/help" 2>&1 || true
grep -q -- "-filePath" "$work/help" || { cat "$work/help"; fail "tavrisk -h shows no options"; }

echo "== a 5 s recording with the installed copy"
export TAVRISK_SERVICE_OWNER=$$
DISPLAY=$(bash "$services/xvfb.sh" start "$work/xvfb" | value_of DISPLAY)
export DISPLAY
bash "$services/xvfb.sh" content "$work/xvfb" >/dev/null
PULSE_SERVER=$(bash "$services/pulse.sh" start "$work/pulse" | value_of PULSE_SERVER)
export PULSE_SERVER
bash "$services/pulse.sh" tone "$work/pulse" 440 >/dev/null
export TAVRISK_NO_FILE_MANAGER=1
unset XDG_RUNTIME_DIR XDG_DATA_HOME
mkdir -p "$work/out"
# Relative to where the caller stands, not to where the program lies.
(cd "$work/out" && HOME="$home" exec /usr/bin/tavrisk -filePath rec.mkv -instanceId package-test \
    -audioDev "声卡(电脑播放的声音)") >"$work/run.log" 2>&1 &
recorder=$!
sleep 5
HOME="$home" /usr/bin/tavrisk -stop -instanceId package-test
status=0
wait "$recorder" || status=$?
[ "$status" -eq 0 ] || { cat "$work/run.log"; fail "the recording ended with status $status"; }

video=$(ls "$work"/out/rec*.mkv | head -n1)
codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$video")
[ "$codec" = h264 ] || fail "video stream is '$codec'"
audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$video")
[ "$audio" = aac ] || fail "sound stream is '$audio'"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
awk -v d="$duration" 'BEGIN { exit !(d >= 3 && d <= 8) }' || fail "duration $duration s"
report="$video.log.txt"
for _ in $(seq 100); do [ -f "$report" ] && break; sleep 0.1; done
[ -f "$report" ] || fail "no hash report beside $video"
digest=$(sha256sum "$video" | cut -d' ' -f1)
grep -qi "$digest" "$report" || fail "the report does not hold the file's SHA-256"

data="$home/.local/share/Pelmora/Tavrisk"
ls "$data"/SRLog_*.txt >/dev/null 2>&1 || fail "no run log in the per-user folder $data"
for dir in /usr/bin /usr/share/tavrisk; do
    extra=$(find "$dir" -newer "$work/files" \( -type f -o -type l \) -print | grep -vxFf "$work/files" || true)
    [ -z "$extra" ] || fail "the program wrote into $dir: $extra"
done

echo "== remove"
apt-get remove --purge -y tavrisk >"$work/apt-remove.log" 2>&1 || { cat "$work/apt-remove.log"; fail "apt-get remove"; }
installed=no
left=""
while read -r path; do
    [ -d "$path" ] && [ ! -L "$path" ] && continue   # shared folders stay
    { [ -e "$path" ] || [ -L "$path" ]; } && left+="$path "
done <"$work/files"
[ -z "$left" ] || fail "left behind: $left"
[ ! -e /usr/share/tavrisk ] || fail "/usr/share/tavrisk is left behind"
echo "package installed, recorded, removed: ok"
