# Entry points for developers and CI. Every target that builds first makes
# sure the Debian packages the build needs are installed.

SHELL := /bin/bash

BUILD      ?= build/release
BUILD_ASAN ?= build/asan
BUILD_TSAN ?= build/tsan
PREFIX     ?= /usr/local
BUILD_FUZZ ?= build/fuzz
# Seconds each fuzz target runs: `make fuzz` for minutes, `make fuzz-brief` (CI) briefly.
FUZZ_SECONDS ?= 300
FUZZ_BRIEF_SECONDS ?= 20
# One compile job per core, but no more than one per GiB of free memory, so a
# build on a small or busy machine is not cut short by the out-of-memory killer.
JOBS       ?= $(shell c=$$(nproc); m=$$(awk '/^MemAvailable:/ {print int($$2 / 1048576)}' /proc/meminfo 2>/dev/null); \
                [ -n "$$m" ] && [ "$$m" -lt "$$c" ] && c=$$m; [ "$$c" -lt 1 ] && c=1; echo $$c)

PACKAGES := cmake ninja-build g++ libicu-dev libexpat1-dev zlib1g-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev \
            antlr libantlr-dev libturbojpeg0-dev libtiff-dev libdeflate-dev uuid-dev pkgconf libssl-dev nlohmann-json3-dev libcurl4-openssl-dev \
            clang libclang-rt-14-dev ccache

# Compiles go through ccache where it is installed. Its settings come from
# here, not from a user's ccache.conf: paths are taken relative to this
# checkout and the build folder is not hashed, so a fresh clone anywhere
# reuses the objects of a developer's trees on the same machine. The cache
# holds compiler output only; every test still runs.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# Looked up by the shell of each configure step, after `deps` has run: on a
# fresh machine deps installs ccache, so the first build already fills the
# cache.
LAUNCHER = $$(c=$$(command -v ccache) && echo "-DCMAKE_C_COMPILER_LAUNCHER=$$c -DCMAKE_CXX_COMPILER_LAUNCHER=$$c")

# Tests that exercise threads; they also run under ThreadSanitizer.
TSAN_TESTS ?= StoredTextScan|ParallelPartsThreads|SerialThreads|DbStorageThreads|DeferredFieldFilesThreads|SequenceThreads|SequenceFunctionThreads|SparseBitSetThreads|Task|Log|ClientContext|Tls|Statistics|ArrayRefCount|Blowfish|RecordSorter|ThreadedSort|IndexBuild|TableThreads|DatabaseThreadedOpen|DatabaseThreads|DatabaseClients|DiagnoseOnTasks|DiagnoseThreads.Ends|UUID|Prepared.Threads|StatementRunThreads|StatementRuns.AChangeFromAnotherThread|StatementRuns.RowsReadAheadOnOneThread|StatementRuns.AKeptQueryFirstReachingItsRowsOnAnotherThread|StatementRuns.AStatementRefusedPastAProceduresDerivedTable|NotificationCenterThreads|EventRunner|ExplainHeaderTest|ParseThreads|XmlDump.AFaultFarIntoALongDump|XmlDump.ATableDumpIsTheDocument|TransactionThreads|Install.HostLinked|ColumnRunsDifferential|DatabaseTest.ACommitSyncsItsVolumesTogether

# The random SQL differentials against SQLite over many seeds: each runs
# DIFFERENTIAL_SEEDS seeds from DIFFERENTIAL_FIRST_SEED on (the suite runs
# a few of each).
DIFFERENTIAL_SEEDS ?= 3000
DIFFERENTIAL_FIRST_SEED ?= 1
DIFFERENTIAL_TESTS ?= QueryRandomDifferential.Random*:QueryScriptRandomDifferential.*

.PHONY: all deps build test build-asan test-asan build-tsan test-tsan fuzz-build fuzz fuzz-brief bench bench-peers run install install-configure clean differential

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; \
	fi

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

build: deps $(BUILD)/build.ninja
	@# A tree that `make install` configured alone gets its tests back.
	@if grep -q '^ZK_BUILD_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DZK_BUILD_TESTS=ON -DZK_BUILD_BENCHMARKS=ON; fi
	@# A tree configured before ccache was installed compiles through it now.
	@if command -v ccache >/dev/null && ! grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) $(LAUNCHER); fi
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

differential: build
	cd $(BUILD) && ZK_DIFFERENTIAL_SEEDS=$(DIFFERENTIAL_SEEDS) ZK_DIFFERENTIAL_FIRST_SEED=$(DIFFERENTIAL_FIRST_SEED) \
	  ./test_sql --gtest_filter='$(DIFFERENTIAL_TESTS)'

# The sanitizer trees build what they run: no benchmarks; the ThreadSanitizer
# tree only the sources of the tests TSAN_TESTS selects.
build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=address \
	  -DZK_BUILD_BENCHMARKS=OFF $(LAUNCHER)
	cmake --build $(BUILD_ASAN) -j $(JOBS)

test-asan: build-asan
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

build-tsan: deps
	@sources=$$(tools/test_sources.sh '$(TSAN_TESTS)') && \
	echo "cmake -S . -B $(BUILD_TSAN) ... -DZK_TEST_SOURCES=<the sources of TSAN_TESTS>" && \
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=thread \
	  -DZK_BUILD_BENCHMARKS=OFF "-DZK_TEST_SOURCES=$$sources" $(LAUNCHER)
	cmake --build $(BUILD_TSAN) -j $(JOBS)

test-tsan: build-tsan
	cd $(BUILD_TSAN) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'
	@# Where the full tree ran its tests after the last change to a test
	@# source, the filter must select there no test this tree lacks
	@# (parameter suffixes aside: sanitizer trees run fewer seeds of some, and
	@# the filter is matched without them, as the tree's source list is).
	@if [ -f $(BUILD)/Testing/Temporary/LastTest.log ] && \
	    [ -z "$$(find tests -name '*.cpp' -newer $(BUILD)/Testing/Temporary/LastTest.log | head -1)" ]; then \
	  list() { (cd $$1 && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | \
	            sed -E 's#^([^/ ]+/[^/ ]+)/.*#\1#' | grep -E '$(TSAN_TESTS)' | sort -u); }; \
	  missing=$$(comm -23 <(list $(BUILD)) <(list $(BUILD_TSAN))); \
	  if [ -n "$$missing" ]; then echo "test-tsan: TSAN_TESTS selects tests this tree did not build:"; \
	    echo "$$missing" | head -20; exit 1; fi; \
	  echo "test-tsan: every test TSAN_TESTS selects in $(BUILD) ran here"; fi

# The fuzz targets of tests/fuzz in a clang tree of their own (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer); without clang the corpus
# replay of the plain tree runs in their place.
fuzz-build: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZK_FUZZ=ON $(LAUNCHER) && \
	  cmake --build $(BUILD_FUZZ) -j $(JOBS); \
	else $(MAKE) build; fi

fuzz: fuzz-build
	tools/run_fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(BUILD) $(FUZZ_TARGETS)

fuzz-brief: fuzz-build
	tools/run_fuzz.sh $(BUILD_FUZZ) $(FUZZ_BRIEF_SECONDS) $(BUILD) $(FUZZ_TARGETS)

# The library and the one program it runs, not the tests and benchmarks.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target example_hello_sql
	$(BUILD)/examples/example_hello_sql build/hello_sql.zdb

bench: build bench-peers
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# DuckDB, the peer of the scans, runs in node when node is there.
bench-peers:
	@if command -v node >/dev/null 2>&1 && [ ! -d bench/peers/node_modules/@duckdb ]; then \
	  npm install --prefix bench/peers --no-audit --no-fund >/dev/null 2>&1 || echo "DuckDB peer not installed"; \
	fi

# Installs the library, zresources/ beside it, the host headers, the CMake
# package and zkernel.pc under PREFIX (and DESTDIR, for packaging). It
# installs no Debian packages: a tree it configures builds the library alone
# (no tests, no benchmarks). The tree is configured again for PREFIX, so that
# the library folder follows it (lib/<multiarch triplet> under /usr on
# Debian, lib elsewhere) even in a tree first configured for another prefix.
install: install-configure
	cmake --build $(BUILD) -j $(JOBS) --target zkernel
	cmake --install $(BUILD)

install-configure:
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCHMARKS=OFF $(LAUNCHER)
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

clean:
	rm -rf build
