#!/bin/sh
# The Windows zip: the cross Qt (built once, tools/windows/build-qt.sh), the
# program built against it with MinGW-w64, and the zip of it.
#   build-zip.sh [BUILD_DIR]   (default build-windows); prints the zip's path
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${1:-$source_dir/build-windows}
qt=$("$here/build-qt.sh")
mkdir -p "$build"
build=$(cd "$build" && pwd)
# Qt's toolchain file names the host Qt and chains to ours: to this
# checkout's copy, named here. The one it recorded is where the cached Qt was
# built from; in another clone that path may be gone, and then Qt's file only
# warns and the build goes on with this machine's own compiler.
cmake -S "$source_dir" -B "$build/program" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DLUMO_BUILD_TESTS=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
# A build tree configured before with another compiler keeps it: say so
# rather than build Linux objects against Windows headers.
# (This CMake's own record: an older CMake's folder may be there too.)
cmake_version=$(cmake --version | sed -n '1s/.* //p')
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
    "$build/program/CMakeFiles/$cmake_version/CMakeCXXCompiler.cmake" 2>/dev/null || true)
case $(basename "$compiler") in
x86_64-w64-mingw32-*) ;;
*)
    echo "build-zip: $build/program compiles with '$compiler', not MinGW-w64; remove $build and run again" >&2
    exit 1
    ;;
esac
cmake --build "$build/program" --target lumo >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/program/CMakeCache.txt")
zip=$build/lumo-$version-win64.zip
"$here/package.sh" "$build/program/lumo.exe" "$qt" "$zip" >&2
echo "$zip"
