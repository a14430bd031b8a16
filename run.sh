#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build_dir=${QPX_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QPX_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "${QPX_JOBS:-$(nproc)}"

# The program says in one line when there is no display to show its window on (exit 1).
exec "$build_dir/bin/QorvapixCvt" "$@"
