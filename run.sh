#!/usr/bin/env bash
# Builds the libraries and runs the main job; what it produces goes under out/.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target sample_host zephdec
mkdir -p out
./build/tools/sample_host/sample_host "$(pwd)/build/Library/Decomposer/libzephdec.so" out
