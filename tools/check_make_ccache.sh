#!/usr/bin/env bash
# The first configure on a machine without ccache: `make deps` installs it,
# and the tree the same make run configures must already compile through it.
# The machine's tools are seen through a PATH without ccache; stand-ins for
# dpkg-query, apt-get and sudo "install" a ccache that runs the compiler.
#
#   check_make_ccache.sh <source tree>
set -euo pipefail
source=$(cd "$1" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zkernel_make_ccache.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_make_ccache: $*" >&2; exit 1; }

# Every tool of the machine but ccache.
tools=$work/tools
mkdir -p "$tools"
IFS=: read -r -a dirs <<<"$PATH"
for d in "${dirs[@]}"; do
  [ -d "$d" ] && [[ $d != *ccache* ]] || continue
  for f in "$d"/*; do
    name=${f##*/}
    [ "$name" = ccache ] || [ -e "$tools/$name" ] || ln -s "$f" "$tools/$name"
  done
done
fake=$work/fake
mkdir -p "$fake"
printf '#!/bin/sh\nexit 1\n' > "$fake/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$fake/sudo"
cat > "$fake/apt-get" <<EOF
#!/bin/sh
[ "\$1" = update ] && exit 0
printf '#!/bin/sh\\nexec "\$@"\\n' > "$fake/ccache"
chmod +x "$fake/ccache"
EOF
chmod +x "$fake"/*
export PATH=$fake:$tools
command -v ccache > /dev/null && fail "ccache is still on the PATH"

unset MAKEFLAGS MAKELEVEL
tree=$work/tree
make -s -C "$source" "$tree/build.ninja" BUILD="$tree" PACKAGES=ccache > "$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; fail "make failed"; }
[ -x "$fake/ccache" ] || fail "make deps did not install ccache"
grep -qxF "CMAKE_CXX_COMPILER_LAUNCHER:UNINITIALIZED=$fake/ccache" "$tree/CMakeCache.txt" ||
  grep -qxF "CMAKE_CXX_COMPILER_LAUNCHER:STRING=$fake/ccache" "$tree/CMakeCache.txt" ||
  fail "the tree configured after deps installed ccache does not compile through it: $(grep LAUNCHER "$tree/CMakeCache.txt" || echo 'no launcher')"
echo "check_make_ccache: the first configure compiles through the ccache make deps installed"
