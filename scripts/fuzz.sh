#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) with the portable sources they need, and runs
# each one for a bounded number of runs. Prints executions and crashes per
# target. Not part of scripts/test.sh: a full run takes minutes.
#
#   bash scripts/fuzz.sh                       # every target, 10 million runs each
#   FUZZ_RUNS=100000 bash scripts/fuzz.sh      # a quick pass
#   FUZZ_JOBS=4 bash scripts/fuzz.sh peak_cache
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh      # each target stops after 10 minutes at most
#
# Crashing inputs are left in build/fuzz/TARGET/ as crash-*.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${FUZZ_RUNS:-10000000}
jobs=${FUZZ_JOBS:-4}      # the machine is shared: at most 4 cores
timeout_s=${FUZZ_SECONDS:-1800}
out="$here/build/fuzz"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: installing clang"
  $SUDO apt-get install -y -q --no-install-recommends clang >/dev/null
fi

# The portable sources the targets reach.
core=(source/byte_stream.cpp source/byte_stream_posix.cpp source/wave_format.cpp
      source/source_file.cpp source/sample_codec.cpp source/refusal.cpp source/peak_cache.cpp
      source/peak_cache_avx2.cpp source/peak_levels.cpp toolkit/trace.cpp toolkit/trace_posix.cpp
      dialog/field_text.cpp plugin/preset_codec.cpp)
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$here/src")

mkdir -p "$out/obj"
newest_header=$(ls -t $(find "$here/src" -name '*.h') | head -1)
bash "$here/fuzz/make_seeds.sh" >/dev/null
objects=()
for src in "${core[@]}"; do
  obj="$out/obj/$(echo "$src" | tr / _).o"
  # Rebuilt when the source or any header of src/ is newer: a record whose
  # layout changed must not meet objects built with the old one.
  if [ ! -f "$obj" ] || [ "$here/src/$src" -nt "$obj" ] || [ "$newest_header" -nt "$obj" ]; then
    # The core objects carry the sanitizers but not the fuzzer's main.
    extra=()
    # clang does not take GCC's target pragma: the AVX2 kernels get the flag
    # for their whole file (they run only where the processor has AVX2).
    [[ "$src" == *avx2* ]] && extra=(-mavx2 -Wno-psabi)
    clang++ "${extra[@]}" -std=c++17 -g -O2 -fsanitize=fuzzer-no-link,address,undefined \
      -fno-sanitize-recover=undefined -I"$here/src" -c "$here/src/$src" -o "$obj"
  fi
  objects+=("$obj")
done

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" _fuzz.cpp)"); done
fi

status=0
summary=()
for t in "${targets[@]}"; do
  dir="$out/$t"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  cp "$here/fuzz/seeds/$t"/* "$dir/corpus/"
  clang++ "${flags[@]}" "$here/fuzz/${t}_fuzz.cpp" "${objects[@]}" -lpthread -o "$dir/$t"
  # Each of the jobs runs its share of the runs; they share the corpus.
  per_job=$(((runs + jobs - 1) / jobs))
  echo "fuzz: $t, $jobs x $per_job runs"
  (cd "$dir" && timeout $((timeout_s + 120)) "./$t" -runs="$per_job" -max_total_time="$timeout_s" \
      -jobs="$jobs" -workers="$jobs" -max_len=4096 -print_final_stats=1 -artifact_prefix="$dir/" corpus >/dev/null 2>&1) || true
  execs=0
  for log in "$dir"/fuzz-*.log; do
    n=$(grep -a 'stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -1)
    execs=$((execs + ${n:-0}))
  done
  crashes=$(find "$dir" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' | wc -l)
  [ "$crashes" -eq 0 ] || status=1
  seconds=$(grep -ah '^Done [0-9]* runs in' "$dir"/fuzz-*.log | awk '{ if ($5 > s) s = $5 } END { print s + 0 }')
  summary+=("$(printf '%-14s executions %10d  crashes %d  (%d s)' "$t" "$execs" "$crashes" "$seconds")")
done
printf '%s\n' "${summary[@]}"
exit $status
