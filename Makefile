# The two commands a new user needs: `make run` and `make test`.
# Both install missing Debian packages first (tools/bootstrap.sh), and are quick when all is present.

APP ?= viewer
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
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) build-memcheck build-fuzz

# BMP decoder checks outside CI: the decoder's tests under valgrind memcheck, and a short
# libFuzzer run seeded with the BMP corpus. Crash inputs land in build-fuzz/bmp-crashes/; keep
# each one in platform/bitmap/tests/regressions/ once it is fixed.
MEMCHECK_BUILD := build-memcheck
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 60
BMP_CORPUS := ../shared/testdata/bmpsuite
VALGRIND := valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --track-origins=yes

.PHONY: memcheck fuzz

memcheck:
	@tools/bootstrap.sh memcheck
	@cmake -S . -B $(MEMCHECK_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEXIL_BUILD_TESTS=ON >/dev/null
	@cmake --build $(MEMCHECK_BUILD) --target bmp_corpus_tests bmp_decoder_tests
	@echo "== BMP decoder under valgrind memcheck =="
	@for t in bmp_corpus_tests bmp_decoder_tests; do \
	  QT_QPA_PLATFORM=offscreen $(VALGRIND) $(MEMCHECK_BUILD)/platform/bitmap/$$t || exit 1; done

fuzz:
	@tools/bootstrap.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVEXIL_BUILD_TESTS=OFF -DVEXIL_BUILD_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target bmp_decoder_fuzz
	@mkdir -p $(FUZZ_BUILD)/bmp-corpus $(FUZZ_BUILD)/bmp-crashes
	@$(FUZZ_BUILD)/platform/bitmap/bmp_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -artifact_prefix=$(FUZZ_BUILD)/bmp-crashes/ $(FUZZ_BUILD)/bmp-corpus \
	  $(wildcard $(BMP_CORPUS)/g $(BMP_CORPUS)/q $(BMP_CORPUS)/b) platform/bitmap/tests/regressions
