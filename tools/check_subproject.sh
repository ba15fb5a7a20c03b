#!/usr/bin/env bash
# A host's CMake project adds the checkout with add_subdirectory: it must
# configure without GoogleTest and Google Benchmark, lay zresources/ beside
# the library in the host's build tree, and hand the host's program the
# checkout's headers. (The program's own object is compiled; building the
# whole library again would take minutes.)
#
#   check_subproject.sh <source tree> [cmake]
set -euo pipefail
source=$(cd "$1" && pwd)
cmake=${2:-cmake}

work=$(mktemp -d "${TMPDIR:-/tmp}/zkernel_subproject.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_subproject: $*" >&2; exit 1; }

generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
"$cmake" -S "$source/tests/install/subproject" -B "$work/build" "${generator[@]}" -DZK_CHECKOUT="$source" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure failed"; }
grep -q '^ZK_BUILD_TESTS:BOOL=OFF' "$work/build/CMakeCache.txt" || fail "tests are on in a subproject"
"$cmake" --build "$work/build" --target zresources host_objects > "$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "build failed"; }
[ -f "$work/build/zkernel/lib/zresources/en/kernel_errors.xml" ] || fail "zresources/ is not beside the library"
echo "check_subproject: the checkout configures and builds as a subproject"
