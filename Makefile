# Entry points for developers and CI. Every target that builds first makes
# sure the Debian packages the build needs are installed.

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
            antlr libantlr-dev libturbojpeg0-dev libtiff-dev uuid-dev pkgconf libssl-dev nlohmann-json3-dev \
            clang libclang-rt-14-dev

# Tests that exercise threads; they also run under ThreadSanitizer.
TSAN_TESTS ?= StoredTextScan|DeferredFieldFilesThreads|SequenceThreads|SequenceFunctionThreads|SparseBitSetThreads|Task|Log|ClientContext|Tls|Statistics|ArrayRefCount|Blowfish|RecordSorter|ThreadedSort|IndexBuild|TableThreads|DatabaseThreadedOpen|DatabaseThreads|DatabaseClients|DiagnoseOnTasks|DiagnoseThreads.Ends|UUID|Prepared.Threads|StatementRunThreads|ExplainHeaderTest

.PHONY: all deps build test test-asan test-tsan fuzz-build fuzz fuzz-brief bench run install clean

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
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	@# A tree that `make install` configured alone gets its tests back.
	@if grep -q '^ZK_BUILD_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -DZK_BUILD_TESTS=ON -DZK_BUILD_BENCHMARKS=ON; fi
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=address
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=thread
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	cd $(BUILD_TSAN) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The fuzz targets of tests/fuzz in a clang tree of their own (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer); without clang the corpus
# replay of the plain tree runs in their place.
fuzz-build: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZK_FUZZ=ON && \
	  cmake --build $(BUILD_FUZZ) -j $(JOBS); \
	else $(MAKE) build; fi

fuzz: fuzz-build
	tools/run_fuzz.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(BUILD) $(FUZZ_TARGETS)

fuzz-brief: fuzz-build
	tools/run_fuzz.sh $(BUILD_FUZZ) $(FUZZ_BRIEF_SECONDS) $(BUILD) $(FUZZ_TARGETS)

run: build
	$(BUILD)/examples/example_hello_database build/hello.zdb

bench: build
	@# DuckDB, the peer of the scans, runs in node when node is there.
	@if command -v node >/dev/null 2>&1 && [ ! -d bench/peers/node_modules/@duckdb ]; then \
	  npm install --prefix bench/peers --no-audit --no-fund >/dev/null 2>&1 || echo "DuckDB peer not installed"; \
	fi
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# Installs the library, zresources/ beside it, the host headers, the CMake
# package and zkernel.pc under PREFIX. It installs no Debian packages: a
# tree it configures builds the library alone (no tests, no benchmarks).
install:
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCHMARKS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target zkernel
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build
