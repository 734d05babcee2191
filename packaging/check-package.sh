#!/usr/bin/env bash
# Packs a build with CPack (or takes a package made before), checks what the package holds and
# validates its desktop data, then installs it, runs the installed programs and removes it again.
# Usage: check-package.sh BUILD_DIR    packs the programs that build holds (the test suite's own)
#        check-package.sh FILE.deb     checks a package made before (scripts/package.sh)
# Exits 77 (skipped) where installing is not possible.
set -euo pipefail
exec 9>/tmp/varo-package-check.lock
flock 9

fail() {
  echo "check-package: $*" >&2
  exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [[ "${1:-}" == *.deb ]]; then
  deb="$(realpath "$1")"
else
  build="$(cd "${1:?usage: check-package.sh BUILD_DIR | FILE.deb}" && pwd)"
  (cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$work/pack" >/dev/null) ||
    fail "cpack failed in $build"
  debs=("$work"/pack/varo_*.deb)
  ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one package from cpack"
  deb=${debs[0]}
fi
echo "package: $deb"

# The control data: Depends comes from dpkg-shlibdeps, so it names the C and Qt libraries, and
# from our own list the libraries opened at run time (libcurl, NSS, SQLite).
info="$(dpkg-deb -I "$deb")"
echo "$info"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == varo ]] || fail "Package is not varo"
[[ $(field Section) == utils ]] || fail "Section is not utils"
depends="$(field Depends)"
for library in libc6 libqt6core6 libqt6widgets6 libssl3 libcurl4 libxml2 libnss3 libsqlite3-0; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[[ -n $(field Description) ]] || fail "no Description"

# The contents.
contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')"
expected=(
  /usr/bin/varo /usr/bin/varo-cli /usr/bin/varo-devgateway
  /usr/share/applications/varo.desktop
  /usr/share/icons/hicolor/scalable/apps/varo.svg
  /usr/share/icons/hicolor/48x48/apps/varo.png
  /usr/share/icons/hicolor/128x128/apps/varo.png
  /usr/share/icons/hicolor/256x256/apps/varo.png
  /usr/share/man/man1/varo.1.gz /usr/share/man/man1/varo-cli.1.gz
  /usr/share/man/man1/varo-devgateway.1.gz
  /usr/share/bash-completion/completions/varo-cli
  /usr/share/doc/varo/copyright /usr/share/doc/varo/changelog.gz
  /usr/share/doc/varo/README.devgateway.md
  /usr/lib/systemd/user/varo-reminder.service /usr/lib/systemd/user/varo-reminder.timer
  /usr/lib/systemd/user-preset/50-varo.preset
)
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
metainfo="$(grep -x '/usr/share/metainfo/.*\.metainfo\.xml' <<<"$contents")" ||
  fail "the package lacks the AppStream metainfo"

# The desktop data as installed, validated by the freedesktop and AppStream tools.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/varo.desktop"
appstreamcli validate --no-net "$unpacked$metainfo"
release="$(grep -o '<release version="[^"]*"' "$unpacked$metainfo" | head -n1 | cut -d'"' -f2)"
[[ $release == "$(field Version)" ]] ||
  fail "the newest release in the metainfo ($release) is not the package version"
for size in 48 128 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/varo.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon has another size"
done

lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports an error"

# Installing needs root; apt waits for another apt that holds the lock.
sudo=()
if (($(id -u) != 0)); then
  sudo -n true 2>/dev/null || { echo "check-package: not root, install not tried" >&2; exit 77; }
  sudo=(sudo -n)
fi
if dpkg-query -W -f='${Status}' varo 2>/dev/null | grep -q 'install ok installed'; then
  echo "check-package: varo is installed already; install not tried" >&2
  exit 77
fi
apt_options=(-y -qq --no-install-recommends -o DPkg::Lock::Timeout=600
  # Minimal images exclude /usr/share/man from installs (dpkg.cfg.d path-exclude); the later
  # path-include keeps this package's pages.
  -o 'Dpkg::Options::=--path-include=/usr/share/man/man1/varo*')
remove() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove "${apt_options[@]}" varo; }
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install "${apt_options[@]}" "$deb" >/dev/null
trap 'remove >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# The installed programs, with no display at hand.
(
  cd /
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  /usr/bin/varo-cli --help | grep -q '^Commands:' || fail "varo-cli --help"
  page="$(man -w varo-cli)" || fail "man -w varo-cli"
  [[ $page == /usr/share/man/man1/varo-cli.1.gz ]] || fail "man -w varo-cli: $page"
  version="$(/usr/bin/varo --version)" || fail "varo --version"
  echo "installed: $page, $version"
  # The window's WM_CLASS is the application name --version prints; docks match it.
  entry=/usr/share/applications/varo.desktop
  [[ $(sed -n 's/^StartupWMClass=//p' $entry) == "${version%% *}" ]] || fail "StartupWMClass"
  icon="$(sed -n 's/^Icon=//p' $entry)"
  [[ -f /usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no icon named $icon"
  [[ $version == "varo $(dpkg-deb -f "$deb" Version)" ]] || fail "varo --version: $version"
)

remove >/dev/null
trap 'rm -rf "$work"' EXIT
[[ $(dpkg-query -W -f='${Status}' varo 2>/dev/null || true) != *"ok installed"* ]] ||
  fail "varo is still installed"
while read -r path; do
  [[ -d $unpacked$path || ! -e $path ]] || fail "$path is left after removal"
done <<<"$contents"
echo "check-package: ok"
