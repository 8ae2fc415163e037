#!/usr/bin/env bash
# The test command: installs what is missing, builds every tree and runs all
# tests (native, under AddressSanitizer with UBSan, under ThreadSanitizer,
# and the Windows ones under Wine). Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
VEK_WERROR=ON bash scripts/build.sh win32 native sanitize tsan
status=0
echo "== native tests"
ctest --test-dir build/native --output-on-failure --timeout 600 -j "$(nproc)" || status=1
echo "== sanitized tests"
ctest --test-dir build/sanitize --output-on-failure --timeout 600 -j "$(nproc)" || status=1
# A race ThreadSanitizer reports fails its test (the report's exit code).
echo "== thread-sanitized tests"
ctest --test-dir build/tsan --output-on-failure --timeout 600 -j "$(nproc)" || status=1
echo "== Windows tests under Wine"
source scripts/wine-env.sh
wine_up
ctest --test-dir build/win32 --output-on-failure --timeout 600 -j 4 || status=1
wine_down
exit $status
