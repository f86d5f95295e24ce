# make run    set up, build and start Tevrin
# make check  set up, build and run every test
BUILD ?= build
CHECK_BUILD ?= build-check
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all setup setup-tests configure build run check install clean

all: build

setup:
	bash scripts/setup

setup-tests:
	bash scripts/setup --tests

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Without the test packages the tests are left out of the build.
run: setup
	$(MAKE) build CMAKE_FLAGS="-DTEVRIN_TESTS=OFF -DTEVRIN_BENCH=OFF $(CMAKE_FLAGS)"
	$(BUILD)/src/shell/qt/tevrin

# The tests build in a folder of their own, so switching between the two
# commands rebuilds nothing.
check: setup-tests
	$(MAKE) build BUILD=$(CHECK_BUILD) CMAKE_FLAGS="-DTEVRIN_TESTS=ON -DTEVRIN_BENCH=ON $(CMAKE_FLAGS)"
	ctest --test-dir $(CHECK_BUILD) --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(CHECK_BUILD)
