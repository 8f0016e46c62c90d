#!/usr/bin/env bash
# Builds the libraries, runs the sample job into out/sample.prn, then reads it back with the
# stream inspector: the command list in out/sample.txt, the pages as out/sample-page-N.pbm. Then the
# DDI host prints a short document through libzephren.so's DDI entry points: out/ddi-job.prn, its
# command list out/ddi-job.txt and pages out/ddi-page-N.pbm, and a document drawn on a printer
# context bound to the same library, whose user-interface library (libzephui.so) tiles a text
# overlay over each page and stamps it with the document's name and the page's number:
# out/dc-job.prn, out/dc-job.txt, out/dc-page-N.pbm. zephprops tours the printer sheets into out/ui;
# last, the DDI host prints on a sample printer with settings a user chose (out/settings).
# Works on a fresh machine by itself: it installs what the build needs and builds only the
# libraries and the two tools, without the tests and benchmarks, in a folder of its own
# (build-run), so GoogleTest and Google Benchmark are not needed. ZEPH_JOBS sets the build's jobs.
set -euo pipefail
cd "$(dirname "$0")"
# The compiler and build tools; jbigkit decodes the pages for the inspector; the sample job sets
# its text in real fonts through FreeType (the logical-font page takes the oblique faces from
# the extra set; without them it prints other faces); the platform's windows draw through cairo,
# and so does the resource file's placeholder art, whose captions come through fontconfig.
packages=(cmake g++ make libjbig-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libcairo2-dev libfontconfig-dev pkg-config libmd-dev)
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
jobs=${ZEPH_JOBS:-$(nproc)}
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPH_TESTS=OFF -DZEPH_BENCH=OFF >/dev/null
cmake --build build-run -j "$jobs" --target sample_host stream_inspector zephdec ddi_host zephprops
mkdir -p out
./build-run/tools/sample_host/sample_host "$(pwd)/build-run/Library/Decomposer/libzephdec.so" out
./build-run/tools/stream_inspector/stream_inspector out/sample.prn out
./build-run/tools/ddi_host/ddi_host out
# zephprops: a machine folder with a printer of each sample model on the real user-interface
# library (out/machine), then a tour of each model's sheets (tools/zephprops/tours/MODEL.txt), each
# in a process of its own: a PNG and the window tree at every stop in out/ui/MODEL. The machine is
# made anew on every run, so that its printers have the models just built and the tours start
# from their defaults: what the last run's machine held (settings a sheet saved) goes with it.
rm -rf out/machine out/ui
echo "zephprops: the machine folder out/machine, made anew (the last run's is replaced)"
driver="$(pwd)/build-run/driver"
made=
while IFS='|' read -r name model; do
  if [ -z "$made" ]; then
    ./build-run/tools/zephprops/zephprops --machine out/machine --new "$name" "$driver/libzephui.so" \
      --model "$driver/$model.ddd" --help-file "$driver/zeph.chm" \
      --help-library build-run/help/hhctrl.ocx >/dev/null
    made=1
  else
    ./build-run/tools/zephprops/zephprops --machine out/machine --add "$name" "$driver/libzephui.so" \
      --model "$driver/$model.ddd" --help-file "$driver/zeph.chm" >/dev/null
  fi
done <<'PRINTERS'
Zeph Class 1|class1
Zeph Class 1 Second|class1
Zeph Class 3|class3
Zeph Class 4|class4
Zeph Class 4 Fax|class4fax
Zeph Multifunction|variant2
Zeph Variant 3|variant3
Zeph Color Class 2|colour2
Zeph Device Options|deviceoptions
PRINTERS
# A printer of the device-query model on a network port whose device answers a script of ours.
./build-run/tools/zephprops/zephprops --machine out/machine --add "Zeph Device Query" "$driver/libzephui.so" \
  --model "$driver/devicequery.ddd" --help-file "$driver/zeph.chm" --port IP_192.168.0.50 \
  --device-script tools/zephprops/sample/devicequery-port.txt >/dev/null
for tour in tools/zephprops/tours/*.txt; do
  model=$(basename "$tour" .txt)
  ./build-run/tools/zephprops/zephprops --machine out/machine --tour "$tour" --out "out/ui/$model" >/dev/null
  echo "zephprops: the $model tour's pictures: out/ui/$model/NN-STOP.png (the window tree beside each)"
done
# The DDI host prints once more, on the production printer of a machine of its own whose user
# chose a two-sided booklet stapled along its spine on its defaults sheet (two-sided bound on the
# long edge, two staples on the left, and Booklet in page 2's layout dialog), with the "Copy"
# overlay of the Overlays page:
# out/settings/ddi-job.txt and dc-job.txt list the job (the header's "@PJL SET DUPLEX=ON",
# "BINDING=LONGEDGE", "BOOKLET=ON" and "STAPLE=LEFT2" lines are at the top of the .prn files), the
# booklet's sheet in out/settings/ddi-page-1.pbm (its front: the first page on one half) and
# ddi-page-2.pbm (its back: the second page on the other half), the context document's in
# dc-page-N.pbm (each page with its overlay in its half).
rm -rf out/settings
mkdir -p out/settings
./build-run/tools/zephprops/zephprops --machine out/settings/machine --new "Zeph Class 3" "$driver/libzephui.so" \
  --model "$driver/class3.ddd" >/dev/null
cat >out/settings/choices.txt <<'CHOICES'
open defaults "Zeph Class 3"
select 1012 1
select 1018 3
tabpage 2
click 1352
click 1515
click 1092
tabpage 3
select 1361 3
ok
CHOICES
./build-run/tools/zephprops/zephprops --machine out/settings/machine --tour out/settings/choices.txt \
  --out out/settings/ui >/dev/null
./build-run/tools/ddi_host/ddi_host --machine out/settings/machine --printer "Zeph Class 3" out/settings
