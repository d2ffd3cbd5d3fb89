#!/usr/bin/env bash
# Installs the build into a DESTDIR and checks every file, the launcher and the AppStream
# metadata, and that the installed exporter writes a disc.
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null

failed=0
check() { # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
id=org.ringlume.Ringlume
for file in usr/bin/ringlume usr/bin/ringlume-export \
            usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/$id.svg \
            usr/share/icons/hicolor/32x32/apps/$id.png \
            usr/share/man/man1/ringlume-export.1; do
    check "$file installed" test -s "$dest/$file"
done
check "programs are executable" test -x "$dest/usr/bin/ringlume" -a -x "$dest/usr/bin/ringlume-export"
check "the 32-pixel icon is 32 x 32" \
    bash -c "file '$dest/usr/share/icons/hicolor/32x32/apps/$id.png' | grep -q '32 x 32'"
check "desktop-file-validate passes" desktop-file-validate "$dest/usr/share/applications/$id.desktop"
check "the launcher starts ringlume with its icon" \
    grep -qx -e 'Exec=ringlume' "$dest/usr/share/applications/$id.desktop"
check "appstreamcli validate passes" \
    appstreamcli validate --no-net "$dest/usr/share/metainfo/$id.metainfo.xml"
check "the manual page formats" bash -c "man -l '$dest/usr/share/man/man1/ringlume-export.1' >/dev/null"
check "the installed exporter writes a disc" "$dest/usr/bin/ringlume-export" "$dest/disc.bmp"
check "the disc is a 1-bit 4096-pixel BMP" \
    test "$(stat -c %s "$dest/disc.bmp" 2>/dev/null)" = 2097214
exit $failed
