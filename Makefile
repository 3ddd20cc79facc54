# Entry points for people and CI. Each target that builds first installs the
# Debian packages it needs that are missing.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
FUZZ_SECONDS ?= 60

.PHONY: deps configure build suite test fuzz bench format check-format

deps:
	@scripts/install-deps.sh all

# Everything: the suite, its runners, the tests, benchmarks and tools. A build
# directory that `make suite` configured for the suite alone is configured anew
# for everything.
configure: deps
	@cmake --preset $(PRESET) -DQUILLMESH_SUITE_ONLY=OFF >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

# The main job: run the hardware acceptance suite against this build's runners.
# Installs only the suite's packages and builds only hardware_e2e, the five
# runners and the libraries they link. A new build directory is configured for
# the suite alone (a preset's settings for the tests then go unused, and CMake
# need not say so); one configured for everything stays so.
suite:
	@scripts/install-deps.sh suite
	@cmake --preset $(PRESET) --no-warn-unused-cli \
	  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DQUILLMESH_SUITE_ONLY=ON) >/dev/null
	@cmake --build --preset $(PRESET) --target suite
	$(BUILD_DIR)/bin/hardware_e2e

# Every test of the project: unit tests, the runners end to end, the suite's own
# tests against a fake runner, and the suite's twenty cases on the simulated device.
test: build
	ctest --preset $(PRESET)

# Fuzzes the profile reader for FUZZ_SECONDS (its own clang build in build/fuzz).
fuzz: deps
	ipu-package/fuzz/run.sh $(FUZZ_SECONDS)

# Benchmarks, built with optimisation.
bench:
	@$(MAKE) --no-print-directory build PRESET=release
	@for b in build/release/bin/*_bench; do echo "== $$b"; $$b; done

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

check-format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
