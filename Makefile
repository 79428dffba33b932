# The two commands a new user needs: `make run` and `make test`.
# Both install missing Debian packages first (tools/bootstrap.sh), and are quick when all is present.

APP ?= adaptersheet
BUILD := build
ASAN_BUILD := build-asan
BENCH_BUILD := build-bench
CMAKE_FLAGS := -G Ninja -Wno-dev
CTEST := ctest --output-on-failure --no-tests=error -j2

.PHONY: all build run test test-plain test-asan bench clean

all: build

build:
	@tools/bootstrap.sh build
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

run:
	@tools/bootstrap.sh run
	@$(MAKE) --no-print-directory build
	@tools/run.sh $(BUILD) $(APP)

test:
	@tools/bootstrap.sh test
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-asan

test-plain:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXIL_BUILD_TESTS=ON >/dev/null
	@cmake --build $(BUILD)
	@echo "== tests (release build) =="
	@$(CTEST) --test-dir $(BUILD)

test-asan:
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEXIL_SANITIZE=ON -DVEXIL_BUILD_TESTS=ON >/dev/null
	@cmake --build $(ASAN_BUILD)
	@echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST) --test-dir $(ASAN_BUILD)

bench:
	@tools/bootstrap.sh bench
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVEXIL_BUILD_TESTS=OFF -DVEXIL_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD)
	@tools/bench.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
