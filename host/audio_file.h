// Output files of the host: RIFF WAVE (PCM or IEEE float) or raw bytes,
// written in one pass with the header sizes patched at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

constexpr int kWaveFormatRaw = 0;  // no header at all
constexpr int kWaveFormatPcm = 1;
constexpr int kWaveFormatFloat = 3;

struct AudioFormat {
  int formatTag;  // kWaveFormatRaw, kWaveFormatPcm or kWaveFormatFloat
  int channels;
  int sampleRate;
  int bitsPerSample;
};

// The header in front of dataBytes of samples (empty for raw files).
std::vector<uint8_t> WaveHeader(const AudioFormat& format, uint32_t dataBytes);

// The most sample bytes a WAVE file of this format can hold.
uint64_t MaxWaveDataBytes(const AudioFormat& format);

class AudioFileWriter {
 public:
  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  bool Open(const std::string& path, const AudioFormat& format);
  bool Append(const void* bytes, size_t count);
  // Writes the final header and closes; false when any write failed.
  bool Finish();

  uint64_t DataBytes() const { return dataBytes_; }

 private:
  FILE* file_ = nullptr;
  AudioFormat format_{};
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

// The demo recording: one sine per channel (440 Hz, 660 Hz, ...) at half
// scale with a little noise. bits: 8 (unsigned PCM), 16, 24 or 32 (PCM),
// or with isFloat 32 or 64 (IEEE float).
struct ToneSettings {
  double seconds = 3.0;
  int sampleRate = 44100;
  int channels = 2;
  int bits = 16;
  bool isFloat = false;
};
bool WriteTone(const std::string& path, const ToneSettings& tone);
// Frames of the recording, and whether they fit one WAVE file.
int64_t ToneFrames(const ToneSettings& tone);
bool ToneFitsOneFile(const ToneSettings& tone);

}  // namespace host
