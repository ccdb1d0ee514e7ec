#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root and starts it there as a desktop would:
# apt installs only what the package declares (no recommended packages), the program is started as
# a plain user from the Exec line of its installed menu entry against an Xvfb on this machine, and
# F7 must leave a shot in its image cache. A library missing from Depends shows as a failed start.
# The minimal system and the downloaded packages are kept in the cache folder, so a second run
# downloads nothing. Needs root, debootstrap, network on the first run, Xvfb and xdotool.
# Usage: check-deb-clean-root.sh BUILD_FOLDER
# The packages come from the mirror this machine's apt uses for bookworm (and bookworm-security).
# Environment: VELLICOR_ROOT_CACHE (default /var/cache/vellicor-clean-root); DEBIAN_MIRROR and
# DEBIAN_SECURITY_MIRROR, which win over the machine's sources.
set -euo pipefail
build="$(cd "${1:?usage: check-deb-clean-root.sh BUILD_FOLDER}" && pwd)"
cache="${VELLICOR_ROOT_CACHE:-/var/cache/vellicor-clean-root}"
suite=bookworm
source "$(dirname "${BASH_SOURCE[0]}")/check-lib.sh"

# The address of the first "deb" source for SUITE in this machine's apt sources, in apt's order:
# sources.list, then the files of sources.list.d by name, one-line ".list" and deb822 ".sources"
# alike. Prints nothing when no source names the suite.
machine_mirror() {
  local wanted=$1 f found
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
    [[ -f "$f" ]] || continue
    case "$f" in
      *.list)
        # deb [options] URI SUITE COMPONENTS...
        found="$(awk -v s="$wanted" '
          { sub(/#.*/, "") }
          $1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            if ($(i + 1) == s || $(i + 1) == s "/") { print $i; exit }
          }' "$f")" ;;
      *.sources)
        # Paragraphs of "Field: value" lines, continued on indented lines, ended by a blank line.
        found="$(awk -v s="$wanted" '
          function judge() {
            if (!done && (" " types " ") ~ /[ \t]deb[ \t]/ && (" " suites " ") ~ ("[ \t]" s "[ \t]") &&
                tolower(enabled) !~ /no/ && split(uris, u, /[ \t]+/) > 0) {
              for (k = 1; k in u; k++) if (u[k] != "") { print u[k]; done = 1; break }
            }
            types = suites = uris = enabled = field = ""
          }
          /^#/ { next }
          /^[ \t]*$/ { judge(); next }
          /^[ \t]/ {
            if (field == "types") types = types " " $0
            else if (field == "suites") suites = suites " " $0
            else if (field == "uris") uris = uris " " $0
            next
          }
          {
            field = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
            if (field == "types") types = value
            else if (field == "suites") suites = value
            else if (field == "uris") uris = value
            else if (field == "enabled") enabled = value
          }
          END { judge() }' "$f")" ;;
      *) continue ;;
    esac
    if [[ -n "$found" ]]; then
      echo "$found"
      return 0
    fi
  done
}
mirror="${DEBIAN_MIRROR:-$(machine_mirror "$suite")}"
[[ -n "$mirror" ]] || fail "this machine's apt sources name no mirror for $suite: set DEBIAN_MIRROR"
security="${DEBIAN_SECURITY_MIRROR:-$(machine_mirror "$suite-security")}"
[[ "$(id -u)" == 0 ]] || fail "run as root: it makes a root with debootstrap and mounts folders into it"
for tool in debootstrap chroot Xvfb xdotool cpack dpkg-deb mount umount; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/vellicor-clean-root.XXXXXX")"
root="$work/root"
mounts=()
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  # Never delete through a mount that is still there: it would reach the host's /dev or /tmp.
  if grep -qF " $root" /proc/self/mounts; then
    echo "WARNING: mounts remain under $root; it is left in place" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounts+=("$2")
}
started=$SECONDS

# The package, built as a user would build it.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack -G DEB failed"
deb="$(ls "$work"/package/vellicor_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"

# A minimal Debian 12, made once and copied for every run so each starts clean.
if [[ ! -f "$cache/$suite/.complete" ]]; then
  echo "Making a minimal $suite root in $cache/$suite (once)..."
  mkdir -p "$cache"
  rm -rf "$cache/$suite.partial"
  debootstrap --variant=minbase "$suite" "$cache/$suite.partial" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
  touch "$cache/$suite.partial/.complete"
  mv "$cache/$suite.partial" "$cache/$suite"
fi
cp -a "$cache/$suite" "$root"
rm -f "$root/.complete"
base_seconds=$((SECONDS - started))

mkdir -p "$cache/archives/partial" "$cache/lists/partial"
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
bind /dev "$root/dev"
bind "$cache/archives" "$root/var/cache/apt/archives"
bind "$cache/lists" "$root/var/lib/apt/lists"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
{
  echo "deb $mirror $suite main"
  echo "deb $mirror $suite-updates main"
  # Without a security source the packages of the release itself are installed.
  [[ -z "$security" ]] || echo "deb $security $suite-security main"
} >"$root/etc/apt/sources.list"

# apt resolves the package's declared dependencies, and nothing it only recommends.
install_started=$SECONDS
cp "$deb" "$root/tmp/"
chroot "$root" dpkg-query -W -f '${Package}\n' | sort >"$work/before"
chroot "$root" apt-get -q update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update failed"; }
chroot "$root" /usr/bin/env DEBIAN_FRONTEND=noninteractive \
  apt-get -q -y --no-install-recommends install "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log" >&2; fail "apt could not install the package"; }
chroot "$root" dpkg-query -W -f '${Package}\n' | sort >"$work/after"
install_seconds=$((SECONDS - install_started))
added="$(comm -13 "$work/before" "$work/after")"

# The menu entry the package installed, and the command in its Exec line, split into words as
# the desktop does (plain words only; field codes such as %U stand for no files here).
entry="$(chroot "$root" dpkg-query -L vellicor | grep '^/usr/share/applications/.*\.desktop$' | head -n1)"
[[ -n "$entry" ]] || fail "the package installed no menu entry"
exec_line="$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$root$entry" | head -n1)"
[[ -n "$exec_line" ]] || fail "the menu entry has no Exec line"
[[ "$exec_line" != *[\"\'\\\`\$]* ]] || fail "the Exec line needs quoting rules this check does not follow: $exec_line"
read -r -a command <<<"$exec_line"
argv=()
for word in "${command[@]}"; do [[ "$word" =~ ^%[a-zA-Z]$ ]] || argv+=("$word"); done

# A plain user with its own folders, as on a desktop; the program's own folder is not theirs.
chroot "$root" useradd --create-home --shell /bin/sh desktopuser
user_home="/home/desktopuser"
support="$user_home/.local/share/Vellicor"
mkdir -p "$root$support" "$root/tmp/runtime-desktopuser"
# A crash marker makes the program log its start-up, so the check can tell when it is ready.
echo 1 >"$root$support/pidfile"
chroot "$root" chown -R desktopuser:desktopuser "$user_home" /tmp/runtime-desktopuser
chmod 700 "$root/tmp/runtime-desktopuser"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
bind /tmp/.X11-unix "$root/tmp/.X11-unix"

uid="$(chroot "$root" id -u desktopuser)"
gid="$(chroot "$root" id -g desktopuser)"
start_and_shoot "$root$support" "$work/vellicor.out" \
  chroot --userspec="$uid:$gid" "$root" /usr/bin/env -i HOME="$user_home" USER=desktopuser \
  PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp/runtime-desktopuser LANG=C.UTF-8 \
  "${argv[@]}"

# The movie libraries are opened only when a recording starts: the ones Depends names must be
# there under the names the program opens (libavformat59 gives libavformat.so.59).
libraries="$(chroot "$root" ldconfig -p)"
for lib in libavutil libavcodec libavformat libswscale; do
  package="$(grep -oE "\b${lib}[0-9]+\b" <<<"$depends")" || fail "Depends names no $lib"
  grep -qF "${lib}.so.${package#"$lib"} " <<<"$libraries" || fail "${lib}.so.${package#"$lib"} is not installed"
done

echo "Package: $(basename "$deb")"
echo "Depends: $depends"
echo "Started with: ${argv[*]} (from $entry)"
echo "Packages apt added to the minimal root ($(wc -l <<<"$added")):"
echo "$added" | tr '\n' ' ' | fold -s -w 100
echo
echo "Times: clean root ready ${base_seconds} s, package installed ${install_seconds} s, whole check $((SECONDS - started)) s"
echo "clean-root check passed"
