# The two commands a newcomer runs; both install what is missing first.
#   make demo  builds everything and prints a diagnostic report of the simulated firmware
#   make test  builds everything and runs the test suite
JOBS ?= $(shell nproc)

.PHONY: test demo deps asan format-check windows

deps:
	scripts/install-deps.sh native

test: deps
	cmake --preset debug
	cmake --build --preset debug -j$(JOBS)
	ctest --preset debug -j$(JOBS)

demo: deps
	cmake --preset release
	cmake --build --preset release -j$(JOBS)
	build/release/tools/veskctl/veskctl report

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j$(JOBS)
	ctest --preset asan -j$(JOBS)

format-check:
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

windows:
	scripts/windows-test.sh
