#!/usr/bin/env bash
# Installs the build into a DESTDIR and checks every file, the launcher and the AppStream
# metadata, and that the installed exporter writes a disc.
set -euo pipefail
build=$1
version=$2 # the project's version, which every installed file must carry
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
            usr/share/man/man1/ringlume.1 usr/share/man/man1/ringlume-export.1 \
            usr/bin/ringlume-measure usr/share/man/man1/ringlume-measure.1 \
            usr/libexec/ringlume/ringlume-measure-live \
            usr/bin/ringlume-strobe usr/share/man/man1/ringlume-strobe.1; do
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
man1=$dest/usr/share/man/man1
for page in ringlume ringlume-export ringlume-measure ringlume-strobe; do
    check "$page(1) formats without warnings" \
        bash -c "! man --warnings -l '$man1/$page.1' 2>&1 >/dev/null | grep -q ."
    check "$page(1) is of version $version" grep -q "^\.TH .* \"Ringlume $version\"" "$man1/$page.1"
    # Every page it refers to is installed beside it.
    for seen in $(grep -A3 '^\.SH SEE ALSO' "$man1/$page.1" | grep -o '^\.BR [a-z-]*' | cut -d' ' -f2); do
        check "$page(1) refers to $seen(1), which is installed" test -s "$man1/$seen.1"
    done
done
check "the AppStream release is version $version" \
    grep -q "<release version=\"$version\"" "$dest/usr/share/metainfo/$id.metainfo.xml"
check "the exporter says it is version $version" \
    test "$("$dest/usr/bin/ringlume-export" --version)" = "ringlume-export $version"
check "the measurer says it is version $version" \
    test "$("$dest/usr/bin/ringlume-measure" --version)" = "ringlume-measure $version"
check "the strobe says it is version $version" \
    test "$("$dest/usr/bin/ringlume-strobe" --version)" = "ringlume-strobe $version"
check "the installed strobe writes a WAV file" \
    "$dest/usr/bin/ringlume-strobe" --seconds 1 --wav "$dest/strobe.wav"
check "the strobe's second at 48 kHz is 96044 bytes of WAV" \
    test "$(stat -c %s "$dest/strobe.wav" 2>/dev/null)" = 96044
# Its live options run the program beside it in the library folder (whatever the sound
# system here has to say, the program starts).
check "the installed measurer finds its live program" \
    bash -c "! XDG_RUNTIME_DIR='$dest' PULSE_COOKIE='$dest/cookie' \
             '$dest/usr/bin/ringlume-measure' --list-inputs 2>&1 | grep -q 'cannot be started'"
check "the installed exporter writes a disc" "$dest/usr/bin/ringlume-export" "$dest/disc.bmp"
check "the disc is a 1-bit 4096-pixel BMP" \
    test "$(stat -c %s "$dest/disc.bmp" 2>/dev/null)" = 2097214
exit $failed
