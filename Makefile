# Front door: `make run` builds and starts Kivoran in data/ (with a copy of
# the help file), `make test` builds a sanitizer tree and runs every test
# through CTest.
PREFIX ?= /usr/local
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE_DIR := build
TEST_DIR    := build-test

.PHONY: all build run test bench install deps clean

all: build

deps:
	@scripts/install-deps.sh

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

bench: build
	$(RELEASE_DIR)/bench/kivoran_bench
	$(RELEASE_DIR)/bench/kivoran_key_latency_bench $(RELEASE_DIR)/kivoran
	$(RELEASE_DIR)/bench/kivoran_exchange_bench

install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(RELEASE_DIR) $(TEST_DIR)
