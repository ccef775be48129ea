# The commands a newcomer types. Each one installs what is missing, then builds.
.PHONY: all deps build build-linux build-win build-asan build-fuzz test test-linux test-win \
        test-asan test-fuzz demo clean \
        lint package bench

all: build

deps:
	@./tools/install-deps

build: deps build-linux build-win

build-linux:
	cmake --preset linux >/dev/null
	cmake --build --preset linux

build-win:
	cmake --preset win >/dev/null
	cmake --build --preset win

build-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan

build-fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

test: deps build build-asan build-fuzz
	@$(MAKE) --no-print-directory test-linux test-asan test-win test-fuzz lint

test-linux:
	ctest --preset linux

test-asan:
	ctest --preset asan

test-win:
	ctest --preset win

test-fuzz:
	ctest --preset fuzz

# clang-format, clang-tidy and cppcheck over the sources (tools/lint).
lint: deps
	@./tools/lint

# The three Debian packages (vitalcaster, vitalcaster-gtk, vitalcaster-watch), the Windows
# installer and zip, into dist/ (tools/package, tools/package-windows); the Windows files signed
# with VC_SIGN_PFX (VC_SIGN_PASSWORD, VC_SIGN_TIMESTAMP) when it is given.
export VC_SIGN_PFX VC_SIGN_PASSWORD VC_SIGN_TIMESTAMP
package: deps build-linux build-win
	@./tools/package

# Every benchmark, one table each (tools/bench).
bench: deps build-linux
	@./tools/bench

demo: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux --target vitalcaster
	@./tools/demo

clean:
	rm -rf build build-win build-asan build-fuzz dist
