# The two set-up commands: `make run` and `make test`. Everything else is a helper.
BUILD ?= build
INSTALL_DIR ?= $(BUILD)/install
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
TARGETS ?=
# Unity batches (several .cpp files compiled as one) build a cold tree in a quarter of the time of file by
# file; UNITY=OFF builds file by file (a change to one file then recompiles that file alone). CI builds as
# these commands do, and checks that every file also compiles on its own (tools/check-standalone.py).
UNITY ?= ON
# A build folder keeps the generator and the settings it was first configured with, by these commands or by a
# plain `cmake -S . -B build` (which cannot change its generator): a folder that is there already is configured
# again with its own, and UNITY changes its batches only when named on the command line.
CONFIGURED = $(wildcard $(BUILD)/CMakeCache.txt)
UNITY_NAMED = $(filter-out undefined default file,$(origin UNITY))
# -noreset: an X server resets when its last client leaves, and closes every connection still being set up then;
# beside each other, a test whose first connection was being made as another's last one closed failed so.
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24 -noreset"

# Each command builds what it needs: the two programs for run, editor and install (a fourth of the
# build), the programs and the test programs for test, the benchmarks for bench; build builds all.
PROGRAMS = Marrowfen MarrowfenEditor
TEST_PROGRAMS = $(PROGRAMS) marrowfen_unit_tests marrowfen_gl_tests

.PHONY: deps configure build programs install run editor test-programs test bench clean

deps:
	bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(if $(CONFIGURED),,-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo) \
	  $(if $(or $(UNITY_NAMED),$(if $(CONFIGURED),,new)),-DCMAKE_UNITY_BUILD=$(UNITY)) $(CMAKE_FLAGS)

# TARGETS narrows `make build` to some targets (CI's sanitized build: what it runs).
build: configure
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

install: programs
	cmake --install $(BUILD) --prefix $(INSTALL_DIR)

run: install
	cd $(INSTALL_DIR) && ./Marrowfen

editor: install
	cd $(INSTALL_DIR) && ./MarrowfenEditor

# What `make test` runs (CI builds it as a stage of its own before the tests).
test-programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(TEST_PROGRAMS)

# Tests that need a display run under Xvfb when there is none.
test: test-programs
	cd $(BUILD) && if [ -n "$$DISPLAY" ]; then ctest --output-on-failure -j $(JOBS); \
	  else $(XVFB) ctest --output-on-failure -j $(JOBS); fi

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target marrowfen_bench
	cd $(BUILD) && if [ -n "$$DISPLAY" ]; then ./bench/marrowfen_bench; \
	  else $(XVFB) ./bench/marrowfen_bench; fi

clean:
	rm -rf $(BUILD)
