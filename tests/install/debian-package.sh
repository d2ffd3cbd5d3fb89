#!/usr/bin/env bash
# Builds the Debian package, checks its files and dependencies, and, as root, installs and
# removes it again.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
debs=("$out"/ringlume_*_*.deb)
[[ -f ${debs[0]} ]] || { echo "FAILED: no package named in Debian's convention"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

failed=0
check() {
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/ringlume ./usr/bin/ringlume-export \
            ./usr/share/applications/org.ringlume.Ringlume.desktop \
            ./usr/share/metainfo/org.ringlume.Ringlume.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/org.ringlume.Ringlume.svg \
            ./usr/share/icons/hicolor/32x32/apps/org.ringlume.Ringlume.png \
            ./usr/share/man/man1/ringlume.1 ./usr/share/man/man1/ringlume-export.1 \
            ./usr/bin/ringlume-measure ./usr/share/man/man1/ringlume-measure.1 \
            ./usr/libexec/ringlume/ringlume-measure-live \
            ./usr/bin/ringlume-strobe ./usr/share/man/man1/ringlume-strobe.1; do
    check "package holds $file" grep -qx -e "$file" <<<"$files"
done
check "package holds no test or benchmark" bash -c "! grep -qE 'tst_|bench' <<<'$files'"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6svg6 libcups2 \
               libsndfile1 libkissfft-float131 libqt6multimedia6; do
    check "depends on $library" grep -q "$library (>=" <<<"$depends"
done

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing the package needs root"
    exit $failed
fi
if dpkg-query -W -f='${Status}' ringlume 2>/dev/null | grep -q 'install ok'; then
    echo "skipped: a ringlume package is installed on this machine already; left as it is"
    exit $failed
fi
check "dpkg -i installs it" dpkg -i "$deb"
check "the installed exporter runs" /usr/bin/ringlume-export --version
check "dpkg -r removes it" dpkg -r ringlume
check "nothing is left behind" test ! -e /usr/bin/ringlume -a ! -e /usr/bin/ringlume-export
exit $failed
