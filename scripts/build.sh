#!/usr/bin/env bash
# Configures and builds the Windows tree (DLL, host, Wine tests) and the
# native trees (portable core, tests, benchmarks; the tests again under
# AddressSanitizer with UBSan, and under ThreadSanitizer).
# Usage: scripts/build.sh [win32|native|sanitize|tsan ...]   (default: all four)
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(win32 native sanitize tsan)
werror=OFF
[ "${CI:-}" = "true" ] || [ "${VEK_WERROR:-}" = "ON" ] && werror=ON
for p in "${presets[@]}"; do
  cmake --preset "$p" -DVEK_WERROR=$werror >/dev/null
  cmake --build --preset "$p" -j "$(nproc)"
done
