# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build the game, start it
#   make test   install what is missing (test tools too), build, run every test
# and one makes the Debian package:
#   make deb    $(DEB_BUILD)/gorimon_VERSION_ARCH.deb

BUILD      ?= build
RUN_BUILD  ?= build-run
DEB_BUILD  ?= build-deb
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PROFILE_BUILD ?= build-profile
FUZZ_SECONDS ?= 300
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

RUN_PACKAGES  := g++ cmake make pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev \
                 fonts-ipafont-gothic fonts-liberation2 libpng-dev libx11-dev
DEB_PACKAGES  := $(RUN_PACKAGES) dpkg-dev file
TEST_PACKAGES := $(DEB_PACKAGES) libgtest-dev libbenchmark-dev xvfb xdotool imagemagick \
                 clang libclang-rt-14-dev bc x11-utils desktop-file-utils appstream groff-base openbox
PROFILE_PACKAGES := $(TEST_PACKAGES) valgrind

.PHONY: all run test build deps deb-deps test-deps deb bench profile fuzz fuzz-run format install clean

all: build

# Installs only what is missing, so a ready machine never touches apt.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(RUN_PACKAGES))

deb-deps:
	$(call install_missing,$(DEB_PACKAGES))

test-deps:
	$(call install_missing,$(TEST_PACKAGES))

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# A player's build: the game alone, and a newer compiler's new warning
# stays a warning.
run: deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=OFF -DGORIMON_TESTS=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS) --target gorimon
	cd $(RUN_BUILD) && ./gorimon

# Warnings are errors; the tests run in the release build and again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORIMON_WERROR=ON -DGORIMON_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=15

# Speed and size goals; never part of make test's pass or fail.
bench: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON -DGORIMON_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/bench_game
	bench/window_bench.sh $(BUILD)/gorimon

# Where the instructions go: the play tick and a 30-minute bot replay under
# callgrind (counts that repeat exactly, even on a busy machine), top functions.
profile:
	$(call install_missing,$(PROFILE_PACKAGES))
	cmake -S . -B $(PROFILE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DGORIMON_BENCH=ON
	cmake --build $(PROFILE_BUILD) -j $(JOBS) --target gorimon bench_game bot_script
	bench/profile.sh $(PROFILE_BUILD)

# The replay script parser under libFuzzer (clang), for FUZZ_SECONDS. Inputs
# reach 8 KB, past the 4096-byte line limit (the target checks that).
fuzz: test-deps
	$(MAKE) --no-print-directory fuzz-run

fuzz-run:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DGORIMON_FUZZ=ON -DGORIMON_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus && cp fuzz/corpus/* $(FUZZ_BUILD)/corpus/
	$(FUZZ_BUILD)/fuzz/fuzz_script -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 \
	  $(FUZZ_BUILD)/corpus >$(FUZZ_BUILD)/fuzz.log 2>&1; status=$$?; tail -12 $(FUZZ_BUILD)/fuzz.log; exit $$status

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

install: deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=OFF -DGORIMON_TESTS=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS)
	cmake --install $(RUN_BUILD)

# The package installs under /usr; make test builds, checks, installs and
# removes one too (tests/package_test.sh).
deb: deb-deps
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=OFF -DGORIMON_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RUN_BUILD) $(DEB_BUILD) $(PROFILE_BUILD)
