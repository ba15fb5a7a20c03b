#!/usr/bin/env bash
# Installs a build tree into a fresh prefix and builds host programs against
# the installed files alone: every example and the program of every call
# (tests/install/host_calls.cpp, plain and under -fsanitize=undefined)
# through the CMake package (with every installed header compiled on its
# own), and the main example through pkg-config. Each program must run from
# there and print what its source shows, finding zresources/ beside the
# installed library. The host header list must be what those programs include.
#
#   check_install.sh <build tree> <source tree> [cmake] [c++ compiler]
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cmake=${3:-cmake}
cxx=${4:-c++}

work=$(mktemp -d "${TMPDIR:-/tmp}/zkernel_install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "check_install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"
# Nothing may come from the checkout or the environment.
unset ZKERNEL_COMPONENTS CPATH CPLUS_INCLUDE_PATH LIBRARY_PATH LD_LIBRARY_PATH PKG_CONFIG_PATH

# ---- what lies in the prefix ----
so=$(find "$prefix" -name libzkernel.so) || true
[ -n "$so" ] || fail "no libzkernel.so under $prefix"
lib=$(dirname "$so")
# The package's version (major.minor.patch) names the library file; the
# soname is libzkernel.so.<major>, or libzkernel.so.0.<minor> while the major is 0.
version=$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' "$lib/cmake/zkernel/zkernelConfigVersion.cmake")
[[ $version =~ ^([0-9]+)\.([0-9]+)\.[0-9]+$ ]] || fail "the package version '$version' is not major.minor.patch"
major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]}
soname=libzkernel.so.$major
[ "$major" -eq 0 ] && soname=libzkernel.so.0.$minor
[ "$(readlink "$lib/libzkernel.so")" = "$soname" ] && [ "$(readlink "$lib/$soname")" = "libzkernel.so.$version" ] ||
  fail "libzkernel.so -> $soname -> libzkernel.so.$version are not the version links"
real=$(readlink -f "$so")
[ -f "$real" ] && [ ! -L "$real" ] || fail "the version links lead to no library"
dynamic=$(readelf -d "$real")
grep -qF "SONAME" <<<"$dynamic" && grep -qF "[$soname]" <<<"$dynamic" || fail "the library's soname is not $soname"
[ -f "$lib/zresources/en/kernel_errors.xml" ] && [ -f "$lib/zresources/en/sql_errors.xml" ] ||
  fail "zresources/ is not beside the library"
include=$prefix/include/zkernel
for h in kernel/process/startup.h database/create_database.h database/i_database.h tables/i_table_ex.h \
         fields/i_field_ex.h schema/i_key_value_ex.h zshared/strings/string.h; do
  [ -f "$include/$h" ] || fail "host header $h is not installed"
done
# Implementations stay inside the library.
for h in database/database_imp.h tables/table.h fields/field_imp.h storage/volume/page_cache.h; do
  [ ! -e "$include/$h" ] || fail "internal header $h is installed"
done
[ -z "$(find "$include" -type f ! -name '*.h')" ] || fail "files other than headers under include/zkernel"
# Stripped, with its debug information beside it; the host interface alone exported.
[ -f "$real.debug" ] || fail "no $(basename "$real").debug beside the library"
# Read whole first: grep -q ends the pipe early, and pipefail would count readelf's broken pipe.
sections=$(readelf -S "$real")
grep -q '\.gnu_debuglink' <<<"$sections" || fail "the library does not name its .debug file"
! grep -q '\.debug_info' <<<"$sections" || fail "the installed library is not stripped"
exports=$(nm -D --defined-only -C "$real")
grep -q ' ZephrineInit$' <<<"$exports" || fail "ZephrineInit is not exported"
! grep -q ' antlr::' <<<"$exports" || fail "the library exports the ANTLR runtime"
[ -f "$lib/pkgconfig/zkernel.pc" ] || fail "no zkernel.pc"
[ -f "$lib/cmake/zkernel/zkernelConfig.cmake" ] || fail "no CMake package"

run() {  # runs a host program in a folder of its own; it must print what its source shows
  local name=$1 program=$2 src=$3
  mkdir -p "$work/run_$name"
  (cd "$work/run_$name" && "$cmake" -DPROGRAM="$program" -DSOURCE="$src" -DDB="$work/run_$name/$name.zdb" \
     -P "$source/tools/run_example.cmake") || fail "$name did not print what $src shows"
}

# ---- the host header list is what the host programs include ----
# The examples and the program of every call include host headers only (the
# list's roots, not what a root happens to include), and every root is
# included by one of them: the list holds what a host needs and no more.
host_program=$source/tests/install/host_calls.cpp
roots=$(sed -n '/^set(ZK_PUBLIC_HEADER_ROOTS/,/^)/s/^ *\([a-z_0-9/]*\.h\).*/\1/p' "$source/cmake/public_headers.cmake" | sort -u)
[ -n "$roots" ] || fail "no header roots read from cmake/public_headers.cmake"
included=$(for f in "$source"/examples/*.cpp "$source"/examples/*.h "$host_program"; do
             sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f"; done | sort -u |
           while read -r h; do [ -f "$source/examples/$h" ] || echo "$h"; done)
extra=$(comm -13 <(echo "$roots") <(echo "$included"))
[ -z "$extra" ] || fail "host programs include headers that are no root of cmake/public_headers.cmake: $extra"
unused=$(comm -23 <(echo "$roots") <(echo "$included"))
[ -z "$unused" ] || fail "roots of cmake/public_headers.cmake that no host program includes: $unused"

# ---- through the CMake package ----
generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
examples=$(ls "$source"/examples/*.cpp | tr '\n' ';')
"$cmake" -S "$source/tests/install/installed" -B "$work/cmake_host" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" -DZK_PREFIX="$prefix" -DZK_VERSION="$major.$minor" -DZK_EXAMPLES="$examples" \
  -DZK_HOST_PROGRAM="$host_program" -DCMAKE_CXX_COMPILER="$cxx" > "$work/configure.log" ||
  { cat "$work/configure.log" >&2; fail "host configure failed"; }
# A host that asks for an earlier minor version was written against other
# headers: the package refuses it.
if [ "$minor" -gt 0 ]; then
  ! "$cmake" -S "$source/tests/install/installed" -B "$work/cmake_old_host" "${generator[@]}" \
    -DCMAKE_PREFIX_PATH="$prefix" -DZK_PREFIX="$prefix" -DZK_VERSION="$major.$((minor - 1))" \
    -DCMAKE_CXX_COMPILER="$cxx" > "$work/configure_old.log" 2>&1 ||
    fail "find_package(zkernel $major.$((minor - 1))) accepts the package of $version"
fi
"$cmake" --build "$work/cmake_host" -j 4 > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "host build failed"; }
for src in "$source"/examples/*.cpp; do
  name=$(basename "$src" .cpp)
  run "$name" "$work/cmake_host/$name" "$src"
done
run host_calls "$work/cmake_host/host_calls" "$host_program"
UBSAN_OPTIONS=print_stacktrace=1 run host_calls_ubsan "$work/cmake_host/host_calls_ubsan" "$host_program"

# ---- through pkg-config ----
export PKG_CONFIG_PATH=$lib/pkgconfig
flags=$(pkg-config --cflags --libs zkernel)
libdir=$(pkg-config --variable=libdir zkernel)
[ "$(readlink -f "$libdir")" = "$(readlink -f "$lib")" ] || fail "zkernel.pc names $libdir, not $lib"
# shellcheck disable=SC2086
"$cxx" -std=c++20 "$source/examples/hello_database.cpp" $flags -Wl,-rpath,"$libdir" -o "$work/hello_pc" ||
  fail "pkg-config build failed"
run hello_pc "$work/hello_pc" "$source/examples/hello_database.cpp"

# ---- the library folder follows the prefix given to make install ----
# A tree configured for /usr/local, then installed for /usr: on Debian the
# library goes to lib/<multiarch triplet>/ there, and zkernel.pc says so.
unset PKG_CONFIG_PATH MAKEFLAGS MAKELEVEL
tree=$work/tree
make -s -C "$source" install-configure BUILD="$tree" PREFIX=/usr/local > "$work/tree.log" 2>&1 &&
  make -s -C "$source" install-configure BUILD="$tree" PREFIX=/usr >> "$work/tree.log" 2>&1 ||
  { cat "$work/tree.log" >&2; fail "make install-configure failed"; }
# The library the tree would build is the one already built (the same sources and flags).
mkdir -p "$tree/lib" && cp -P "$build"/lib/libzkernel.so* "$tree/lib/"
DESTDIR=$work/dest "$cmake" --install "$tree" > "$work/install_usr.log"
libdir=lib
if [ -f /etc/debian_version ] && triplet=$("$cxx" -print-multiarch 2>/dev/null) && [ -n "$triplet" ]; then
  libdir=lib/$triplet
fi
usr=$work/dest/usr
[ -L "$usr/$libdir/libzkernel.so" ] || fail "PREFIX=/usr put no libzkernel.so in $libdir/"
[ -f "$usr/$libdir/zresources/en/kernel_errors.xml" ] || fail "PREFIX=/usr put zresources/ elsewhere than $libdir/"
[ -f "$usr/$libdir/cmake/zkernel/zkernelConfig.cmake" ] || fail "PREFIX=/usr put the CMake package elsewhere than $libdir/"
grep -qxF "prefix=/usr" "$usr/$libdir/pkgconfig/zkernel.pc" &&
  grep -qxF "libdir=\${prefix}/$libdir" "$usr/$libdir/pkgconfig/zkernel.pc" ||
  fail "zkernel.pc for PREFIX=/usr does not name $libdir: $(grep -E '^(prefix|libdir)=' "$usr/$libdir/pkgconfig/zkernel.pc" 2>/dev/null)"

echo "check_install: installed into a fresh prefix; CMake and pkg-config hosts built and ran; PREFIX=/usr uses $libdir/"
