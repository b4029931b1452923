# The two commands a newcomer runs; both install what is missing first.
#   make demo  builds everything and prints a diagnostic report of the simulated firmware
#   make test  builds everything and runs the test suite
# Before them a fresh Debian machine needs make and bash, and sudo to install packages unless
# run as root (scripts/install-deps.sh says so when it needs it).
JOBS ?= $(shell nproc)

ifeq ($(shell command -v bash),)
$(error make needs bash, and sudo unless run as root: apt-get install bash sudo)
endif
# A failing stage of any pipeline fails its recipe.
SHELL := bash
.SHELLFLAGS := -euo pipefail -c

.PHONY: test demo deps asan clang format-check windows windows-stress bench package fuzz fleet reproduce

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

# The same tests built by clang: the code must build with either compiler, warnings as errors.
clang: deps
	scripts/install-deps.sh clang
	cmake --preset clang
	cmake --build --preset clang -j$(JOBS)
	ctest --preset clang -j$(JOBS)

# What an operator installs (units, scheduled task, rules) checked as installed, and a fleet of
# simulated machines on Debian's Prometheus, node exporter and Alertmanager (tests/fleet).
fleet: deps
	scripts/install-deps.sh fleet
	cmake --preset debug
	cmake --build --preset debug -j$(JOBS)
	tests/fleet/run.sh build/debug build/fleet

# Fails, rather than passing, where git or clang-format is missing.
format-check:
	scripts/format-check.sh

windows:
	scripts/windows-test.sh

# The x86 and x64 suites under Wine ROUNDS times at STRESS_JOBS jobs (default: twice the cores
# it may use), with every Wine-level event reported; pin it: taskset -c 2,3 make windows-stress
ROUNDS ?= 30
windows-stress:
	scripts/windows-stress.sh $(ROUNDS) $(STRESS_JOBS)

# The tables of docs/performance.md: instructions counted by callgrind, allocations, the live
# heap, and valgrind's leak check; it fails when a goal is missed. The timing benchmark
# (build/release/bench/vesk_bench) is built beside them and run by hand.
bench: deps
	scripts/install-deps.sh bench
	cmake --preset release
	cmake --build --preset release -j$(JOBS) \
	  --target vesk_invoke_cost vesk_invoke_memory vesk_session_cycles vesk_bench
	bench/invoke_cost.py build/release/bench/vesk_invoke_cost --check; cost=$$?; \
	  bench/invoke_memory.py build/release/bench --check; memory=$$?; \
	  test $$cost -eq 0 && test $$memory -eq 0

# The release archives, each folder with SHA256SUMS over what it holds:
#   build/release/packages      VeskCommands-<version>-linux-<machine>.tar.gz (and -debug.tar.gz,
#                               the binaries' debug information) and the pure wheel
#                               vesk-<version>-py3-none-any.whl
#   build/windows/packages      VeskCommands-<version>-win32.zip (x86, and -debug.zip) and the
#                               wheel vesk-<version>-py3-none-win32.whl with the x86 DLL inside
#   build/windows-x64/packages  VeskCommands-<version>-win64.zip (x64, and -debug.zip) and the
#                               wheel vesk-<version>-py3-none-win_amd64.whl with the x64 DLL
# The wheels are built offline with Debian's setuptools, wheel and pip. Every archive and
# wheel holds THIRD-PARTY-NOTICES and a CycloneDX bill of materials (also beside each archive,
# as <archive>.cdx.json); the same commit gives the same bytes (`make reproduce` checks it):
# every time stamp is SOURCE_DATE_EPOCH, by default the last commit's time.
PYTHON ?= /usr/bin/python3
RELEASE_EPOCH := $(or $(SOURCE_DATE_EPOCH),$(shell git log -1 --format=%ct 2>/dev/null),0)
package: export SOURCE_DATE_EPOCH = $(RELEASE_EPOCH)
package: deps
	scripts/install-deps.sh windows
	cmake --preset release
	cmake --build --preset release -j$(JOBS)
	rm -rf build/release/packages build/windows/packages build/windows-x64/packages
	$(PYTHON) python/make_wheel.py build/release/packages
	cd build/release && cpack
	cmake --preset windows
	cmake --build --preset windows -j$(JOBS)
	$(PYTHON) python/make_wheel.py build/windows/packages --dll build/windows/VeskCommands.dll \
	  --notices build/windows/THIRD-PARTY-NOTICES --components build/windows/release-components.json
	cd build/windows && cpack
	cmake --preset windows-x64
	cmake --build --preset windows-x64 -j$(JOBS)
	$(PYTHON) python/make_wheel.py build/windows-x64/packages \
	  --dll build/windows-x64/VeskCommands.dll --notices build/windows-x64/THIRD-PARTY-NOTICES \
	  --components build/windows-x64/release-components.json
	cd build/windows-x64 && cpack

# `make package` from two clean clones of HEAD, in two folders, one after the other, under two
# umasks, compared byte for byte (the first difference shown by diffoscope); WHAT=quick builds
# only the x86 DLL's files, as CI does.
WHAT ?= full
reproduce: deps
	scripts/install-deps.sh windows
	JOBS=$(JOBS) scripts/reproduce.sh $(WHAT)

# Every fuzz target under libFuzzer for SECONDS seconds each, all at once (one core each, as
# many at a time as there are cores), on its corpus and dictionary; see docs/fuzzing.md.
SECONDS ?= 60
fuzz: deps
	scripts/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)
	scripts/fuzz.sh $(SECONDS)
