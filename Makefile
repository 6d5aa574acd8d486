# The two commands of the README. Both install what they need first.
.PHONY: deps build test demo asan-test clean

JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default -j $(JOBS)

asan-test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The demo builds only what it runs: the player, the content server, the content generator and the
# sample logic module.
DEMO_TARGETS = vantor-player vantor-serve vantor-demogen Assembly-Logic

demo: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target $(DEMO_TARGETS)
	bash scripts/demo.sh build/default

clean:
	rm -rf build
