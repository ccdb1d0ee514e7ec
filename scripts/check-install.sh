#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks it as a desktop would: the menu
# entry and AppStream file validate, the installed binary starts on its own Xvfb with its files
# found and takes a shot with F7; then builds the Debian package, lists what it holds and runs
# lintian on it.
# Usage: check-install.sh BUILD_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/check-lib.sh"
build="$(cd "${1:?usage: check-install.sh BUILD_FOLDER}" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/vellicor-install.XXXXXX")"
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vellicor share/vellicor/Themes/Ice/themedata.txt share/vellicor/Themes/Triangles/themedata.txt \
         share/vellicor/Resources/Startup_Tray.conf share/vellicor/Resources/Startup_NoTray.conf \
         share/applications/org.vellicor.Vellicor.desktop share/metainfo/org.vellicor.Vellicor.metainfo.xml; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/vellicor.png"
  [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
done
# Hints count too: desktop-file-validate prints nothing for an entry it has nothing to say about.
validation="$(desktop-file-validate "$prefix/share/applications/org.vellicor.Vellicor.desktop" 2>&1)" ||
  { echo "$validation" >&2; fail "the desktop entry does not validate"; }
[[ -z "$validation" ]] || { echo "$validation" >&2; fail "desktop-file-validate has remarks on the desktop entry"; }
appstreamcli validate --no-net "$prefix/share/metainfo/org.vellicor.Vellicor.metainfo.xml" >/dev/null ||
  fail "the metainfo file does not validate"
grep -qx 'Exec=vellicor' "$prefix/share/applications/org.vellicor.Vellicor.desktop" || fail "the entry does not start vellicor"
grep -qx 'Categories=Graphics;' "$prefix/share/applications/org.vellicor.Vellicor.desktop" || fail "categories"

# The installed binary on a private X server, with folders of its own. A crash marker makes it
# log its start-up, so the test can tell when it is ready and whether it found its files.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/Vellicor" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
echo 1 >"$XDG_DATA_HOME/Vellicor/pidfile"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
start_and_shoot "$XDG_DATA_HOME/Vellicor" "$work/vellicor.out" "$prefix/bin/vellicor"

# The Debian package: the same files under /usr, with its run-time dependencies.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack -G DEB failed"
deb="$(ls "$work"/package/*.deb)"
contents="$(dpkg-deb -c "$deb")"
echo "$contents"
for f in ./usr/bin/vellicor ./usr/share/applications/org.vellicor.Vellicor.desktop \
         ./usr/share/metainfo/org.vellicor.Vellicor.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/vellicor.png \
         ./usr/share/vellicor/Themes/Ice/Ice.png ./usr/share/vellicor/Resources/Startup_Tray.conf; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
for f in ./usr/share/doc/vellicor/copyright ./usr/share/doc/vellicor/changelog.gz \
         ./usr/share/man/man1/vellicor.1.gz; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in libqt6widgets6 libavformat libx11-6; do
  grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep"
done
# Every member belongs to root, files are 0644 (0755 when executable), folders 0755.
odd="$(awk '$2 != "root/root" || ($1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" && $1 != "drwxr-xr-x")' <<<"$contents")"
[[ -z "$odd" ]] || { echo "$odd" >&2; fail "package members with other owners or modes"; }
dpkg-deb -I "$deb" md5sums >/dev/null || fail "the package has no md5sums"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/vellicor >"$work/packaged-vellicor"
file "$work/packaged-vellicor" | grep -q ", stripped" || fail "the packaged binary is not stripped"

# lintian's errors and warnings. The only ones allowed are the maintainer's mail host, in the
# control file and in the changelog's trailer: the project has no real address (see the README).
command -v lintian >/dev/null || fail "lintian is not installed"
lintian_out="$(lintian --tag-display-limit 0 "$deb" 2>"$work/lintian.err")" ||
  [[ -n "$lintian_out" ]] || { cat "$work/lintian.err" >&2; fail "lintian did not run"; }
echo "$lintian_out"
unexpected="$(grep -vE '^E: vellicor: (bogus-mail-host|bogus-mail-host-in-debian-changelog) ' <<<"$lintian_out" || true)"
[[ -z "$unexpected" ]] || { echo "$unexpected" >&2; fail "lintian reports more than the maintainer's mail host"; }
echo "install check passed"
