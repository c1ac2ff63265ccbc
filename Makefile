# Two commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
TEST_DIR := build/test
RELEASE_DIR := build/release
# A test that runs longer than this (seconds) fails instead of stalling the run.
TEST_TIMEOUT ?= 300

.PHONY: all setup build test run bench shots fuzz fuzz-seeds soak clean dev-service dev-run e2e log inspect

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
	cd $(TEST_DIR) && ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# The program (scripts/run): with no real discovery service configured, the development tree's,
# with the development service started beside it on DEV_PORT (or shared with another run's, and
# stopped when the last run's program quits); a build configured with QORVAT_ZEMK_URL (and
# QORVAT_ZEMK_CA_FILE, QORVAT_ZEMK_SIGNING_KEY, QORVAT_ZEMK_SEALING_KEY) is built and run as it is.
# PROFILE=2 (any name but 1) gives the program folders of its own: a second program to befriend.
PROFILE ?=
run: setup
	@PROFILE='$(PROFILE)' DEV_PORT='$(DEV_PORT)' JOBS='$(JOBS)' QORVAT_ZEMK_URL='$(QORVAT_ZEMK_URL)' \
	  QORVAT_ZEMK_CA_FILE='$(QORVAT_ZEMK_CA_FILE)' QORVAT_ZEMK_SIGNING_KEY='$(QORVAT_ZEMK_SIGNING_KEY)' \
	  QORVAT_ZEMK_SEALING_KEY='$(QORVAT_ZEMK_SEALING_KEY)' bash scripts/run

# The same by hand: `make dev-service` starts qorvat-devservice (test support, built in the
# development tree) in the foreground on DEV_PORT and writes its CA and service.conf into
# SERVICE (with STATE=FILE, what it holds is kept in FILE); `make dev-run` builds build/dev
# from that folder (scripts/dev-build) and starts the program against the service.
SERVICE ?= build/devservice
DEV_PORT ?= 47600
DEV_DIR := build/dev
dev-service: setup
	DEV_DIR=$(DEV_DIR) JOBS=$(JOBS) bash scripts/dev-build --service
	./$(DEV_DIR)/src/qorvat-devservice $(SERVICE) --port $(DEV_PORT) $(if $(STATE),--state $(STATE))

dev-run: setup
	DEV_DIR=$(DEV_DIR) JOBS=$(JOBS) bash scripts/dev-build $(SERVICE)
	./$(DEV_DIR)/src/qorvat

# Two real programs against the development service on virtual displays, driven
# through their windows and read through their logs (scripts/two-programs): they
# claim handles, become friends, write both ways, quit and read the conversation
# back, and one reads what was sent while it was stopped. `make test` runs it as
# the test e2e.TwoPrograms; `make e2e` runs it alone, with screenshots, both logs
# and the service's lines in E2E_DIR, and ROUNDS=N measures A's send to B's decrypt.
# FLOOD=N floods B's port with N datagrams of each kind while A writes to it.
# FLEET=1 (the default here; 0 leaves it out) then adds A's second device to
# A's fleet and signs it out again, both by the words the windows show.
E2E_DIR ?= build/two-programs
FLEET ?= 1
e2e: setup $(TEST_DIR)/build.ninja
	@bash scripts/setup.sh --xvfb
	cmake --build $(TEST_DIR) -j $(JOBS) --target qorvat-e2e qorvat-devservice qorvat-log qorvat-flood
	E2E_PROGRAM=test DEV_PORT=0 JOBS=$(JOBS) FLEET=$(FLEET) bash scripts/two-programs $(E2E_DIR)

# One PNG per named state of the window, shot on a virtual display, into SHOTS_DIR.
SHOTS_DIR ?= build/shots
SHOT_STATES := launch launch-chord launch-mint launch-taken launch-revoked launch-pairing ready-empty ready-list ready-two-friends ready-message-arriving settings-about settings-updates settings-security settings-security-armed settings-language settings-notifications settings-diagnostics settings-log-viewer settings-log-record settings-ideas settings-vault settings-you settings-fleet-one settings-fleet-three fleet-revoke-confirm fleet-page fleet-departure add-device add-device-bound fleet-device-added contact-panel-about contact-panel-manage-armed molecule-panel conversation conversation-active conversation-keypad conversation-link-sheet conversation-marked conversation-molecule settings-base-dozenal settings-base-verse settings-base-hex settings-base-arabic settings-wave settings-wave-summary call-ringing call-dialling call-in-wave call-beam conversation-call-aside conversation-media conversation-media-top conversation-keeping conversation-bridge lang-es-ready lang-es-settings-fleet lang-fr-settings-fleet lang-de-ready lang-pl-ready lang-tr-settings-fleet lang-hi-ready lang-hi-settings-fleet lang-ru-conversation lang-sw-conversation lang-vi-settings-base conversation-attachments viewer-picture conversation-viewer conversation-viewer-info conversation-viewer-image-only reader-text ready-avatar you-page
shots: setup $(RELEASE_DIR)/build.ninja
	@bash scripts/setup.sh --xvfb
	cmake --build $(RELEASE_DIR) --target qorvat_shots
	@mkdir -p $(SHOTS_DIR)
	@set -e; for s in $(SHOT_STATES); do \
	  TMPDIR=$$(mktemp -d) xvfb-run -a -s "-screen 0 1920x1080x24" ./$(RELEASE_DIR)/src/qorvat_shots $$s $(SHOTS_DIR)/$$s.png; \
	  echo "$(SHOTS_DIR)/$$s.png"; done

# The log file as text: `make log` (PROFILE=2: that profile's), or `make log LOG=path` for
# another file; built in the release tree, or in the development tree when only that one is there.
log: setup
	@PROFILE='$(PROFILE)' JOBS='$(JOBS)' bash scripts/run --log $(LOG)

# A Qxd document (a log record written out, any document) as the inspector's
# coloured report: `make inspect FILE=path` (several: FILE="a b"; "-" reads stdin).
inspect: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) --target qorvat-inspect
	./$(RELEASE_DIR)/qxd/qorvat-inspect $(if $(FILE),$(FILE),--help)

bench: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@set -e; for b in $(RELEASE_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

# libFuzzer targets (fuzz/NAME_fuzz.cpp), built with the clang that `scripts/setup.sh
# --fuzz` installs; each runs FUZZ_SECONDS from its committed corpus, at most
# FUZZ_JOBS at a time; new inputs and findings go to build/fuzz/. `make fuzz-seeds`
# rewrites the committed corpora from the harnesses' seeds (the project's writers),
# keeping the inputs of earlier findings (finding-*).
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZ_CLANG := clang-16
FUZZ_TMPDIR ?= $(if $(wildcard /dev/shm),/dev/shm,/tmp)
FUZZ_TARGETS = $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
fuzz:
	@bash scripts/setup.sh --fuzz
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=$(FUZZ_CLANG) -DCMAKE_CXX_COMPILER=$(subst clang,clang++,$(FUZZ_CLANG)) \
	  -DCMAKE_CXX_FLAGS="-U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined" \
	  -DQORVAT_SANITIZE=ON -DQORVAT_BUILD_TESTS=OFF -DQORVAT_BUILD_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_JOBS) -I{} sh -c \
	  'mkdir -p $(FUZZ_DIR)/corpus/{} $(FUZZ_DIR)/findings/{} && cd $(FUZZ_DIR)/findings/{} && \
	   TMPDIR=$(FUZZ_TMPDIR) ../../fuzz/{}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	     ../../corpus/{} $(CURDIR)/fuzz/corpus/{} > ../{}.log 2>&1; s=$$?; \
	   echo "{}: $$(grep -h "stat::number_of_executed_units" ../{}.log | tr -s " " | cut -d: -f4) runs, exit $$s"'

fuzz-seeds: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target $(addsuffix _replay,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do mkdir -p fuzz/corpus/$$t; \
	  find fuzz/corpus/$$t -type f ! -name 'finding-*' -delete; \
	  ./$(TEST_DIR)/fuzz/$${t}_replay --write-seeds fuzz/corpus/$$t; done

# Long randomized runs: the model tests and the kill tests of `make test` (the
# vault's and the byte-table store's) with many more seeds (kill cycles).
SOAK_SEEDS ?= 300
soak: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target belmistrad_tests yelb_tests pelkoro_tests
	QORVAT_SOAK_SEEDS=$(SOAK_SEEDS) ./$(TEST_DIR)/belmistrad/belmistrad_tests \
	  --gtest_filter='VaultModel.*'
	QORVAT_SOAK_SEEDS=$(SOAK_SEEDS) ./$(TEST_DIR)/yelb/yelb_tests --gtest_filter='VaultKillTest.*'
	QORVAT_SOAK_SEEDS=$(SOAK_SEEDS) ./$(TEST_DIR)/pelkoro/pelkoro_tests --gtest_filter='TableKillTest.*'


clean:
	rm -rf build
