#!/bin/sh
# The Windows branches of the program, compiled: a MinGW cross build of
# every object and the icon resource, with this machine's Qt headers standing
# in for a Windows Qt (nothing is linked). Warnings are errors, as in the
# native build, so windows.h must build cleanly beside Qt.
#   cross-build.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
rm -rf "$build_dir"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix \
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=NEVER \
    -DCMAKE_PREFIX_PATH="$(dirname "$(dirname "$(find /usr/lib -path '*cmake/Qt6/Qt6Config.cmake' | head -n 1)")")" \
    -DCMAKE_PROJECT_lumo_INCLUDE="$source_dir/tests/windows/linux-qt-as-windows.cmake" \
    -DLUMO_BUILD_TESTS=OFF >"$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log"; exit 1; }
cd "$build_dir"
# Every object and resource of the program, not the links.
objects=$(grep -o '^build [^:]*\.\(obj\|res\)' build.ninja | sed 's/^build //')
# shellcheck disable=SC2086 # one word per target
ninja $objects
# The program file carries its icon, and the windows.h file keeps no exemption
# from warnings on this compiler.
[ -s CMakeFiles/lumo.dir/assets/lumo.rc.res ]
grep -A3 'platform_window.cpp.obj:' build.ninja | grep -q -- '-Werror'
! grep -A3 'platform_window.cpp.obj:' build.ninja | grep -q -- '-Wno-error'
echo "every Windows object builds without a warning: $(echo "$objects" | wc -w) objects"
