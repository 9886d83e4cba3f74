#!/usr/bin/env bash
# The reliability stages, each in a build folder of its own that builds only what it checks:
#   build-asan  the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer; the plug-in's VST3 and
#               LV2 builds and the render tool, sanitized as well, with the host tests' instances coming and
#               going through both formats and a few renders through each; and the libFuzzer targets (the
#               saved state and the GIF reader), all of which share that build;
#   build-tsan  the stress test under ThreadSanitizer.
# The default is the short run that ./test.sh makes; --long fuzzes each target for MOONSIFT_FUZZ_SECONDS
# (default 1800), stresses for MOONSIFT_STRESS_SECONDS (default 600) and has MOONSIFT_INSTANCE_CYCLES
# (default 3000, 300 in the short run) plug-in instances come and go through each format.
# Usage: tools/reliability.sh [--long]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

long=false
if [[ "${1:-}" == "--long" ]]; then
    long=true
fi
if $long; then
    stress_seconds=${MOONSIFT_STRESS_SECONDS:-600}
    instance_cycles=${MOONSIFT_INSTANCE_CYCLES:-3000}
else
    stress_seconds=${MOONSIFT_STRESS_SECONDS:-20}
    instance_cycles=${MOONSIFT_INSTANCE_CYCLES:-300}
fi

tools/install-dependencies.sh clang libclang-rt-14-dev

jobs=$(nproc)
suppressions="$root/tools/sanitizers"

# Sized deallocation as gcc has it, which built the GoogleTest library these builds link: clang 14 leaves
# it off, and a test program that replaces operator delete would then miss the sized forms gtest calls.
common_flags="-fno-omit-frame-pointer -fsized-deallocation"

# -O1 with line tables keeps the sanitized builds quick to compile and their reports readable.
configure() {
    local folder=$1 flags=$2
    shift 2
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOONSIFT_BUILD_TOOLS=OFF "$@" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        -DMOONSIFT_BUILD_BENCHMARKS=OFF >/dev/null
}

stage_start=0
begin() {
    echo "== $1"
    stage_start=$SECONDS
}
finish() {
    echo "== $1 took $((SECONDS - stage_start)) s"
}

begin "AddressSanitizer and UndefinedBehaviorSanitizer build"
configure build-asan "-fsanitize=address,undefined $common_flags" -DMOONSIFT_FUZZ_STATE=ON -DMOONSIFT_BUILD_TOOLS=ON
cmake --build build-asan --parallel "$jobs" --target moonsift_tests moonsift_state_fuzzer moonsift_gif_fuzzer \
    moonsift_host_tests moonsift_render_tests moonsift_test_home
finish "sanitizer build"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp"

begin "Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if ! ctest --test-dir build-asan --label-regex unit --output-on-failure --parallel "$jobs" \
    >build-asan/unit-tests.log 2>&1; then
    grep -v " Passed " build-asan/unit-tests.log >&2
    exit 1
fi
grep -E "tests passed|Total Test time" build-asan/unit-tests.log
finish "sanitized unit tests"

# A host that frees an instance while the plug-in's own message thread is busy with it is a crash in a
# DAW; the instances come and go MOONSIFT_INSTANCE_CYCLES times through each format. The renders run the
# sanitized tool through both builds, with a preset and parameters.
begin "Plug-in instances and renders under AddressSanitizer and UndefinedBehaviorSanitizer"
if ! MOONSIFT_INSTANCE_CYCLES=$instance_cycles ctest --test-dir build-asan --output-on-failure --parallel "$jobs" \
    --tests-regex '^(Formats/(HostedFormat|InstanceLifetime)\.|RenderTool\.(TheLv2BuildRendersLikeTheVst3|BypassThroughTheLv2BuildGivesTheInput|AParameterAfterAPresetOverridesIt)$)' \
    >build-asan/hosting-tests.log 2>&1; then
    grep -v " Passed " build-asan/hosting-tests.log >&2
    exit 1
fi
grep -E "tests passed|Total Test time" build-asan/hosting-tests.log
finish "sanitized instances and renders"

# Each fuzzer grows a scratch corpus of its own from the committed seeds; the committed ones stay as they
# are. Anything it finds lands in build-asan/fuzz-findings and fails the stage.
# The short run tries a fixed number of inputs (a state takes far longer than a GIF); the long run fuzzes
# each for MOONSIFT_FUZZ_SECONDS.
fuzz() {
    local name=$1 seeds=$2 short_runs=$3 dictionary=${4:-}
    local corpus="build-asan/fuzz-corpus/$name" findings="build-asan/fuzz-findings/$name/"
    mkdir -p "$corpus" "$findings"
    local limit=-runs=$short_runs
    if $long; then
        limit=-max_total_time=${MOONSIFT_FUZZ_SECONDS:-1800}
    fi
    local options=("$limit" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings")
    if [[ -n "$dictionary" ]]; then
        options+=(-dict="$dictionary")
    fi
    begin "Fuzzing $name"
    local status=0
    "build-asan/tests/fuzz/moonsift_${name}_fuzzer" "${options[@]}" "$corpus" "$seeds" \
        >"build-asan/fuzz-$name.log" 2>&1 || status=$?
    grep -aE "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|SUMMARY|fuzzer: " "build-asan/fuzz-$name.log" || true
    if ((status != 0)) || [[ -n "$(ls -A "$findings")" ]]; then
        echo "the $name fuzzer failed; see build-asan/fuzz-$name.log and $findings" >&2
        exit 1
    fi
    finish "fuzzing $name"
}
fuzz state tests/fuzz/corpus/state 2000 tests/fuzz/state.dict
fuzz gif tests/fuzz/corpus/gif 50000

begin "ThreadSanitizer build"
configure build-tsan "-fsanitize=thread $common_flags"
cmake --build build-tsan --parallel "$jobs" --target moonsift_stress_tests
finish "ThreadSanitizer build"

begin "Stress test under ThreadSanitizer for $stress_seconds s"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
    MOONSIFT_STRESS_SECONDS=$stress_seconds build-tsan/tests/stress/moonsift_stress_tests --gtest_brief=1
finish "stress under ThreadSanitizer"
