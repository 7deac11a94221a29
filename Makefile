# Kestrelcut: the two set-up commands are `make run` and `make test`; both install what is
# missing first (scripts/bootstrap, idempotent).

JOBS ?= $(shell nproc)
TEST_BUILD ?= build/test
RELEASE_BUILD ?= build/release
# The benchmarks run on one core (BENCH_CPU), so that the ratios they print compare like with
# like on a busy machine; an empty BENCH_PIN runs them unpinned.
BENCH_CPU ?= 0
BENCH_PIN ?= $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c $(BENCH_CPU))

# Qt's automoc keeps a stamp that is not renewed when a header with Q_OBJECT joins a target of an
# existing build tree, and linking then fails on missing meta-objects. Dropping the stamps makes
# automoc look at every target again (it regenerates only what changed).
RESTAMP = find $(1) -path '*_autogen/timestamp' -delete 2>/dev/null || true

.PHONY: all bootstrap test test-build bench run screenshots clean

all: test-build

bootstrap:
	@bash scripts/bootstrap

$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKC_SANITIZE=ON -DKC_BUILD_TESTS=ON -DKC_BUILD_TOOLS=OFF

test-build: bootstrap $(TEST_BUILD)/build.ninja
	@$(call RESTAMP,$(TEST_BUILD))
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: test-build
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

$(RELEASE_BUILD)/build.ninja:
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKC_BUILD_TESTS=OFF -DKC_BUILD_BENCHMARKS=ON

bench: bootstrap $(RELEASE_BUILD)/build.ninja
	@$(call RESTAMP,$(RELEASE_BUILD))
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@for b in $(RELEASE_BUILD)/benchmarks/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && $(BENCH_PIN) "$$b" || true; done

run: bootstrap $(RELEASE_BUILD)/build.ninja
	@$(call RESTAMP,$(RELEASE_BUILD))
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target kestrelcut
	bash scripts/register-desktop "$(abspath $(RELEASE_BUILD))/app/ui/kestrelcut"
	$(RELEASE_BUILD)/app/ui/kestrelcut

# Renders named states of the window to PNG in build/screenshots/, for people to look at.
screenshots: bootstrap $(RELEASE_BUILD)/build.ninja
	@$(call RESTAMP,$(RELEASE_BUILD))
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target kestrelcut-screenshots kestrelcut-artwork-sheet
	mkdir -p build/screenshots
	xvfb-run -a -s "-screen 0 1920x1200x24" $(RELEASE_BUILD)/app/ui/kestrelcut-screenshots build/screenshots
	xvfb-run -a -s "-screen 0 1920x1200x24" $(RELEASE_BUILD)/app/ui/kestrelcut-artwork-sheet build/screenshots

clean:
	rm -rf build
