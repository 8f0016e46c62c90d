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

# xvfb and xdotool: zephprops' viewer is tested on an X server of its own, worked by X events.
packages=(cmake ninja-build g++ make binutils libgtest-dev libgmock-dev libbenchmark-dev liblcms2-dev libjbig-dev imagemagick
          libfreetype-dev fonts-dejavu-core g++-multilib qemu-user python3 qpdf poppler-utils
          clang libclang-rt-14-dev lld ccache libmd-dev fonts-dejavu-extra libcairo2-dev libfontconfig-dev pkg-config python3-pil
          libx11-dev xvfb xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi



# The optimised build: the libraries, tools and benchmarks as they ship, and every test program
# as a developer builds it, with GCC and each file compiled on its own: a test file that compiles
# only beside its neighbours in the sanitizer stage's batches, or a test that passes only in
# clang's order of evaluation, fails here. The code under test is built as it ships (-O2), the
# test code unoptimised, which GCC compiles in about half the time. Line tables only: a crash
# still names its lines, and full debug information costs about a fifth of the compile.
# Ninja: with two cores make's per-target dependency scans and its target-by-target order leave a
# core idle; a build folder made by make before is made anew, as CMake cannot switch generators.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -G Ninja -B "$dir" "$@"
}

stage "plain build"
configure build -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPH_UNITY_TESTS=OFF -DZEPH_UNOPTIMISED_TESTS=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j "$jobs"

# Every test program runs whole in one process, its tests shuffled with a fixed seed, the programs
# side by side, as many as there are jobs: a test that passes only in some order (state a fixture
# leaves behind, a library kept loaded) fails, and a process a program rather than a test costs
# half the time on two cores. A failing run names its program and seed; its output is in
# DIR/shuffled/. A program that hangs is stopped after 30 minutes. The tests ctest holds outside
# the programs (label standalone) run through ctest. The sanitizer options only speak to the
# sanitizer build below.
run_program() {
  local dir=$1 name=$2 seed=$3
  if ! (cd "$dir/tests" && ZEPH_BUILD_DIR="$PWD/.." ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          timeout 1800 "./$name" --gtest_shuffle --gtest_random_seed="$seed" >"../shuffled/$name-$seed.txt" 2>&1); then
    echo "$name fails with its tests shuffled (--gtest_random_seed=$seed): $dir/shuffled/$name-$seed.txt" |
      tee "$dir/shuffled/$name.failed"
    tail -n 60 "$dir/shuffled/$name-$seed.txt"
    return 1
  fi
}
run_programs() {
  local dir=$1 seed=$2
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" -L standalone --output-on-failure
  mkdir -p "$dir/shuffled"
  rm -f "$dir"/shuffled/*.failed
  # The longest programs start first: one started last would run on alone while the other cores
  # wait for it.
  local longest=(ui_host_tests ui_road_tests graphics_tests page_combination_tests decomposer_road_tests)
  local order=() program name
  for name in "${longest[@]}"; do
    [ -x "$dir/tests/$name" ] && order+=("$name")
  done
  for program in "$dir"/tests/*_tests; do
    name=$(basename "$program")
    [[ " ${order[*]} " == *" $name "* ]] || order+=("$name")
  done
  for name in "${order[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_program "$dir" "$name" "$seed" &
  done
  wait
  if ls "$dir"/shuffled/*.failed >/dev/null 2>&1; then exit 1; fi
}

# Another order than the sanitizer stage's.
stage "plain tests"
run_programs build 2

# The 32-bit accessor (libzephacc32.so) and its tests, built alone with a 32-bit GoogleTest; on a
# kernel that cannot run 32-bit programs the tests run under qemu-i386.
stage "32-bit accessor"
configure build-32 -S cmake/accessor32 -DCMAKE_BUILD_TYPE=Release
cmake --build build-32 -j "$jobs"
ctest --test-dir build-32 --output-on-failure

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, with assertions on, built with
# clang: it compiles the test code in about a third of GCC's time, and the optimised build above
# stays GCC's, so both compilers' warnings and code generation are tried. The code under test is
# built at -O1 so the tests run fast, the test code at -O0 so it compiles fast (CMakeLists.txt);
# line tables alone still name the file and line of every frame.
stage "sanitizer build"
CC=clang CXX=clang++ configure build-san -S . -DCMAKE_BUILD_TYPE=Debug -DZEPH_SANITIZE=ON -DZEPH_FUZZ=ON -DZEPH_BENCH=OFF -DZEPH_UNITY_TESTS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1"
cmake --build build-san -j "$jobs"
stage "sanitizer tests"
run_programs build-san 1

# What reads outside input under libFuzzer, each for a bounded time: the model-file loader seeded
# with the test models; the constraint check and the device capabilities; the accessor's
# document-property split, user-setting record and stored-text decoding; the printer-data block
# readers; the settings migration seeded with old layouts; the job header; the model's kind-11
# font records seeded by DeviceFontSeeds.py; the decomposer's targets, the colour transforms'
# profile reading, the replay of stored pages, the escapes, a fax job's destinations, the DDI
# calls in any order, the BMP reader of bitmap overlays and the favourites file's reader, with
# their corpora from tests/fuzz/corpus. The targets are built in
# build-san above, where the code under test carries libFuzzer's coverage (the tests do not): one
# tree instead of a second compile of every library. A finding is written under build-san/ and
# fails the run.
accessor_fuzzers=(docpropsplit_fuzz usersetting_fuzz decodeunscramble_fuzz printerdatablocks_fuzz)
fuzzers=(hb_script_fuzz image_record_fuzz glyph_blob_fuzz ovra_decoder_fuzz icc_profile_fuzz icc_transform_fuzz replay_fuzz
         escape_fuzz fax_fuzz ddi_calls_fuzz bitmap_file_fuzz favfile_fuzz)
stage "fuzzing"
# Each run must end clean and reach a coverage floor (tests/fuzz/run_fuzzer.sh), set between what
# the target's set-up alone or an empty input covers and what a first run reached: a target that
# turned into a no-op fails.
# Each target runs on a core of its own, as many side by side as there are jobs; a failing one
# says so and leaves a mark, and the stage fails once all have ended.
rm -rf build-san/fuzz-failed && mkdir -p build-san/fuzz-failed
fuzz() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (tests/fuzz/run_fuzzer.sh "$@" || touch "build-san/fuzz-failed/$1") &
}
rm -rf build-san/corpus && mkdir -p build-san/corpus && cp build-san/models/*.ddd build-san/corpus/
fuzz ddd_loader_fuzz 20 900 build-san/corpus
rm -rf build-san/corpus-cfg && mkdir -p build-san/corpus-cfg && cp tests/fuzz/corpus/model_cfg/* build-san/corpus-cfg/
fuzz model_cfg_fuzz 6 1000 build-san/corpus-cfg
rm -rf build-san/corpus-merge && python3 tests/fuzz/DevmodeMergeSeeds.py build-san/corpus-merge
fuzz devmode_merge_fuzz 6 700 build-san/corpus-merge
fuzz rule_check_fuzz 6 450
fuzz capabilities_fuzz 6 1800
fuzz job_header_fuzz 6 1760
rm -rf build-san/corpus-migration && python3 tests/fuzz/MigrationSeeds.py build-san/corpus-migration
fuzz migration_fuzz 6 1300 build-san/corpus-migration
rm -rf build-san/corpus-fonts && python3 tests/fuzz/DeviceFontSeeds.py build-san/corpus-fonts
fuzz device_font_fuzz 6 360 build-san/corpus-fonts
rm -rf build-san/corpus-uientry && python3 tests/fuzz/UiEntrySeeds.py build-san/corpus-uientry
fuzz ui_entry_fuzz 6 3000 build-san/corpus-uientry
declare -A floors=([docpropsplit_fuzz]=45 [usersetting_fuzz]=90 [decodeunscramble_fuzz]=40 [printerdatablocks_fuzz]=190
                   [hb_script_fuzz]=4000 [image_record_fuzz]=1800 [glyph_blob_fuzz]=1700
                   [ovra_decoder_fuzz]=400 [icc_profile_fuzz]=150 [icc_transform_fuzz]=300 [replay_fuzz]=1300
                   [escape_fuzz]=5400 [fax_fuzz]=6200 [ddi_calls_fuzz]=5500 [bitmap_file_fuzz]=450
                   [favfile_fuzz]=1500)
for f in "${accessor_fuzzers[@]}"; do
  fuzz "$f" 5 "${floors[$f]}"
done
# A call-sequence input that runs past its limit fails the run: the seeds hold the busiest pages
# the call campaigns found, each a second or so here and a minute or more when its mend is lost.
declare -A input_limits=([hb_script_fuzz]=30 [ddi_calls_fuzz]=30)
for f in "${fuzzers[@]}"; do
  rm -rf "build-san/corpus-$f" && cp -r "tests/fuzz/corpus/$f" "build-san/corpus-$f"
  fuzz "$f" 6 "${floors[$f]}" "build-san/corpus-$f" ${input_limits[$f]:+"-timeout=${input_limits[$f]}"}
done
wait
if [ -n "$(ls build-san/fuzz-failed)" ]; then
  echo "fuzz targets that failed: $(ls build-san/fuzz-failed | tr '\n' ' ')"
  exit 1
fi
