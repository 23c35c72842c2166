# Two commands do all the set-up: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
# The tests of the threads the platform starts: the audio thread, the decoder, the OSC listener.
TSAN_TESTS = engine_tests sound_engine_tests sound_calls_tests osc_message_tests osc_decode_tests osc_socket_tests
JOBS ?= $(shell nproc)

.PHONY: all deps build build-sanitize build-tsan run test test-sanitize test-tsan soak bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "$$(command -v ninja >/dev/null && echo Ninja || echo Unix\ Makefiles)" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  $(BUILD)/bin/kitchen; \
	else \
	  echo "make run: no DISPLAY, starting the instrument under xvfb-run"; \
	  xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD)/bin/kitchen; \
	fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

build-sanitize: deps
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) -G "$$(command -v ninja >/dev/null && echo Ninja || echo Unix\ Makefiles)" -DCMAKE_BUILD_TYPE=Debug -DKITCHEN_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-sanitize: build-sanitize
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900 -LE nosanitize

build-tsan: deps
	@[ -f $(TSAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(TSAN_BUILD) -G "$$(command -v ninja >/dev/null && echo Ninja || echo Unix\ Makefiles)" -DCMAKE_BUILD_TYPE=Debug -DKITCHEN_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)

test-tsan: build-tsan
	@cd $(TSAN_BUILD)/tests && for t in $(TSAN_TESTS); do TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" ./$$t --gtest_brief=1 || exit 1; done

# The soak of the sanitizer build at length (two minutes of it run in test-sanitize).
SOAK_SECONDS ?= 600
soak: build-sanitize
	@cd $(ASAN_BUILD) && KITCHEN_SOAK_SECONDS=$(SOAK_SECONDS) ctest --output-on-failure -L soak --timeout $$(( $(SOAK_SECONDS) + 300 ))

bench: build
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
