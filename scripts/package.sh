#!/usr/bin/env bash
# Builds the Debian package build/varo_VERSION_ARCH.deb: a Release build of the shipped programs
# in build-pkg/ (the test build in build/ stays as it is), then CPack.
# Extra arguments go to CMake, e.g. -DVARO_DEFAULT_GATEWAY_URL=https://gateway.example/KVETH/api/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cd "$root"
pkg="$root/build-pkg"
source "$root/scripts/compiler-cache.sh"
# Debian's hardening flags for what ships: fortify, stack protector, PIE, full RELRO.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Only the shipped programs are built: installing must not wait for the tests. No precompiled
# headers here, so this build also shows a file that does not include what it uses.
cmake -S "$root" -B "$pkg" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DVARO_PCH=OFF \
  "${launcher[@]}" "$@" >/dev/null
cmake --build "$pkg" -j"$(nproc)" --target varo varo-cli varo-devgateway varo-docs
rm -f "$pkg"/varo_*.deb
(cd "$pkg" && cpack -G DEB >/dev/null)
mkdir -p "$root/build"
rm -f "$root"/build/varo_*.deb
mv "$pkg"/varo_*.deb "$root/build/"
ls "$root"/build/varo_*.deb
