# Sourced by the build scripts: the compiler cache (ccache), where it is installed, and the
# mold linker through CMake's own check (CMakeLists.txt). A fresh clone then builds from the
# objects of the last build of the same sources in any other clone on this machine: paths
# below the checkout are hashed relative to it, and the build folder is not hashed at all.
# Sets `launcher`, the CMake options that put the cache in front of the compilers.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-25G}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
