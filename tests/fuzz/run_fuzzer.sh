#!/usr/bin/env bash
# Runs one fuzz target for a bounded time and fails unless the run ends clean and reached what the
# target reads: libFuzzer's final coverage count must be at least FLOOR. A target whose set-up
# failed, or that returns before its parser, stays near the coverage of its start-up alone.
# libFuzzer's flags may come among the folders: -timeout=N fails the run on an input that takes
# longer than N seconds.
#   tests/fuzz/run_fuzzer.sh TARGET SECONDS FLOOR [CORPUS_DIR or -flag=value...]
# Run from the source folder; the fuzz targets are in build-san (ZEPH_FUZZ_BUILD to change it), where
# findings are written as TARGET-crash-... and the run's output as TARGET.log.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 TARGET SECONDS FLOOR [CORPUS_DIR...]" >&2
  exit 2
fi
target=$1 seconds=$2 floor=$3
shift 3
build=${ZEPH_FUZZ_BUILD:-build-san}
log="$build/$target.log"

"./$build/tests/fuzz/$target" -max_total_time="$seconds" -artifact_prefix="$build/$target-" "$@" >"$log" 2>&1
status=$?
coverage=$(grep -o 'DONE *cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
if [ $status -ne 0 ] || [ -z "$coverage" ] || [ "$coverage" -lt "$floor" ]; then
  tail -n 40 "$log" >&2
  if [ $status -eq 70 ]; then
    echo "$target: an input ran past its time limit (saved as $build/$target-timeout-...); its output is in $log" >&2
  elif [ $status -ne 0 ]; then
    echo "$target: failed (exit $status); its output is in $log" >&2
  else
    echo "$target: coverage ${coverage:-unknown} is under its floor $floor: the inputs did not reach what it reads" >&2
  fi
  exit 1
fi
runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -n 1 | grep -o '[0-9]*')
echo "$target: $runs runs, coverage $coverage (floor $floor)"
