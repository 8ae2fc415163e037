// Audio files for the Windows tests, built in memory: little-endian values,
// interleaved 16-bit samples from a formula, and canonical RIFF WAVE files
// around them.
//
//   const auto samples = wine_test::Frames16(2, 1000, [](int f, int c) { return f - c; });
//   dir.Write("take.wav", wine_test::Wave16(2, 44100, samples));
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace wine_test {

using Bytes = std::vector<uint8_t>;

template <typename T>
void Append(Bytes& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Interleaved samples of a type, as raw file bytes.
template <typename T>
Bytes SampleBytes(const std::vector<T>& samples) {
  Bytes out;
  for (T s : samples) Append(out, s);
  return out;
}

// `count` interleaved 16-bit samples, sample(i) at index i.
template <typename Formula>
std::vector<int16_t> Interleaved16(size_t count, Formula sample) {
  std::vector<int16_t> samples;
  samples.reserve(count);
  for (size_t i = 0; i < count; ++i) samples.push_back(static_cast<int16_t>(sample(i)));
  return samples;
}

// `frames` frames of `channels` 16-bit samples, sample(frame, channel) each.
template <typename Formula>
std::vector<int16_t> Frames16(int channels, int frames, Formula sample) {
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(channels) * frames);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(sample(f, c)));
  return samples;
}

// A RIFF WAVE file around sample bytes; extra chunks may sit before and
// after the data chunk.
inline Bytes WaveFile(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data,
                      const Bytes& chunkBefore = {}, const Bytes& chunkAfter = {},
                      uint16_t tag = 1) {
  Bytes out;
  auto id = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  id("RIFF");
  Append<uint32_t>(out, static_cast<uint32_t>(36 + data.size() + chunkBefore.size() + chunkAfter.size()));
  id("WAVE");
  id("fmt ");
  Append<uint32_t>(out, 16);
  Append<uint16_t>(out, tag);
  Append<uint16_t>(out, channels);
  Append<uint32_t>(out, rate);
  Append<uint32_t>(out, rate * channels * bits / 8);
  Append<uint16_t>(out, static_cast<uint16_t>(channels * bits / 8));
  Append<uint16_t>(out, bits);
  out.insert(out.end(), chunkBefore.begin(), chunkBefore.end());
  id("data");
  Append<uint32_t>(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), chunkAfter.begin(), chunkAfter.end());
  return out;
}

// A 16-bit PCM WAVE file of interleaved samples.
inline Bytes Wave16(int channels, uint32_t rate, const std::vector<int16_t>& samples) {
  return WaveFile(static_cast<uint16_t>(channels), rate, 16, SampleBytes(samples));
}

// A chunk of any id with a payload of zeros.
inline Bytes Chunk(const char* id, uint32_t size) {
  Bytes out(id, id + 4);
  Append<uint32_t>(out, size);
  out.resize(out.size() + size, 0);
  return out;
}

// The peak cache of a mono 16-bit file: (maximum, minimum) per 128 frames.
inline Bytes MonoPeakCache(int64_t frames, const std::function<int16_t(int64_t)>& sample) {
  Bytes b;
  for (int64_t e = 0; e * 128 < frames; ++e) {
    int16_t high = -32768, low = 32767;
    for (int64_t i = e * 128; i < frames && i < e * 128 + 128; ++i) {
      high = std::max(high, sample(i));
      low = std::min(low, sample(i));
    }
    Append<uint16_t>(b, static_cast<uint16_t>(high));
    Append<uint16_t>(b, static_cast<uint16_t>(low));
  }
  return b;
}

}  // namespace wine_test
