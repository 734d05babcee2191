# Sourced by the build scripts: the CMake option that puts ccache in front of the compiler, when
# it is installed. Setup does not install it: on a fresh machine an empty cache only costs
# (every file is hashed with the precompiled header it uses, a few hundred MB), while a machine
# that builds many checkouts gains from it. ccache hashes the precompiled headers' inputs only
# with this sloppiness; without it every file that uses one would be compiled again each time.
launcher=()
if command -v ccache >/dev/null; then
  launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache")
fi
