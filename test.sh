#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and runs every test.
# Exits non-zero when anything fails. Extra arguments go to ctest (for example -R Charset).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
[ -n "${QPX_VERSIONS_SHOWN:-}" ] || bash scripts/print-versions.sh

build_dir=${QPX_BUILD_DIR:-build}
jobs=${QPX_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QPX_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"

# Tests never need a display and never reach the network beyond 127.0.0.1.
export QT_QPA_PLATFORM=offscreen
export QPX_BIN_DIR="$(cd "$build_dir" && pwd)/bin"
# Only read by sanitizer builds (QPX_CMAKE_ARGS=-DQPX_SANITIZE=ON).
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
