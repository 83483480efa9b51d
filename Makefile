# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build the game, start it
#   make test   install what is missing (test tools too), build, run every test
#   make web    install what is missing, build the browser version into build-web/site
#   make serve  make web, then serve it and its board on http://127.0.0.1:8000/ (PORT=N for another)
# and one makes the Debian packages from debian/ (dpkg-buildpackage):
#   make deb    $(DEB_BUILD)/gorimon_VERSION_ARCH.deb, and the source package beside it

BUILD      ?= build
RUN_BUILD  ?= build-run
DEB_BUILD  ?= build-deb
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PROFILE_BUILD ?= build-profile
WEB_BUILD  ?= build-web
FUZZ_SECONDS ?= 300
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

RUN_PACKAGES  := g++ cmake make pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev \
                 fonts-ipafont-gothic fonts-liberation2 libpng-dev libx11-dev libcurl4-openssl-dev
# The board server (gorimon-server): HTTP, its two stores, the recordings' hash;
# its tests start a throwaway PostgreSQL cluster and talk to it from Python.
SERVER_PACKAGES := libboost-dev libsqlite3-dev libpq-dev nettle-dev
DEB_PACKAGES  := $(RUN_PACKAGES) build-essential debhelper dpkg-dev
TEST_PACKAGES := $(DEB_PACKAGES) lintian strace libgtest-dev libbenchmark-dev xvfb xdotool imagemagick \
                 clang libclang-rt-14-dev bc x11-utils desktop-file-utils appstream groff-base openbox chromium socat \
                 firefox-esr $(SERVER_PACKAGES) postgresql python3
# make bench-server: the load generator, and the HTTP libraries it weighed.
BENCH_SERVER_PACKAGES := $(TEST_PACKAGES) wrk libcpp-httplib-dev libmicrohttpd-dev
PROFILE_PACKAGES := $(TEST_PACKAGES) valgrind
# The browser build: Debian's emscripten, whose emcc needs Debian's acorn
# (found through NODE_PATH); it uses none of SDL, FreeType or libpng.
WEB_PACKAGES  := emscripten node-acorn python3 lame
EMENV         := NODE_PATH=/usr/share/nodejs

.PHONY: all run test test-release test-asan test-package test-fuzz build deps deb-deps test-deps deb deb-build bench \
        profile fuzz fuzz-run format install clean \
        web web-deps web-build serve npm-deps install-npm bench-web \
        server-deps bench-server-deps bench-server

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

web-deps:
	$(call install_missing,$(WEB_PACKAGES))

server-deps:
	$(call install_missing,$(SERVER_PACKAGES))

bench-server-deps:
	$(call install_missing,$(BENCH_SERVER_PACKAGES))

# The browser test drives Chromium with puppeteer-core (never a downloaded
# browser), pinned by tests/web/package-lock.json. A node that ships its own
# npm stands in for Debian's npm package.
npm-deps:
	@command -v npm >/dev/null 2>&1 || $(MAKE) --no-print-directory install-npm
	@[ tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ] || \
	  (cd tests/web && npm ci --no-audit --no-fund)

install-npm:
	$(call install_missing,npm)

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

# The browser version in $(WEB_BUILD)/site: the Linux build renders the
# glyph file and the icon, emscripten builds the rest.
web: deps web-deps build
	$(MAKE) --no-print-directory web-build

web-build:
	$(EMENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON \
	  -DGORIMON_GLYPH_FILE=$(CURDIR)/$(BUILD)/gorimon.glyphs -DGORIMON_ICON=$(CURDIR)/$(BUILD)/icons/32.png
	$(EMENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page and its hall of fame in one: gorimon-server serves the site
# (precompressed files, content types and cache headers, as a static host
# should send them) and the board, kept in $(BUILD)/board.sqlite; PORT=8001
# for another port.
PORT ?= 8000
serve: server-deps web
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target gorimon-server
	$(BUILD)/gorimon-server --listen 127.0.0.1:$(PORT) --site $(WEB_BUILD)/site --db sqlite:$(BUILD)/board.sqlite

# Warnings are errors; the tests run in the release build and again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. make test runs
# four chains at once, each going on as soon as what it needs is built:
#   release  the build, the browser build, then every suite (the browser
#            build is tested from the release build's suites)
#   asan     the sanitizer build, then every suite again in it
#   package  the Debian packages, then tests/package_test.sh
#   fuzz     the fuzzer, then 15 seconds of fuzzing
# The release chain builds at normal priority, the other three a little
# lower: they take most of the time the release suites leave (those mostly
# wait on the game's clock or a browser), yet still move on a machine that
# other work keeps busy (at the lowest priority they stood still there). Each chain's output shows as it ends; one
# that fails fails make test once the others are done. CTEST_JOBS suites
# run at once in each ctest: more than the cores, as most of them wait.
CTEST_JOBS ?= 6
LOW := nice -n 5
TEST_CHAINS := test-release test-asan test-package test-fuzz

test: test-deps web-deps npm-deps
	@$(MAKE) --no-print-directory -k -j$(words $(TEST_CHAINS)) -Otarget $(TEST_CHAINS)

test-release:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON -DGORIMON_WEB_BUILD=$(CURDIR)/$(WEB_BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory web-build
	cd $(BUILD) && ctest --output-on-failure -j $(CTEST_JOBS)

test-asan:
	$(LOW) cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORIMON_WERROR=ON -DGORIMON_SANITIZE=ON
	$(LOW) cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(CTEST_JOBS)

test-package:
	$(LOW) env -u DEBFULLNAME -u DEBEMAIL packaging/deb.sh $(BUILD)-deb-test -J$(JOBS)
	tests/package_test.sh $(BUILD)-deb-test

test-fuzz:
	$(LOW) cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DGORIMON_FUZZ=ON -DGORIMON_WERROR=ON
	$(LOW) cmake --build $(FUZZ_BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=15

# Speed and size goals; never part of make test's pass or fail.
bench: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON -DGORIMON_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/bench_game
	bench/window_bench.sh $(BUILD)/bench/gorimon-measured

# The board server's figures (bench/README.md): proofs a second, the board
# under 200 connections, idle connections, memory, kill -9 during
# submissions on SQLite and PostgreSQL; and the HTTP libraries it weighed.
bench-server: bench-server-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS) --target gorimon-server gorimon bot_script proof_font
	python3 bench/server_bench.py $(BUILD)

# Where the instructions go: the play tick and a 30-minute bot replay under
# callgrind (counts that repeat exactly, even on a busy machine), top functions.
profile:
	$(call install_missing,$(PROFILE_PACKAGES))
	cmake -S . -B $(PROFILE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DGORIMON_BENCH=ON
	cmake --build $(PROFILE_BUILD) -j $(JOBS) --target gorimon bench_game bot_script
	bench/profile.sh $(PROFILE_BUILD)

# The browser build beside the native game, their runs taking turns (RUNS,
# 5): first frame, what the first visit downloads, the play tick under Node,
# CPU while playing and while the title menu waits (headless Chromium, Xvfb).
bench-web: test-deps web-deps npm-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=ON -DGORIMON_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory web-build
	$(EMENV) cmake --build $(WEB_BUILD) --target tick_bench_node
	node bench/page_bench.mjs $(WEB_BUILD)/site $(BUILD)/bench/gorimon-measured $(BUILD)/bench/tick_bench $(WEB_BUILD)/tick_bench.js \
	  $(BUILD)/gorimon.glyphs

# The replay script parser and the glyph file reader under libFuzzer (clang),
# for FUZZ_SECONDS. Inputs reach 8 KB, past the 4096-byte line limit (the
# target checks that).
fuzz: test-deps
	$(MAKE) --no-print-directory fuzz-run

fuzz-run:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DGORIMON_FUZZ=ON -DGORIMON_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus && cp fuzz/corpus/* $(FUZZ_BUILD)/corpus/
	$(FUZZ_BUILD)/fuzz/fuzz_inputs -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 \
	  $(FUZZ_BUILD)/corpus >$(FUZZ_BUILD)/fuzz.log 2>&1; status=$$?; tail -12 $(FUZZ_BUILD)/fuzz.log; exit $$status

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

install: deps
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release -DGORIMON_WERROR=OFF -DGORIMON_TESTS=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS)
	cmake --install $(RUN_BUILD)

# The Debian packages, built by dpkg-buildpackage from a copy of the
# project's files in $(DEB_BUILD)/gorimon-VERSION; DEBFULLNAME and DEBEMAIL
# name the maintainer. make test builds, lints, installs and purges them too
# (tests/package_test.sh).
deb: deb-deps
	$(MAKE) --no-print-directory deb-build

deb-build:
	packaging/deb.sh $(DEB_BUILD) -J$(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-deb-test $(RUN_BUILD) $(DEB_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PROFILE_BUILD) $(WEB_BUILD)
