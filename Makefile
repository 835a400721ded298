# The two set-up commands of the README: `make run` and `make test`; and for
# shops, `make package`.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_FUZZ ?= build-fuzz
BUILD_TSAN ?= build-tsan
BUILD_PACKAGE ?= build-package
# The tests of code that runs threads, run again under ThreadSanitizer (ctest
# labels every test with the name of its executable).
TSAN_TESTS ?= platform_tests common_tests runtime_tests service_tests service_process_tests scaleproto_tests scalelink_tests configlink_tests \
              converter_tests configurator_data_tests keyboard_tests
FUZZ_SECONDS ?= 60
HOME_DIR   ?= $(CURDIR)/home
JOBS       ?= $(shell nproc)
# One compiler cache and one clang-tidy cache for every build tree of every
# checkout on this machine. Paths are made relative to the checkout and the
# working folder is not hashed, so a fresh clone elsewhere hits what this one
# compiled (its debug information then names the first clone's build folder).
CACHE_HOME ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/zevra
COMPILER_CACHE = env;CCACHE_DIR=$(CACHE_HOME)/ccache;CCACHE_BASEDIR=$(CURDIR);CCACHE_NOHASHDIR=true;CCACHE_MAXSIZE=5G;ccache
CACHED = -DCMAKE_C_COMPILER_LAUNCHER="$(COMPILER_CACHE)" -DCMAKE_CXX_COMPILER_LAUNCHER="$(COMPILER_CACHE)"
# Warnings are errors in our own builds only. Line tables (-g1) are all that the
# stacks of a failed test or a sanitizer report need, at half the build time of
# full debug information.
CMAKE_FLAGS = -G Ninja $(CACHED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVRA_WERROR=ON \
              $(call optimized,-O2)
# The sanitizers' own advice, -O1, keeps their reports exact and halves the build.
SANITIZER_FLAGS = -G Ninja $(CACHED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVRA_WERROR=ON \
                  $(call optimized,-O1) -DZEVRA_BENCH=OFF
optimized = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(1) -g1 -DNDEBUG" \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(1) -g1 -DNDEBUG"

.PHONY: deps build build-sanitize build-tsan build-fuzz run check test check-format tidy test-plain \
        test-sanitize test-tsan fuzz package clean screenshots bench-service

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(BUILD_SAN) $(SANITIZER_FLAGS) -DZEVRA_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)

# Builds and runs the service in the foreground on a home folder of this checkout.
run: build
	./scripts/run-local.sh $(BUILD) $(HOME_DIR)

# Every tracked C++ file as clang-format (the repo's .clang-format) would write it.
check-format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The checks of .clang-tidy over every file the build compiles, one file per job,
# but the code that Qt's moc generates; a file that passed unchanged is not checked again.
tidy: build
	./scripts/tidy-cached.py $(BUILD) $(JOBS) $(CACHE_HOME)/clang-tidy

# The unit tier only, for the loop before a commit: under two minutes on a built tree.
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L '^unit$$'

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt \
	  ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) $(SANITIZER_FLAGS) -DZEVRA_TSAN=ON
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target $(TSAN_TESTS) ZevraSMD

test-tsan: build-tsan
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan-suppressions.txt \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) -L '^($(shell echo $(TSAN_TESTS) | tr ' ' '|'))$$'

# Every libFuzzer target runs for FUZZ_SECONDS on its seed corpus.
build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) $(SANITIZER_FLAGS) -DZEVRA_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers

fuzz: build-fuzz
	./scripts/run-fuzzers.sh $(BUILD_FUZZ)/fuzz $(FUZZ_SECONDS) $(JOBS)

# Every check, one stage after another; each stage's time is printed.
TEST_STAGES = check-format build tidy test-plain build-sanitize test-sanitize build-tsan test-tsan \
              build-fuzz fuzz
test:
	./scripts/run-stages.sh "$(MAKE)" $(TEST_STAGES)

# The Debian packages zevrasmd_<version>_<arch>.deb (the service) and
# czevrasimple_<version>_<arch>.deb (the configurator), built as the tested build
# is (-O2; GCC 12 gives false -Wrestrict alarms at -O3) with Debian's hardening flags.
PACKAGE_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
# The configurator under a virtual display, one picture per page and window, on
# a fresh program folder; prints the folder it wrote them to.
SHOTS_DIR ?= $(CURDIR)/screenshots
screenshots: build
	rm -rf $(SHOTS_DIR) && mkdir -p $(SHOTS_DIR)/home
	printf '[Main]\r\nExportFileDir=$(SHOTS_DIR)/home/SCALEUPLOAD/ExportDir\r\nLogFileDir=$(SHOTS_DIR)/home/SCALEUPLOAD\r\nScrollMessageRow1=\321\342\345\346\350\351 \365\353\345\341 \352\340\346\344\373\351 \344\345\355\374\r\nShopName1=\316\316\316 "\320\356\354\340\370\352\340"\r\nShopName2=\363\353. \313\345\355\350\355\340, 1\r\n[Device127.0.0.10]\r\nIP=127.0.0.10\r\nName=\302\345\361\373 10\r\nUseByType=1\r\n[Device127.0.0.9]\r\nIP=127.0.0.9\r\nName=\302\345\361\373 9\r\nDeviceType=1\r\n' \
	  > $(SHOTS_DIR)/home/CZevraSimple.ini
	printf '[Device127.0.0.100]\r\nIP=127.0.0.100\r\nName=\302\345\361\373 100\r\n' \
	  >> $(SHOTS_DIR)/home/CZevraSimple.ini
	printf '[MODE_RANGES]\r\nAlphaRangeON=1\r\nAlphaRange=770;1539;3079;5641\r\nDigitsAmount=20\r\n' \
	  >> $(SHOTS_DIR)/home/CZevraSimple.ini
	mkdir -p $(SHOTS_DIR)/home/SCALEUPLOAD/ExportDir
	cp configurator/data/tests/data/sclogo.csv $(SHOTS_DIR)/home/SCALEUPLOAD/
	xvfb-run -a -s '-screen 0 1280x1024x24' $(BUILD)/bin/CZevraSimple --home $(SHOTS_DIR)/home \
	  --screenshots $(SHOTS_DIR)

package: deps
	cmake -S . -B $(BUILD_PACKAGE) -G Ninja $(CACHED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVRA_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(PACKAGE_FLAGS) LDFLAGS)"
	cmake --build $(BUILD_PACKAGE) -j $(JOBS) --target ZevraSMD zevra-scalesim CZevraSimple
	cd $(BUILD_PACKAGE) && cpack -G DEB
	@ls $(BUILD_PACKAGE)/zevrasmd_*.deb $(BUILD_PACKAGE)/czevrasimple_*.deb

# The real service loading 1, 50 and 255 simulated scales that answer as slowly
# as real ones (some minutes): times, memory and processor time per exchange
# against their targets. Run it on a quiet machine, not niced.
bench-service: build
	$(BUILD)/bin/service_bench

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_PACKAGE)
