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
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

run: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) --target qorvat
	./$(RELEASE_DIR)/src/qorvat

bench: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@set -e; for b in $(RELEASE_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

# libFuzzer targets (fuzz/NAME_fuzz.cpp), built with clang; each runs FUZZ_SECONDS.
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
fuzz: setup
	@command -v clang++-16 >/dev/null || apt-get install -y -qq clang-16 libclang-rt-16-dev
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
	  -DCMAKE_CXX_FLAGS="-U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined" \
	  -DQORVAT_SANITIZE=ON -DQORVAT_BUILD_TESTS=OFF -DQORVAT_BUILD_FUZZ=ON
	@set -e; for f in fuzz/*_fuzz.cpp; do t=$$(basename $$f .cpp); \
	  cmake --build $(FUZZ_DIR) --target $$t; mkdir -p $(FUZZ_DIR)/corpus/$$t; \
	  ./$(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus/$$t; done

# Long randomized runs: the model tests of `make test` with many more seeds.
SOAK_SEEDS ?= 300
soak: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target belmistrad_tests
	QORVAT_SOAK_SEEDS=$(SOAK_SEEDS) ./$(TEST_DIR)/belmistrad/belmistrad_tests \
	  --gtest_filter='VaultModel.*'


clean:
	rm -rf build
