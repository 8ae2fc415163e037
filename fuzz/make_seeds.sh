#!/usr/bin/env bash
# Writes the small seed corpus of every fuzz target into fuzz/seeds/TARGET/.
# Each seed is a valid or nearly valid input a few dozen bytes long, so the
# fuzzer starts from inputs that get past the first checks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seeds="$here/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{wave_header,peak_cache,preset_chunk,field_text}

# le16/le32 print little-endian bytes as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# ramp N: N bytes that step through every value.
ramp() { local i; for ((i = 0; i < $1; ++i)); do printf "\\x$(printf %02x $(((i * 37) & 255)))"; done; }

# fmt CHANNELS BITS [FORMATSIZE] [TAG]: a "fmt " chunk, zero-filled past its 16 fields.
fmt() {
  local ch=$1 bits=$2 fs=${3:-16} tag=${4:-1} align=$(($1 * $2 / 8))
  printf "fmt $(le32 "$fs")"
  printf "$(le16 "$tag")$(le16 "$ch")$(le32 44100)$(le32 $((44100 * align)))$(le16 "$align")$(le16 "$bits")"
  head -c $((fs - 16)) /dev/zero
}

# wav CHANNELS BITS DATABYTES [FORMATSIZE] [TAG]: a RIFF WAVE header and a ramp.
wav() {
  local ch=$1 bits=$2 n=$3 fs=${4:-16} tag=${5:-1}
  printf "RIFF$(le32 $((4 + 8 + fs + 8 + n)))WAVE"
  fmt "$ch" "$bits" "$fs" "$tag"
  printf "data$(le32 "$n")"
  ramp "$n"
}

# extensible CHANNELS BITS CODE: a 40-byte "fmt " chunk whose sub-format GUID carries CODE.
extensible() {
  local ch=$1 bits=$2 align=$(($1 * $2 / 8))
  printf "fmt $(le32 40)$(le16 65534)$(le16 "$ch")$(le32 48000)$(le32 $((48000 * align)))$(le16 "$align")"
  printf "$(le16 "$bits")$(le16 22)$(le16 "$bits")$(le32 3)$(le16 "$3")"
  printf '\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71'
}

wav 1 16 64 > "$seeds/wave_header/s16_mono.wav"
wav 2 8 48 > "$seeds/wave_header/u8_stereo.wav"
wav 3 24 36 > "$seeds/wave_header/s24_3ch.wav"
wav 1 32 32 18 3 > "$seeds/wave_header/f32_format18.wav"
wav 2 32 32 16 1 > "$seeds/wave_header/s32_stereo.wav"
wav 1 64 32 16 3 > "$seeds/wave_header/f64_mono.wav"
wav 2 4 32 20 17 > "$seeds/wave_header/ima_adpcm.wav"
{ printf "RIFF$(le32 0)WAVEJUNK$(le32 28)"; head -c 28 /dev/zero; fmt 2 24; printf "data$(le32 24)"; ramp 24; } \
  > "$seeds/wave_header/junk_first.wav"
# (an odd "bext" with its pad byte, then an odd chunk whose writer left the pad out)
{ printf "RIFF$(le32 0)WAVEbext$(le32 11)"; ramp 11; printf '\x00'; fmt 1 16; printf "LIST$(le32 3)abc"
  printf "data$(le32 8)"; ramp 8; } > "$seeds/wave_header/bext_first_odd.wav"
{ printf "RIFF$(le32 0)WAVE"; extensible 6 24 1; printf "data$(le32 36)"; ramp 36; } \
  > "$seeds/wave_header/extensible_6ch.wav"
{ printf "RF64$(le32 4294967295)WAVEds64$(le32 28)$(le32 0)$(le32 0)$(le32 16)$(le32 0)$(le32 4)$(le32 0)"
  printf "$(le32 0)"; fmt 2 16; printf "data$(le32 4294967295)"; ramp 16; } > "$seeds/wave_header/rf64.wav"
# (the first 36 bytes of a header with no data: the format chunk alone)
{ wav 1 16 0 > "$seeds/header.tmp"; head -c 36 "$seeds/header.tmp"; rm "$seeds/header.tmp"; printf "LIST$(le32 4)abcddata$(le32 4294967295)\\x01\\x02\\x03\\x04"; } \
  > "$seeds/wave_header/list_then_open_data.wav"

# Peak cache: first byte = type index (0 wav, 1 i16, 2 f64, 3 i08, 4 i32,
# 5 f32) + 6 x (channels - 1).
for t in 0 1 2 3 4 5; do
  { printf "\\x$(printf %02x $t)"; if [ $t -eq 0 ]; then wav 1 16 300; else ramp 300; fi; } \
    > "$seeds/peak_cache/type$t"
done
{ printf '\x06'; wav 2 16 520; } > "$seeds/peak_cache/wav_stereo"
{ printf '\x0d'; ramp 257; } > "$seeds/peak_cache/i16_3ch_partial"

# wav_tagged TAG CHANNELS BITS DATABYTES: as wav, with format tag 1 (PCM) or
# 3 (IEEE float), or for an extensible block 65534 and then the sub-format
# code as a fifth argument (the 40-byte "fmt " sox and ffmpeg write).
wav_tagged() {
  local tag=$1 ch=$2 bits=$3 n=$4 code=${5:-1} align=$(($2 * $3 / 8)) fs=16
  [ "$tag" -eq 65534 ] && fs=40
  printf "RIFF$(le32 $((4 + 8 + fs + 8 + n)))WAVEfmt $(le32 "$fs")"
  printf "$(le16 "$tag")$(le16 "$ch")$(le32 44100)$(le32 $((44100 * align)))$(le16 "$align")$(le16 "$bits")"
  if [ "$tag" -eq 65534 ]; then
    printf "$(le16 22)$(le16 "$bits")$(le32 $(((1 << ch) - 1)))$(le16 "$code")"
    printf '\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71'
  fi
  printf "data$(le32 "$n")"
  ramp "$n"
}
# 24-bit samples (the ramp's bytes make negative ones too) with the widest
# kernels and with SSE2 alone (first byte 48), 32-bit integer and 64-bit
# float WAV; each past one 128-frame block.
{ printf '\x00'; wav_tagged 1 1 24 402; } > "$seeds/peak_cache/wav_s24_mono"
{ printf '\x30'; wav_tagged 1 2 24 790; } > "$seeds/peak_cache/wav_s24_stereo_partial_sse2"
{ printf '\x00'; wav_tagged 65534 6 24 2340 1; } > "$seeds/peak_cache/wav_s24_6ch_extensible"
{ printf '\x00'; wav_tagged 1 2 32 1032; } > "$seeds/peak_cache/wav_s32_stereo"
{ printf '\x00'; wav_tagged 3 1 64 1040; } > "$seeds/peak_cache/wav_f64_mono"

# Preset chunk: window, FFT size, overlap, then records of a 262-byte path,
# mask, channel count and marker.
record() {
  local path=$1 mask=$2 count=$3 marker=$4
  printf '%s' "$path"; head -c $((262 - ${#path})) /dev/zero
  printf "$(le32 "$mask")$(le32 "$count")$(le32 "$marker")"
}
{ printf "$(le32 2)$(le32 1024)$(le32 50)"; record 'c:\a.wav' 3 2 11259375; } > "$seeds/preset_chunk/one_file"
{ printf "$(le32 0)$(le32 512)$(le32 75)"; record 'c:\a.wav' 1 2 0; record 'c:\b.i16' 255 8 11259375; } \
  > "$seeds/preset_chunk/two_files"
printf "$(le32 1)$(le32 2048)" > "$seeds/preset_chunk/cut_short"

# Field texts.
printf '  -12abc' > "$seeds/field_text/integer"
printf '440.125' > "$seeds/field_text/frequency"
printf '12,75' > "$seeds/field_text/comma"
printf '1e308' > "$seeds/field_text/exponent"
printf '99999999999999999999' > "$seeds/field_text/huge"
echo "seeds written to $seeds"
