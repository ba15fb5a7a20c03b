#!/usr/bin/env bash
# Prints the test sources (paths under tests/, ';'-separated) that a tree
# running only the tests a CTest name filter selects must build: the files
# that hold a selected test, and the files of the same folders that hold no
# test at all (fixtures and helpers). A test's CTest name is Suite.Name, or
# Prefix/Suite.Name/... for a parameterised one. Every alternative of the
# filter must select some test: a renamed test fails here rather than
# silently dropping out of the run.
#   usage: tools/test_sources.sh 'RegexA|RegexB|...'
set -euo pipefail
filter=$1
cd "$(dirname "$0")/../tests"
files=$(find . -path ./support -prune -o -path ./install -prune -o -name '*.cpp' -printf '%P\n' | sort)
# One line per test: its file, then its CTest name without a parameter suffix;
# a file without tests gets one line with the name "-".
names=$(perl -0777 -ne '
  my %prefixes; my $n = 0;
  while (/\bINSTANTIATE_TEST_SUITE_P\s*\(\s*(\w+)\s*,\s*(\w+)/g) { push @{$prefixes{$2}}, $1; }
  while (/\bTEST(_F|_P)?\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)/g) {
    my ($kind, $suite, $test) = ($1 // "", $2, $3); $n++;
    if ($kind eq "_P") { print "$ARGV $_/$suite.$test/\n" for @{$prefixes{$suite} // []}; }
    else { print "$ARGV $suite.$test\n"; }
  }
  print "$ARGV -\n" unless $n;' $files)
# The tests CMakeLists.txt registers itself (a host program run as a test)
# need no source from here, but count as selected.
registered=$(grep -oE 'add_test\(NAME [A-Za-z0-9_./]+' ../CMakeLists.txt | awk '{ print $2 }')
IFS='|' read -ra alternatives <<< "$filter"
for alt in "${alternatives[@]}"; do
  awk -v re="$alt" '$2 != "-" && $2 ~ re { found = 1 } END { exit !found }' <<< "$names" ||
    awk -v re="$alt" '$0 ~ re { found = 1 } END { exit !found }' <<< "$registered" ||
    { echo "test_sources: '$alt' selects no test under tests/ or of CMakeLists.txt" >&2; exit 1; }
done
awk -v re="$filter" '
  { dir = $1; sub(/\/.*/, "", dir) }
  $2 == "-" { helpers[dir] = helpers[dir] " " $1; next }
  $2 ~ re && !($1 in chosen) { chosen[$1] = 1; used[dir] = 1; list = list " " $1 }
  END {
    for (d in used) list = list helpers[d]
    n = split(list, all, " "); out = ""
    for (i = 1; i <= n; i++) out = out (out == "" ? "" : ";") "tests/" all[i]
    print out
  }' <<< "$names"
