#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build_dir=${QPX_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QPX_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "${QPX_JOBS:-$(nproc)}"

program="$build_dir/bin/QorvapixCvt"
if [ ! -x "$program" ]; then
  echo "run.sh: everything built, but the program's main window does not exist yet; nothing to start."
  exit 0
fi
exec "$program" "$@"
