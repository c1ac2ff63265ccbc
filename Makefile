# Two commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
TEST_DIR := build/test
RELEASE_DIR := build/release

.PHONY: all setup build test run bench fuzz soak clean

all: build

setup:
	@bash scripts/setup.sh

$(TEST_DIR)/build.ninja: | setup
	cmake -S . -B $(TEST_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQORVAT_SANITIZE=ON -DQORVAT_BUILD_TESTS=ON

$(RELEASE_DIR)/build.ninja: | setup
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release \
	  -DQORVAT_BUILD_TESTS=OFF -DQORVAT_BUILD_BENCH=ON

build: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR)

test: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

run: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) --target qorvat
	./$(RELEASE_DIR)/src/qorvat

bench: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR)
	@set -e; for b in $(RELEASE_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

fuzz soak:
	@echo "make $@: nothing to run yet"

clean:
	rm -rf build
