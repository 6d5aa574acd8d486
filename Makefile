# The commands of the README. Each installs the Debian packages its job needs first.
.PHONY: deps deps-build build test demo play asan-test tsan-test clean

JOBS ?= $(shell nproc)

# Building and testing; the demo and play need only what builds.
deps:
	@bash scripts/install-deps.sh build test

deps-build:
	@bash scripts/install-deps.sh build

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default -j $(JOBS)

asan-test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The tests under the thread sanitizer (suppressions for the uninstrumented test-server library only,
# set by the test preset).
tsan-test: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The demo builds only what it runs: the player, the content server, the content generator and the
# sample logic module, and the package builder that publishes an update to it.
DEMO_TARGETS = vantor-player vantor-serve vantor-demogen vantor-pack Assembly-Logic

demo: deps-build
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target $(DEMO_TARGETS)
	bash scripts/demo.sh build/default

# The demo by hand: the demo content served on loopback and the player in this terminal, its windows
# answered from the keyboard; the content is generated first when `make demo` has not made it yet.
play: deps-build
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target $(DEMO_TARGETS)
	bash scripts/play.sh build/default

clean:
	rm -rf build
