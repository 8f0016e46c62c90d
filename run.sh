#!/usr/bin/env bash
# Builds the libraries, runs the sample job into out/sample.prn, then reads it back with the
# stream inspector: the command list in out/sample.txt, the pages as out/sample-page-N.pbm.
set -euo pipefail
cd "$(dirname "$0")"
# jbigkit decodes the pages for the inspector; the sample job sets its text in a real font
# through FreeType.
packages=(libjbig-dev libfreetype-dev fonts-dejavu-core)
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
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target sample_host stream_inspector zephdec
mkdir -p out
./build/tools/sample_host/sample_host "$(pwd)/build/Library/Decomposer/libzephdec.so" out
./build/tools/stream_inspector/stream_inspector out/sample.prn out
