#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a user's system
# sees it: lintian, the desktop-entry and AppStream validators and man's
# renderer on the installed files; then installs it with dpkg into a scratch
# root, runs the installed programs from there (they find their help and
# example files by the data-directory rules, relative to their own directory),
# and removes it again, which must leave nothing behind.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR PHONO_INSTALLED_PATHS
# The build tree must be built (CTest runs after the build).
set -euo pipefail
SRC=$1
BUILD=$2
PATHS_TOOL=$3

WORK=$(mktemp -d "${TMPDIR:-/tmp}/phono-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"  # the unprivileged run below reads the scratch root
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== package"
DEB=$(bash "$SRC/scripts/package.sh" --no-deps --no-build "$BUILD" 2> "$WORK/package.log") \
  || { cat "$WORK/package.log" >&2; fail "scripts/package.sh"; }
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
echo "$DEB: $(du -k "$DEB" | cut -f1) KiB"

field() { dpkg-deb --field "$DEB" "$1"; }
[ "$(field Version)" = "$VERSION-1" ] || fail "package version $(field Version), project $VERSION"
DEPENDS=$(field Depends)
echo "Depends: $DEPENDS"
for need in fonts-liberation2 qt6-qpa-plugins libqt6widgets6 libpulse0 libc6; do
  grep -q "\b$need\b" <<< "$DEPENDS" || fail "Depends lacks $need"
done
# No maintainer scripts and no configuration files: removal takes every file.
dpkg-deb --control "$DEB" "$WORK/control"
EXTRA=$(ls "$WORK/control" | grep -v -x -e control -e md5sums || true)
[ -z "$EXTRA" ] || fail "unexpected control files: $EXTRA"

echo "== lintian"
# Errors fail; warnings and the rest are listed.
lintian --fail-on error --display-info --tag-display-limit 0 "$DEB" | tee "$WORK/lintian.log" \
  || fail "lintian found errors"

echo "== install into a scratch root"
ROOT=$WORK/root
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status" "$ROOT/var/lib/dpkg/available"
# The scratch root has an empty package database: the dependencies are this
# system's, so they are not looked up there.
dpkg --root="$ROOT" --force-depends --force-not-root -i "$DEB" > "$WORK/dpkg.log" 2>&1 \
  || { cat "$WORK/dpkg.log" >&2; fail "dpkg -i"; }
USR=$ROOT/usr

for file in bin/Phonometrica bin/Curvitrace bin/phonometrica-cli bin/curvitrace-cli \
            share/phonometrica/Doc/Phonometrica.html share/phonometrica/Doc/Curvitrace.html \
            share/applications/phonometrica.desktop share/applications/curvitrace.desktop \
            share/metainfo/org.phonometrica.Phonometrica.metainfo.xml \
            share/metainfo/org.phonometrica.Curvitrace.metainfo.xml \
            share/man/man1/phonometrica-cli.1.gz share/man/man1/curvitrace-cli.1.gz \
            share/doc/phonometrica/changelog.Debian.gz share/doc/phonometrica/copyright; do
  [ -s "$USR/$file" ] || fail "not installed: /usr/$file"
done
ls "$USR/share/phonometrica/CalibFiles/"*.txt > /dev/null || fail "no example calibration files"
for icon in phonometrica curvitrace; do
  [ -s "$USR/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable $icon icon"
  for size in 48 128 256; do
    png=$USR/share/icons/hicolor/${size}x${size}/apps/$icon.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a $size px PNG"
  done
done

echo "== validators"
desktop-file-validate "$USR"/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$USR"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
for metainfo in "$USR"/share/metainfo/*.metainfo.xml; do
  # The newest release is this version, and the screenshots are the project's own.
  newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
  [ "$newest" = "$VERSION" ] || fail "$metainfo: newest release $newest, project $VERSION"
  for shot in $(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's#<[^>]*>##g'); do
    [ -s "$SRC/data/screenshots/$(basename "$shot")" ] || fail "$metainfo: $shot is not in data/screenshots"
  done
done
CHANGELOG_VERSION=$(zcat "$USR/share/doc/phonometrica/changelog.Debian.gz" | dpkg-parsechangelog -l- -S Version)
[ "$CHANGELOG_VERSION" = "$VERSION-1" ] || fail "changelog's newest entry is $CHANGELOG_VERSION, package $VERSION-1"
for page in "$USR"/share/man/man1/*.1.gz; do
  WARNINGS=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
  [ -z "$WARNINGS" ] || fail "man -l $page: $WARNINGS"
done
zcat "$USR/share/man/man1/phonometrica-cli.1.gz" | grep -q -F 'B \-\-display\-fmin' \
  || fail "phonometrica-cli's page lacks the options of its commands"

echo "== run the installed programs"
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR" "$WORK/run"
chmod 777 "$HOME_DIR"  # also the unprivileged user's home
chmod 700 "$WORK/run"
# A user's environment: own home, no display, no preferences yet.
as_user() {  # run a command with the scratch home, as root or as nobody
  env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" \
    XDG_DATA_HOME="$HOME_DIR/.local/share" XDG_RUNTIME_DIR="$WORK/run" "$@"
}
for program in Phonometrica Curvitrace phonometrica-cli curvitrace-cli; do
  out=$(as_user "$USR/bin/$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $VERSION" ] || fail "$program --version printed '$out'"
done
as_user PHONOMETRICA_SIMULATOR=1 "$USR/bin/phonometrica-cli" measure --fast --csv "$WORK/response.csv" \
  --png "$WORK/response.png" --calib "Example electret capsule" || fail "simulated measure with an installed calibration"
[ "$(wc -l < "$WORK/response.csv")" = 1002 ] || fail "the measurement has not 1001 points"
file "$WORK/response.png" | grep -q "PNG image data" || fail "no measured graph picture"
as_user "$USR/bin/curvitrace-cli" render "$USR/share/phonometrica/CalibFiles/Example flat reference.txt" \
  -o "$WORK/chart.png" || fail "curvitrace-cli render of an installed example file"
file "$WORK/chart.png" | grep -q "PNG image data" || fail "no chart picture"

# The data-directory rules from the installed bin directory: the help files and
# the example calibration files under ../share/phonometrica, for root (whose
# bin directory is writable) and for an ordinary user (whose is not).
SHARE=$USR/share/phonometrica
check_paths() {  # runner...
  local paths
  paths=$("$@" "$PATHS_TOOL" "$USR/bin") || fail "phono_installed_paths"
  grep -q -x "help Phonometrica.html: $USR/bin/../share/phonometrica/Doc/Phonometrica.html" <<< "$paths" \
    || fail "Phonometrica's help not found by the rules: $paths"
  grep -q -x "help Curvitrace.html: $USR/bin/../share/phonometrica/Doc/Curvitrace.html" <<< "$paths" \
    || fail "Curvitrace's help not found by the rules: $paths"
  grep -q -x "CalibFiles: $SHARE/CalibFiles" <<< "$paths" || fail "calibration files not found by the rules: $paths"
}
check_paths as_user
if [ "$(id -u)" = 0 ]; then
  rm -rf "$HOME_DIR/.config"
  check_paths setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
    HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share"
  # The installed CLI as that user: the name resolves in the installed examples.
  MISSING=$(setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin HOME="$HOME_DIR" \
    XDG_CONFIG_HOME="$HOME_DIR/.config" XDG_DATA_HOME="$HOME_DIR/.local/share" PHONOMETRICA_SIMULATOR=1 \
    "$USR/bin/phonometrica-cli" measure --fast --calib "No such microphone" 2>&1) && fail "an unknown microphone was accepted"
  grep -q "in $SHARE/CalibFiles" <<< "$MISSING" || fail "unknown microphone looked up elsewhere: $MISSING"
fi

echo "== remove"
dpkg --root="$ROOT" --force-not-root --purge phonometrica > "$WORK/dpkg.log" 2>&1 \
  || { cat "$WORK/dpkg.log" >&2; fail "dpkg --purge"; }
LEFT=$(cd "$ROOT" && find . -mindepth 1 -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' \
       -not -path ./var -not -path ./var/lib)
[ -z "$LEFT" ] || fail "left after removal: $LEFT"
echo "PASS: $(basename "$DEB")"
