#!/usr/bin/env bash
# Installs what is missing, builds, and passes the tests: once plainly, the accessor once more for
# 32 bits, once under AddressSanitizer and UndefinedBehaviorSanitizer, and the readers of outside
# input under libFuzzer for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")"

jobs=${ZEPH_JOBS:-$(nproc)}

# Each stage's wall time, printed at the end (also when a stage fails).
stage_lines=()
stage_started=$SECONDS
stage_name=""
stage() {
  local now=$SECONDS
  [ -n "$stage_name" ] && stage_lines+=("$(printf '%-18s %5d s' "$stage_name" $((now - stage_started)))")
  stage_name=$1
  stage_started=$now
}
print_stages() {
  local status=$?
  stage ""
  echo "== stage times (jobs: $jobs)"
  printf '%s\n' "${stage_lines[@]}"
  printf '%-18s %5d s\n' "in all" "$SECONDS"
  [ $status -eq 0 ] || echo "== FAILED in the last stage listed"
}
trap print_stages EXIT

stage "install"

packages=(cmake g++ make binutils libgtest-dev libgmock-dev libbenchmark-dev liblcms2-dev libjbig-dev imagemagick
          libfreetype-dev fonts-dejavu-core g++-multilib qemu-user python3 qpdf poppler-utils
          clang libclang-rt-14-dev ccache)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi



# The optimised build: the libraries, tools and benchmarks as they ship, and the whole road's
# tests (printer streams byte for byte, the referees on the sample pages). Every other test runs
# once, under the sanitizers below.
stage "plain build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPH_ROAD_TESTS_ONLY=ON
cmake --build build -j "$jobs"
stage "plain tests"
ctest --test-dir build -j "$jobs" --output-on-failure

# The 32-bit accessor (libzephacc32.so) and its tests, built alone with a 32-bit GoogleTest; on a
# kernel that cannot run 32-bit programs the tests run under qemu-i386.
stage "32-bit accessor"
cmake -S cmake/accessor32 -B build-32 -DCMAKE_BUILD_TYPE=Release
cmake --build build-32 -j "$jobs"
ctest --test-dir build-32 --output-on-failure

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, with assertions on. The code
# under test is built at -O1 so the tests run fast, the test code at -O0 so it compiles fast
# (CMakeLists.txt); line tables alone still name the file and line of every frame.
stage "sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZEPH_SANITIZE=ON -DZEPH_BENCH=OFF -DZEPH_ROAD_TESTS_ONLY=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1"
cmake --build build-asan -j "$jobs"
stage "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

# What reads outside input under libFuzzer (clang, with the sanitizers; -O1 with line tables
# keeps the build short), each for a bounded time: the model-file loader seeded with the test
# models; the constraint check and the device capabilities; the accessor's document-property split, user-setting record and stored-text decoding;
# the decomposer's targets with their corpora from tests/fuzz/corpus. A finding is written under
# build-fuzz/ and fails the run.
stage "fuzz build"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DZEPH_FUZZ=ON -DZEPH_BENCH=OFF
accessor_fuzzers=(docpropsplit_fuzz usersetting_fuzz decodeunscramble_fuzz)
fuzzers=(hb_script_fuzz image_record_fuzz glyph_blob_fuzz ovra_decoder_fuzz icc_profile_fuzz)
cmake --build build-fuzz -j "$jobs" --target ddd_loader_fuzz model_cfg_fuzz devmode_merge_fuzz rule_check_fuzz capabilities_fuzz \
  test_model_full test_model_old \
  "${accessor_fuzzers[@]}" "${fuzzers[@]}"
stage "fuzzing"
rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus && cp build-fuzz/models/*.ddd build-fuzz/corpus/
./build-fuzz/tests/fuzz/ddd_loader_fuzz -max_total_time=20 -artifact_prefix=build-fuzz/ build-fuzz/corpus
rm -rf build-fuzz/corpus-cfg && mkdir -p build-fuzz/corpus-cfg && cp tests/fuzz/corpus/model_cfg/* build-fuzz/corpus-cfg/
./build-fuzz/tests/fuzz/model_cfg_fuzz -max_total_time=6 -artifact_prefix=build-fuzz/model_cfg- build-fuzz/corpus-cfg
rm -rf build-fuzz/corpus-merge && python3 tests/fuzz/DevmodeMergeSeeds.py build-fuzz/corpus-merge
./build-fuzz/tests/fuzz/devmode_merge_fuzz -max_total_time=6 -artifact_prefix=build-fuzz/devmode_merge- build-fuzz/corpus-merge
./build-fuzz/tests/fuzz/rule_check_fuzz -max_total_time=6 -artifact_prefix=build-fuzz/rule_check-
./build-fuzz/tests/fuzz/capabilities_fuzz -max_total_time=6 -artifact_prefix=build-fuzz/capabilities-
for f in "${accessor_fuzzers[@]}"; do
  "./build-fuzz/tests/fuzz/$f" -max_total_time=5 -artifact_prefix="build-fuzz/$f-"
done
for f in "${fuzzers[@]}"; do
  rm -rf "build-fuzz/corpus-$f" && cp -r "tests/fuzz/corpus/$f" "build-fuzz/corpus-$f"
  "./build-fuzz/tests/fuzz/$f" -max_total_time=6 -artifact_prefix="build-fuzz/$f-" "build-fuzz/corpus-$f"
done
