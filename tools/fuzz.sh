#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them.
#
#   tools/fuzz.sh [-t SECONDS | -n RUNS] [TARGET...]
#       Long runs, one target after the other (default: every target, 600 s
#       each). The corpus a run grows is kept in build-fuzz/corpus/TARGET and
#       taken up again by the next run; what a run finds is written to
#       build-fuzz/findings/ and ends the script with a failure.
#
#   tools/fuzz.sh --check FUZZ_BUILD_DIR TARGET
#       The test suite's short run of an already built target: the committed
#       seeds only, a fixed seed and a fixed number of runs, so that it does
#       the same every time; any finding fails it.
#
# Targets: stored_integer profile paths filter jpeg midi
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
all=(stored_integer profile paths filter jpeg midi)

# What each target is given in every run: the longest input worth trying, a
# dictionary, and for the JPEG decoder a bound on any single allocation (a
# picture of 2^26 pixels, the largest the decoder accepts, needs less).
options() {
    local common=(-rss_limit_mb=2048 -timeout=120 -print_final_stats=1)
    case $1 in
    stored_integer) echo "${common[*]} -max_len=64" ;;
    paths | filter) echo "${common[*]} -max_len=256" ;;
    profile) echo "${common[*]} -max_len=512 -dict=$root/fuzz/dict/profile.dict" ;;
    jpeg) echo "${common[*]} -max_len=4096 -dict=$root/fuzz/dict/jpeg.dict -malloc_limit_mb=512" ;;
    midi) echo "${common[*]} -max_len=1024 -dict=$root/fuzz/dict/midi.dict" ;;
    *)
        echo "fuzz.sh: no target $1 (targets: ${all[*]})" >&2
        return 1
        ;;
    esac
}

# Runs for the suite: a few seconds each in the sanitizer build.
check_runs() {
    case $1 in
    stored_integer) echo 300000 ;;
    filter) echo 200000 ;;
    paths) echo 30000 ;;
    profile) echo 8000 ;;
    jpeg) echo 40000 ;;
    midi) echo 200000 ;;
    esac
}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [[ ${1:-} == --check ]]; then
    [[ $# -eq 3 ]] || { echo "usage: fuzz.sh --check FUZZ_BUILD_DIR TARGET" >&2; exit 2; }
    build=$2 target=$3
    opts=$(options "$target")
    work=$build/check/$target
    rm -rf "$work"
    mkdir -p "$work"
    # The seeds by name, in a fixed order (a directory lists in any order).
    seeds=$(find "$root/fuzz/corpus/$target" -type f | LC_ALL=C sort | paste -sd,)
    # Without address randomisation: libFuzzer also mutates with the values
    # the code compares, pointers among them.
    fixed=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi
    # shellcheck disable=SC2086
    exec "${fixed[@]}" "$build/${target}_fuzzer" -seed=1 -runs="$(check_runs "$target")" -reload=0 \
        -seed_inputs="$seeds" -artifact_prefix="$work/" $opts "$work"
fi

seconds=600 runs=""
while getopts "t:n:" opt; do
    case $opt in
    t) seconds=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do options "$t" >/dev/null; done

build=$root/build-fuzz
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C "$build" -j 2 "${targets[@]/%/_fuzzer}"

mkdir -p "$build/findings"
limit=(-max_total_time="$seconds")
[[ -z $runs ]] || limit=(-runs="$runs")
status=0
summary=()
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t
    mkdir -p "$corpus"
    log=$build/$t.log
    echo "=== $t (${limit[*]}; log in $log)"
    rc=0
    # shellcheck disable=SC2046
    "$build/${t}_fuzzer" "${limit[@]}" -artifact_prefix="$build/findings/$t-" \
        $(options "$t") "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
    case $rc in
    0) result=ok ;;
    72) result="interrupted" ;; # libFuzzer's status after Ctrl-C
    *) result="FINDING (see $log and $build/findings/)" ;;
    esac
    ((rc == 0)) || status=1
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    summary+=("$t: ${execs:-?} executions in ${secs:-?} s, corpus $(find "$corpus" -type f | wc -l) files: $result")
    echo "${summary[-1]}"
done
echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
