/*
 * Builds WAVE headers byte by byte, streams sample bytes into a file behind them and generates a
 * test tone. A writer goes through Open, then Append calls, then Finish; they share a byte count,
 * from which the final header is made, and a failure flag that stays set until the next Open.
 * WriteTone drives that sequence one frame at a time, and the size limit that Finish enforces also
 * decides whether a tone fits one file.
 */
#include "audio_file.h"

#include <cmath>
#include <cstring>

namespace host {
namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

// Low half first, so 0x12345678 is stored as 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// Copies exactly four characters without the terminator, which is why short tags are padded, as in
// "fmt ".
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Float files carry the 18-byte format block and a fact chunk, as readers
// of non-PCM data expect.
bool HasFactChunk(const AudioFormat& format) { return format.formatTag != kWaveFormatPcm; }

// The two extra bytes are the extension length that WaveHeader writes as zero. A raw format would
// count as non-PCM here, so callers must turn it away first.
uint32_t FormatBlockSize(const AudioFormat& format) { return HasFactChunk(format) ? 18 : 16; }

// RIFF and WAVE tags with size, fmt chunk header and block, optional fact chunk, data chunk
// header: 44 bytes for PCM, 58 for float. It must match what WaveHeader emits, since the RIFF size
// is computed from it.
uint32_t HeaderSize(const AudioFormat& format) {
  return 12 + 8 + FormatBlockSize(format) + (HasFactChunk(format) ? 12 : 0) + 8;
}

// One sample of the tone (v within -1 ... 1) in the tone's format, little
// endian: integers at full scale, floats as they are.
void WriteToneSample(double v, const ToneSettings& tone, uint8_t* out) {
  if (tone.isFloat && tone.bits == 64) {
    std::memcpy(out, &v, 8);
  } else if (tone.isFloat) {
    const float f = static_cast<float>(v);
    std::memcpy(out, &f, 4);
  } else if (tone.bits == 8) {
    // Unsigned samples centred on 128: 0.5 gives 128 + 64 = 192, and -1 gives 1.
    out[0] = static_cast<uint8_t>(128 + std::lround(v * 127));
  } else {
    const int width = tone.bits / 8;
    // The largest positive value, 32767 for 16 bits, so that +1 does not overflow the sample
    // width. A v of -1 becomes -32767, stored as 01 80.
    const double fullScale = std::ldexp(1.0, tone.bits - 1) - 1;
    const int64_t s = std::llround(v * fullScale);
    for (int i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(static_cast<uint64_t>(s) >> (8 * i));
  }
}

}  // namespace

std::vector<uint8_t> WaveHeader(const AudioFormat& format, uint32_t dataBytes) {
  std::vector<uint8_t> out;
  if (format.formatTag == kWaveFormatRaw) return out;
  const uint32_t blockAlign = format.channels * (format.bitsPerSample / 8);
  const uint32_t pad = dataBytes & 1;
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field (8 bytes) but counts the pad byte; the
  // data size below does not. For PCM with 5 data bytes that is 36 + 5 + 1 = 42.
  PutU32(out, HeaderSize(format) - 8 + dataBytes + pad);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, FormatBlockSize(format));
  PutU16(out, format.formatTag);
  PutU16(out, format.channels);
  PutU32(out, format.sampleRate);
  PutU32(out, format.sampleRate * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, format.bitsPerSample);
  if (HasFactChunk(format)) {
    PutU16(out, 0);  // no extension bytes
    PutTag(out, "fact");
    PutU32(out, 4);
    PutU32(out, blockAlign ? dataBytes / blockAlign : 0);
  }
  PutTag(out, "data");
  PutU32(out, dataBytes);
  return out;
}

uint64_t MaxWaveDataBytes(const AudioFormat& format) {
  if (format.formatTag == kWaveFormatRaw) return UINT64_MAX;
  // Keeps the RIFF size within 32 bits; the last 1 leaves room for the pad byte.
  return 0xFFFFFFFFull - HeaderSize(format) - 1;
}

AudioFileWriter::~AudioFileWriter() {
  if (file_) std::fclose(file_);
}

bool AudioFileWriter::Open(const std::string& path, const AudioFormat& format) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  format_ = format;
  dataBytes_ = 0;
  failed_ = false;
  // A placeholder with zero sizes; Finish writes the real one.
  const std::vector<uint8_t> header = WaveHeader(format_, 0);
  // On failure the file stays open until Finish or the destructor closes it.
  if (!header.empty() && std::fwrite(header.data(), 1, header.size(), file_) != header.size())
    failed_ = true;
  return !failed_;
}

bool AudioFileWriter::Append(const void* bytes, size_t count) {
  if (!file_ || failed_) return false;
  if (count && std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
  dataBytes_ += count;
  return !failed_;
}

// The header's length depends on the format alone, so the final one covers the placeholder exactly
// and leaves the samples untouched. The file is closed even after an earlier failure.
bool AudioFileWriter::Finish() {
  if (!file_) return false;
  if (format_.formatTag != kWaveFormatRaw && !failed_) {
    if (dataBytes_ > MaxWaveDataBytes(format_)) failed_ = true;
    // An oversized count is cut here, but failed_ is then already set and the header is not
    // written.
    const uint32_t size = static_cast<uint32_t>(dataBytes_);
    // The pad byte has to go out before the seek, while the position is still at the end of the
    // samples.
    if (!failed_ && (size & 1) && std::fputc(0, file_) == EOF) failed_ = true;
    const std::vector<uint8_t> header = WaveHeader(format_, size);
    if (!failed_ && (std::fseek(file_, 0, SEEK_SET) != 0 ||
                     std::fwrite(header.data(), 1, header.size(), file_) != header.size()))
      failed_ = true;
  }
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

// A partial last frame is dropped: 0.5 s at 44101 Hz gives 22050 frames.
int64_t ToneFrames(const ToneSettings& tone) {
  return static_cast<int64_t>(tone.seconds * tone.sampleRate);
}

bool ToneFitsOneFile(const ToneSettings& tone) {
  const AudioFormat format{tone.isFloat ? kWaveFormatFloat : kWaveFormatPcm, tone.channels,
                           tone.sampleRate, tone.bits};
  // Must not be zero, so the tone needs at least one channel and 8 bits. Dividing the limit by it
  // avoids a product that could overflow.
  const uint64_t frameBytes = static_cast<uint64_t>(tone.bits / 8) * tone.channels;
  return static_cast<uint64_t>(ToneFrames(tone)) <= MaxWaveDataBytes(format) / frameBytes;
}

bool WriteTone(const std::string& path, const ToneSettings& tone) {
  const AudioFormat format{tone.isFloat ? kWaveFormatFloat : kWaveFormatPcm, tone.channels,
                           tone.sampleRate, tone.bits};
  AudioFileWriter writer;
  if (!writer.Open(path, format)) return false;
  const int64_t frames = ToneFrames(tone);
  const int width = tone.bits / 8;
  const double pi = 3.14159265358979323846;
  uint32_t noise = 12345;  // a fixed seed: the same recording every time
  std::vector<uint8_t> frame(static_cast<size_t>(width) * tone.channels);
  for (int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < tone.channels; ++c) {
      // Unsigned arithmetic wraps modulo 2^32. The generator advances for each channel in turn, so
      // the channels get different noise.
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits become 0 up to 1, then -0.02 to 0.02. With the sine at 0.5 the sum stays
      // within 0.52, inside the range WriteToneSample needs.
      const double hiss = ((noise >> 8) / 16777216.0 - 0.5) * 0.04;
      const double frequency = 440.0 + 220.0 * c;
      const double v = 0.5 * std::sin(2 * pi * frequency * i / tone.sampleRate) + hiss;
      WriteToneSample(v, tone, &frame[static_cast<size_t>(c) * width]);
    }
    if (!writer.Append(frame.data(), frame.size())) return false;
  }
  return writer.Finish();
}

}  // namespace host
