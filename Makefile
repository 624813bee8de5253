# make run   installs what is missing, builds and starts the editor
# make test  installs what is missing, builds and runs every test (also under ASan+UBSan)
# Every tree built here treats warnings as errors (KELVORA_WERROR); a plain cmake build does not.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_WERROR=ON

.PHONY: all deps build run test test-fast test-asan test-tsan lint release package fuzz fuzz-regressions bench screenshot format clean

all: build

deps:
	./scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/run-editor $(BUILD) $(FILE)

test-fast: build
	./scripts/with-test-env ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVORA_SANITIZE=ON \
	  -DKELVORA_WERROR=ON

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	./scripts/with-test-env ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-fast test-asan

# The audio-thread tests under ThreadSanitizer (a tree of its own, without the windows).
$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_TSAN=ON \
	  -DKELVORA_BUILD_GUI=OFF -DKELVORA_WERROR=ON

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ./scripts/with-test-env ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

# clang-tidy with the checks in .clang-tidy over every source the tree compiles.
lint: deps
	JOBS=$(JOBS) ./scripts/lint

# The optimised build packagers make, held to no warnings; nothing is run.
$(RELEASE_BUILD)/build.ninja: | deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_WERROR=ON

release: deps $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The Debian package of the release build: $(RELEASE_BUILD)/kelvora_<version>_amd64.deb, then
# checked (its files, and lintian).
package: release
	cd $(RELEASE_BUILD) && cpack -G DEB
	bash tests/app/package_test.sh $(RELEASE_BUILD) --built

$(FUZZ_BUILD)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKELVORA_FUZZ=ON -DKELVORA_BUILD_GUI=OFF -DKELVORA_BUILD_TESTS=OFF -DKELVORA_WERROR=ON

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The inputs that once made a fuzzer fail (fuzz/regressions), replayed without fuzzing.
FUZZ_TARGETS = fuzz_wav_reader fuzz_aif_reader fuzz_importer fuzz_rtf_reader fuzz_playlist_reader
fuzz-regressions: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	./fuzz/run-fuzzers $(FUZZ_BUILD) 0

# Every bench adds its rows to one results file (bench/results); the table is printed at the end.
# Generated data goes under the build tree (or $$KELVORA_BENCH_DATA), never into the sources.
BENCH_RESULTS = $(abspath $(BUILD))/bench-results.tsv
bench: export KELVORA_BENCH_RESULTS = $(BENCH_RESULTS)
bench: build
	rm -f $(BENCH_RESULTS)
	./bench/copy-bench $(BUILD)
	./bench/flac-bench $(BUILD)
	./bench/info-bench $(BUILD)
	if [ -x $(BUILD)/bench/open-bench-run ]; then ./bench/open-bench $(BUILD); fi
	./$(BUILD)/bench/scope_bench
	./$(BUILD)/bench/analysis_bench
	./bench/generate-bench $(BUILD)
	./bench/mix-bench $(BUILD)
	KELVORA_AUDIO=null ./$(BUILD)/bench/play-bench
	./$(BUILD)/bench/edit-bench
	./$(BUILD)/bench/fx-bench
	./bench/fx-render-bench $(BUILD)
	KELVORA_AUDIO=null ./$(BUILD)/bench/media-bench
	./bench/process-bench $(BUILD)
	./$(BUILD)/bench/process-bench
	if [ -x $(BUILD)/bench/help-bench ]; then ./$(BUILD)/bench/help-bench; fi
	./bench/results print

screenshot: build
	./scripts/screenshot $(BUILD) screenshots
	./scripts/store-screenshots screenshots data/screenshots

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
