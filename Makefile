# make run    set up, build and start Tevrin
# make check  set up, build and run every test (both editions)
# make windows  the Windows edition: both programs, the installer and the zips
BUILD ?= build
CHECK_BUILD ?= build-check
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

.PHONY: all setup setup-tests configure build run check check-windows check-win32 check-win64 \
  windows windows-win32 windows-win64 install clean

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
	$(MAKE) check-windows

# The Windows edition's part that stands today, the core and its tests,
# cross-built with mingw-w64 in both architectures; the tests run under Wine.
WIN_ARCH_win32 := i686
WIN_ARCH_win64 := x86_64

check-windows: check-win32 check-win64

WIN_CONFIGURE = cmake -S . -B build-$* -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-$(WIN_ARCH_$*).cmake \
  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTEVRIN_TESTS=ON $(CMAKE_FLAGS)

check-win32 check-win64: check-%: setup-tests
	$(WIN_CONFIGURE)
	cmake --build build-$* -j $(JOBS)
	ctest --test-dir build-$* --output-on-failure -j $(JOBS)

# The same builds as the tests', so that switching rebuilds nothing. The
# installer carries both programs and installs the 64-bit one on a 64-bit
# Windows; a zip of each program stands beside it for portable use.
VERSION := $(shell sed -n 's/^project.tevrin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WINDOWS_OUT ?= build-windows

windows: windows-win32 windows-win64
	mkdir -p $(WINDOWS_OUT)
	makensis -V2 -WX -DVERSION=$(VERSION) \
	  -DOUTFILE=$(abspath $(WINDOWS_OUT))/Tevrin-$(VERSION)-setup.exe \
	  -DEXE32=$$(cat build-win32/tevrin-program.txt) -DEXE64=$$(cat build-win64/tevrin-program.txt) \
	  packaging/windows/tevrin.nsi
	for arch in win32 win64; do \
	  rm -f $(WINDOWS_OUT)/Tevrin-$(VERSION)-$$arch.zip && \
	  zip -j -X -q $(WINDOWS_OUT)/Tevrin-$(VERSION)-$$arch.zip $$(cat build-$$arch/tevrin-program.txt) \
	  || exit 1; \
	done
	ls -l $(WINDOWS_OUT)

windows-win32 windows-win64: windows-%: setup-tests
	$(WIN_CONFIGURE)
	cmake --build build-$* -j $(JOBS)
	@test -f build-$*/tevrin-program.txt || { echo "build-$* makes no Tevrin.exe" >&2; exit 1; }

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(CHECK_BUILD) build-win32 build-win64 $(WINDOWS_OUT)
