# Sourced by the build scripts: the CMake option that puts ccache in front of the compiler, when
# it is installed. ccache hashes the precompiled headers' inputs only with this sloppiness;
# without it every file that uses one would be compiled again each time.
launcher=()
if command -v ccache >/dev/null; then
  launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache")
fi
