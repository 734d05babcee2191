#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the product need.
# Only what is missing is installed; nothing is asked.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates openssl clang-format
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev libgl-dev
  libssl-dev libxml2-dev libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libxcb1-dev
  libnss3-dev libnss3-tools chromium
  fonts-noto-cjk xdg-utils xvfb xauth qt6-translations-l10n
  dbus at-spi2-core python3-pyatspi openbox
  scdoc librsvg2-bin desktop-file-utils appstream lintian dpkg-dev file man-db bash-completion
  clang libclang-rt-14-dev ninja-build
  faketime dbus-daemon python3 python3-dbus python3-gi python3-icalendar curl time
)

# One dpkg-query for all of them: run.sh calls this on every start.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)"
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p install ok installed" <<<"$installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
