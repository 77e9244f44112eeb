# The way in: `make run` and `make test`. Everything else is set up by these.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_BENCH?= build-bench
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# ccache: paths relative to the checkout, so other clones and work trees hit the same entries.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Sources compile in batches (see cmake/unity.cmake); UNITY=OFF compiles them one by one.
UNITY      ?= ON
CMAKE_FLAGS = -G Ninja -DORVIK_WERROR=$(if $(CI),ON,OFF) -DORVIK_UNITY=$(UNITY)
# CI compiles the benchmarks with everything else (without running them), so they can't rot.
BENCH_IN_BUILD ?= $(if $(CI),ON,OFF)

.PHONY: deps configure build run test test-fast test-asan bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVIK_BENCH=$(BENCH_IN_BUILD) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/orvik

# The whole suite, then the same tests under ASan and UBSan. The sanitizer build is optimised
# lightly: at -O0 the table and reference tests spend minutes in sanitizer checks.
test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600
	@$(MAKE) --no-print-directory test-asan

test-fast: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600

test-asan: deps
	@cmake -S . -B $(BUILD_ASAN) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DORVIK_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) -j $(JOBS) --output-on-failure --timeout 900

bench: deps
	@cmake -S . -B $(BUILD_BENCH) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DORVIK_TESTS=OFF -DORVIK_BENCH=ON >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS) --target run_benchmarks

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH)
