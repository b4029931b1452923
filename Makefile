# The two commands a newcomer runs; both install what is missing first.
#   make demo  builds everything and prints a diagnostic report of the simulated firmware
#   make test  builds everything and runs the test suite
JOBS ?= $(shell nproc)

.PHONY: test demo deps asan format-check windows bench fuzz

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

# The instruction table of docs/performance.md, counted by callgrind; the timing benchmark
# (build/release/bench/vesk_bench) is built beside it and run by hand.
bench: deps
	scripts/install-deps.sh bench
	cmake --preset release
	cmake --build --preset release -j$(JOBS) --target vesk_invoke_cost vesk_bench
	bench/invoke_cost.py build/release/bench/vesk_invoke_cost

# Every fuzz target under libFuzzer for SECONDS seconds each, all at once (one core each, as
# many at a time as there are cores), on its corpus and dictionary; see docs/fuzzing.md.
SECONDS ?= 60
fuzz: deps
	scripts/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)
	scripts/fuzz.sh $(SECONDS)
