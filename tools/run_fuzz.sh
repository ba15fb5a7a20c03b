#!/usr/bin/env bash
# Runs every fuzz target of a fuzz tree for SECONDS each over its seed
# corpus (tests/fuzz/corpus/<target>/, read only) and a working corpus that
# grows in the tree (BUILD/corpus/<target>/). A crash, a hang, a leak or a
# sanitizer report fails the run; its input is kept under BUILD/artifacts/.
# Where the tree has no targets (no clang), the corpus replay of the plain
# tree stands in: every seed and saved crash, and seeded mutations of them.
#   usage: tools/run_fuzz.sh FUZZ_BUILD SECONDS PLAIN_BUILD [TARGET_REGEX]
set -uo pipefail
fuzz_build=$1 seconds=$2 plain_build=$3 only=${4:-.}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$fuzz_build"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run_fuzz: no fuzz targets in $fuzz_build (clang missing?); replaying the corpus instead"
  cd "$plain_build" && exec ctest --output-on-failure -R 'FuzzCorpus'
fi
passed=0 failed=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  [[ $name =~ $only ]] || continue
  seeds="$root/tests/fuzz/corpus/$name"
  work="$fuzz_build/corpus/$name"
  artifacts="$fuzz_build/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  echo "== $name: $seconds s"
  if ASAN_OPTIONS=abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     LSAN_OPTIONS=suppressions="$root/tests/fuzz/lsan.supp" \
     "$bin" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -malloc_limit_mb=1024 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" > "$fuzz_build/$name.log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$fuzz_build/$name.log" | tail -2
    passed=$((passed + 1))
  else
    echo "$name FAILED; its input is in $artifacts/, its log $fuzz_build/$name.log:"
    grep -E "ERROR|SUMMARY|==[0-9]+==|Test unit written|#[0-9]+ +in " "$fuzz_build/$name.log" | head -20
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
