# SPDX-License-Identifier: MIT
# Front door: `make run` builds and starts Kivoran in data/ (with a copy of
# the help file), `make test` builds a sanitizer tree and runs every test
# through CTest (a short crash test among them), `make crashtest` kills the
# program at CRASH_POINTS moments (SEED=n for another sequence), as root cuts
# the power under it in POWER_CUT_ROUNDS rounds, and runs the sync model test
# for SYNC_ROUNDS rounds (the same SEED), `make fuzz` builds the
# fuzz targets with clang and runs each for FUZZ_SECONDS. `make install`
# installs into DESTDIR/PREFIX and `make uninstall` removes what it put there;
# `make deb` builds the Debian package in build-deb/ and checks it, and
# `make autopkgtest` runs the package's own tests (debian/tests) on it.
PREFIX ?= /usr/local
DESTDIR ?=
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE_DIR := build
TEST_DIR    := build-test
FUZZ_DIR    := build-fuzz
# The program alone, without tests or benchmarks, for `make install`; a
# test points it at the tree under test.
INSTALL_BUILD_DIR ?= build-install
DEB_DIR     := build-deb
FUZZ_SECONDS ?= 60
CRASH_POINTS ?= 1000
SYNC_ROUNDS ?= 3000
POWER_CUT_ROUNDS ?= 10

.PHONY: all build run test crashtest bench fuzz install uninstall deb autopkgtest deps fuzz-deps deb-deps \
        bench-deps clean \
        format-check

all: build

deps:
	@scripts/install-deps.sh

fuzz-deps:
	@scripts/install-deps.sh fuzz

# After deps, never beside it: two package installs at once would collide.
deb-deps: deps
	@scripts/install-deps.sh deb

bench-deps: deps
	@scripts/install-deps.sh bench

$(RELEASE_DIR)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The help file goes into data/ when data/ has none (in any letter case).
run: build
	@mkdir -p data
	@[ -n "$$(find data -maxdepth 1 -iname KIVORAN.HLP)" ] || cp KIVORAN.HLP data/
	cd data && ../$(RELEASE_DIR)/kivoran

$(TEST_DIR)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	      -DKIVORAN_SANITIZE=ON -DKIVORAN_WERROR=ON

test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The power-cut test ends with 77 where it can have no loop disk (not root,
# no free loop device, no mkfs.ext4), having said why: not a failure.
crashtest: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target kivoran kivoran_crash_test kivoran_sync_model_test \
	      kivoran_power_cut_test
	$(TEST_DIR)/tests/kivoran_crash_test $(TEST_DIR)/kivoran --points $(CRASH_POINTS) $(if $(SEED),--seed $(SEED))
	$(TEST_DIR)/tests/kivoran_power_cut_test $(TEST_DIR)/kivoran --rounds $(POWER_CUT_ROUNDS) || [ $$? -eq 77 ]
	$(TEST_DIR)/tests/kivoran_sync_model_test --rounds $(SYNC_ROUNDS) $(if $(SEED),--seed $(SEED))

# KIVORAN_SYNC_BENCH_MILLION=1 adds a sync of a million cards (a million
# files in the temporary folder). The start-up benchmark times abook beside
# the program: bench-deps installs it.
bench: bench-deps build
	$(RELEASE_DIR)/bench/kivoran_bench
	$(RELEASE_DIR)/bench/kivoran_key_latency_bench $(RELEASE_DIR)/kivoran
	$(RELEASE_DIR)/bench/kivoran_exchange_bench
	$(RELEASE_DIR)/bench/kivoran_paste_bench $(RELEASE_DIR)/kivoran
	$(RELEASE_DIR)/bench/kivoran_sync_bench $(RELEASE_DIR)/kivoran
	$(RELEASE_DIR)/bench/kivoran_query_bench $(RELEASE_DIR)/kivoran
	$(RELEASE_DIR)/bench/kivoran_startup_bench $(RELEASE_DIR)/kivoran
	$(RELEASE_DIR)/bench/kivoran_search_index_size_bench

# Only the layers the targets use are built, with clang and libFuzzer's
# coverage; the g++ trees never need clang.
$(FUZZ_DIR)/build.ninja: CMakeLists.txt | fuzz-deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++ -DKIVORAN_FUZZ=ON -DKIVORAN_TESTS=OFF -DKIVORAN_BENCH=OFF

fuzz: fuzz-deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target kivoran_fuzzers
	scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Install needs the compiler and the libraries, never the package manager:
# it installs no package, and uses Ninja only where it is there.
install:
	[ -f $(INSTALL_BUILD_DIR)/CMakeCache.txt ] || \
	  cmake -S . -B $(INSTALL_BUILD_DIR) $(if $(shell command -v ninja),-G Ninja) \
	        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	        -DKIVORAN_TESTS=OFF -DKIVORAN_BENCH=OFF
	cmake --build $(INSTALL_BUILD_DIR) -j $(JOBS) --target kivoran
	DESTDIR="$(DESTDIR)" scripts/install.sh install $(INSTALL_BUILD_DIR) $(PREFIX)

uninstall:
	DESTDIR="$(DESTDIR)" scripts/install.sh uninstall $(INSTALL_BUILD_DIR) $(PREFIX)

# The build packages and debhelper, lintian: dpkg-buildpackage checks the
# build dependencies but installs none.
deb: deb-deps
	scripts/build-deb.sh $(DEB_DIR)

# The tests of debian/tests on the package just built, installed on this
# machine as a distribution's test run installs it (root, or sudo);
# removed again afterwards unless it was installed before.
autopkgtest: deb
	@sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	installed=$$(dpkg-query -W -f='$${Status}' kivoran 2>/dev/null | grep -c "install ok installed"); \
	status=0; $$sudo autopkgtest $(DEB_DIR)/kivoran_*.deb . -- null || status=$$?; \
	[ "$$installed" -eq 1 ] || $$sudo dpkg -r kivoran >/dev/null; \
	exit $$status

clean:
	rm -rf $(RELEASE_DIR) $(TEST_DIR) $(FUZZ_DIR) $(INSTALL_BUILD_DIR) $(DEB_DIR)

# The sources as clang-format lays them out (.clang-format): run by CI.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
