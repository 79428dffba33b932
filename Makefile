# The two commands a new user needs: `make run` and `make test`.
# Both install missing Debian packages first (tools/bootstrap.sh), and are quick when all is present.
# `make test` checks the layout, runs the tests of both builds and lists every skipped test with
# its reason.

APP ?= viewer
BUILD := build
ASAN_BUILD := build-asan
BENCH_BUILD := build-bench
PACKAGE_BUILD := build-package
PREFIX ?= /usr/local
CMAKE_FLAGS := -G Ninja -Wno-dev
CTEST := ctest --output-on-failure --no-tests=error -j2

.PHONY: all build run test test-plain test-asan bench bench-build bench-smoke install package windows format clean

all: build

build:
	@tools/bootstrap.sh build
	@tools/configure.sh $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

# Builds the four programs only (no test suite), then runs APP: viewer, glowsmith, installer or
# adaptersheet (which needs no display).
PROGRAMS := VexilAnimationViewer GlowSmith VexilInstaller AdapterSheet

run:
	@tools/bootstrap.sh run
	@tools/bootstrap.sh build
	@tools/configure.sh $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) --target $(PROGRAMS)
	@tools/run.sh $(BUILD) $(APP)

test:
	@tools/bootstrap.sh test
	@echo "== layout (clang-format) =="
	@git ls-files '*.h' '*.hpp' '*.cpp' | xargs clang-format --dry-run -Werror
	@tools/check_case.sh
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-asan

test-plain:
	@tools/configure.sh $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXIL_BUILD_TESTS=ON >/dev/null
	@cmake --build $(BUILD)
	@echo "== tests (release build) =="
	@$(CTEST) --test-dir $(BUILD) -O $(BUILD)/Testing/console.log; status=$$?; \
	  tools/skipped_tests.sh $(BUILD) $(BUILD)/Testing/console.log "release build"; exit $$status

test-asan:
	@tools/configure.sh $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEXIL_SANITIZE=ON -DVEXIL_BUILD_TESTS=ON >/dev/null
	@cmake --build $(ASAN_BUILD)
	@echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(CTEST) --test-dir $(ASAN_BUILD) -O $(ASAN_BUILD)/Testing/console.log; status=$$?; \
	  tools/skipped_tests.sh $(ASAN_BUILD) $(ASAN_BUILD)/Testing/console.log "AddressSanitizer build"; exit $$status

# Every benchmark program, each case against its peers or floors, and one summary table at the end.
bench: bench-build
	@tools/bench.sh $(BENCH_BUILD)

# Every benchmark once, briefly: fails when a benchmark no longer builds or runs (CI); no figure
# is checked.
bench-smoke: bench-build
	@tools/bench.sh $(BENCH_BUILD) --benchmark_min_time=0.01 --benchmark_repetitions=1

bench-build:
	@tools/bootstrap.sh bench
	@tools/configure.sh $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVEXIL_BUILD_TESTS=OFF -DVEXIL_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD)

# `make install PREFIX=/opt/vexil DESTDIR=/tmp/stage`: the programs (stripped), demo sheets, README,
# desktop entries, icons, AppStream metadata, manual pages and bash completions under PREFIX
# (default /usr/local).
install:
	@$(MAKE) --no-print-directory build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package vexil-toolset_<version>-<revision>_amd64.deb in the checkout, checked by
# lintian (its informational tags shown too; `make test` fails on hardening and section tags).
package:
	@tools/bootstrap.sh package
	@tools/configure.sh $(PACKAGE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVEXIL_BUILD_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build $(PACKAGE_BUILD)
	@rm -f $(PACKAGE_BUILD)/vexil-toolset_*.deb
	@cd $(PACKAGE_BUILD) && cpack -G DEB
	@rm -f vexil-toolset_*_amd64.deb
	@cp $(PACKAGE_BUILD)/vexil-toolset_*_amd64.deb .
	@echo "== lintian =="
	@lintian --fail-on error --display-info vexil-toolset_*_amd64.deb
	@ls vexil-toolset_*_amd64.deb

# AdapterSheet for Windows, cross-built with mingw-w64: dist/windows/AdapterSheet-i686.exe (the
# 32-bit program) and AdapterSheet-x86_64.exe (for a 64-bit Wine), each statically linked and
# stripped, with its version resource and manifest.
WINDOWS_BUILD := build-windows
windows:
	@tools/bootstrap.sh windows
	@mkdir -p dist/windows
	@for arch in i686 x86_64; do \
	  cmake -S adaptersheet/windows -B $(WINDOWS_BUILD)/$$arch $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DVEXIL_WINDOWS_ARCH=$$arch >/dev/null && \
	  cmake --build $(WINDOWS_BUILD)/$$arch --target AdapterSheet && \
	  cp $(WINDOWS_BUILD)/$$arch/AdapterSheet-$$arch.exe dist/windows/ || exit 1; done
	@ls dist/windows/AdapterSheet-*.exe

# Lays out every C++ file of the tree with its .clang-format (hand-laid tables are fenced).
format:
	@tools/bootstrap.sh format
	@git ls-files '*.h' '*.hpp' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD) build-memcheck build-fuzz dist
	rm -f vexil-toolset_*_amd64.deb

# Decoder checks outside CI: the BMP decoder's tests under valgrind memcheck, a short libFuzzer
# run of the BMP decoder seeded with the BMP corpus, then one of every picture format's size
# checks and reader (picture_fuzz, its first byte picks the format; crashes in
# build-fuzz/picture-crashes/). The fuzzer decodes with the programs' own limits, so
# an input that takes over 2 GiB or FUZZ_INPUT_SECONDS counts as a crash (a size bomb). Crash
# inputs land in build-fuzz/bmp-crashes/; keep each one in platform/bitmap/tests/regressions/
# once it is fixed.
MEMCHECK_BUILD := build-memcheck
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 60
FUZZ_INPUT_SECONDS := 10
FUZZ_RSS_MB := 2048
BMP_CORPUS := ../shared/testdata/bmpsuite
VALGRIND := valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --track-origins=yes

.PHONY: memcheck fuzz

memcheck:
	@tools/bootstrap.sh memcheck
	@tools/configure.sh $(MEMCHECK_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEXIL_BUILD_TESTS=ON >/dev/null
	@cmake --build $(MEMCHECK_BUILD) --target bmp_corpus_tests bmp_decoder_tests
	@echo "== BMP decoder under valgrind memcheck =="
	@for t in bmp_corpus_tests bmp_decoder_tests; do \
	  QT_QPA_PLATFORM=offscreen $(VALGRIND) $(MEMCHECK_BUILD)/platform/bitmap/$$t || exit 1; done

fuzz:
	@tools/bootstrap.sh fuzz
	@CC=clang CXX=clang++ tools/configure.sh $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVEXIL_BUILD_TESTS=OFF -DVEXIL_BUILD_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target bmp_decoder_fuzz
	@mkdir -p $(FUZZ_BUILD)/bmp-corpus $(FUZZ_BUILD)/bmp-crashes
	@$(FUZZ_BUILD)/platform/bitmap/bmp_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -rss_limit_mb=$(FUZZ_RSS_MB) -malloc_limit_mb=$(FUZZ_RSS_MB) -timeout=$(FUZZ_INPUT_SECONDS) \
	  -artifact_prefix=$(FUZZ_BUILD)/bmp-crashes/ $(FUZZ_BUILD)/bmp-corpus \
	  $(wildcard $(BMP_CORPUS)/g $(BMP_CORPUS)/q $(BMP_CORPUS)/b) platform/bitmap/tests/regressions
	@cmake --build $(FUZZ_BUILD) --target picture_fuzz
	@mkdir -p $(FUZZ_BUILD)/picture-corpus $(FUZZ_BUILD)/picture-crashes
	@$(FUZZ_BUILD)/platform/bitmap/picture_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  -rss_limit_mb=$(FUZZ_RSS_MB) -malloc_limit_mb=$(FUZZ_RSS_MB) -timeout=$(FUZZ_INPUT_SECONDS) \
	  -artifact_prefix=$(FUZZ_BUILD)/picture-crashes/ $(FUZZ_BUILD)/picture-corpus
