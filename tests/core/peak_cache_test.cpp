// The peak cache pass: the ".vpk" bytes against minima and maxima computed
// here over 128-frame blocks for every sample type, the extremes, the
// progress values, and the refusals.
#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/source_test_support.h"
#include "source/peak_cache.h"
#include "source/peak_levels.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/trace.h"

namespace {

using vek::PeakCacheJob;
using vek::SourceFile;
using vek::WaveFormat;
using vek_test::Bytes;
using vek_test::TempDir;
using vek_test::WaveBuilder;

// ---------------------------------------------------------------------------
// Sample types as this test writes them, independently of the core's codec.

enum class Sample { kU8, kS16, kS24, kS32, kF32, kF64 };

int SampleBytes(Sample s) {
  switch (s) {
    case Sample::kU8: return 1;
    case Sample::kS16: return 2;
    case Sample::kS24: return 3;
    case Sample::kS32: case Sample::kF32: return 4;
    case Sample::kF64: return 8;
  }
  return 0;
}

template <typename T>
void Append(Bytes& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof v);
  out.insert(out.end(), b, b + sizeof v);
}

void AppendSample(Bytes& out, double v, Sample s) {
  switch (s) {
    case Sample::kU8: Append(out, static_cast<uint8_t>(v)); break;
    case Sample::kS16: Append(out, static_cast<int16_t>(v)); break;
    case Sample::kS24: {
      // Two's complement in three bytes, low byte first.
      const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
      for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
      break;
    }
    case Sample::kS32: Append(out, static_cast<int32_t>(v)); break;
    case Sample::kF32: Append(out, static_cast<float>(v)); break;
    case Sample::kF64: Append(out, v); break;
  }
}

constexpr int32_t kS24Min = -(1 << 23);
constexpr int32_t kS24Max = (1 << 23) - 1;

// Values that each type holds exactly, with the type's extremes now and then.
// 24-bit values go to the ends of the range and just inside them, where a
// sample that is not sign-extended (or extended from the wrong bit) turns
// from the lowest into one of the highest; half of all of them are negative.
double RandomValue(std::mt19937& rng, Sample s) {
  const bool extreme = rng() % 97 == 0;
  switch (s) {
    case Sample::kS24: {
      const int32_t nearEnds[] = {kS24Min, kS24Min + 1, kS24Min + 255, kS24Max, kS24Max - 1, -1};
      return extreme ? nearEnds[rng() % 6] : static_cast<int32_t>(rng() % (1u << 24)) + kS24Min;
    }
    case Sample::kU8: return extreme ? (rng() % 2 ? 255 : 0) : rng() % 256;
    case Sample::kS16:
      return extreme ? (rng() % 2 ? 32767 : -32768) : static_cast<int>(rng() % 65536) - 32768;
    case Sample::kS32:
      return extreme ? (rng() % 2 ? INT32_MAX : INT32_MIN) : static_cast<int32_t>(rng());
    case Sample::kF32:
      return static_cast<float>(std::uniform_real_distribution<double>(-3.0, 3.0)(rng));
    case Sample::kF64: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// A file to cache: samples by frame and channel, and how they are stored.

struct FileSpec {
  const char* name;
  int type;          // 1 RIFF WAVE, else the raw type code
  // RIFF WAVE: the format tag, 1 PCM or 3 IEEE float, or 0xFFFE for an
  // extensible block of that sub-format (as sox and ffmpeg write more than
  // two channels or more than 16 bits); 0 for raw files.
  uint16_t formatTag;
  Sample sample;
  int channels;
  int frames;
  int partialBytes;  // bytes of one more, incomplete frame after the frames
  // RIFF WAVE only: chunks around the data, and a data size that claims
  // more frames than the file holds (0: the real size; kPlaceholder: the
  // 0xFFFFFFFF of streaming writers).
  bool chunksAround;
  int claimedFrames;
};

struct AudioFile {
  std::vector<std::vector<double>> frames;  // [frame][channel]
  Bytes bytes;
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;  // the data chunk's size field for RIFF WAVE
};

int WaveBits(Sample s) { return SampleBytes(s) * 8; }

bool IsFloat(Sample s) { return s == Sample::kF32 || s == Sample::kF64; }

// The format code of a sample type: PCM or IEEE float.
uint16_t FormatCode(Sample s) { return IsFloat(s) ? 3 : 1; }

// The 40-byte "fmt " body of an extensible block: the common fields with
// tag 0xFFFE, cbSize 22, valid bits, channel mask and the sub-format GUID
// whose first two bytes are the format code.
Bytes ExtensibleFormat(uint16_t channels, uint32_t rate, Sample s) {
  const uint16_t bits = static_cast<uint16_t>(WaveBits(s));
  const uint16_t align = static_cast<uint16_t>(channels * SampleBytes(s));
  Bytes body;
  vek_test::PutLe(body, 0xFFFE, 2);
  vek_test::PutLe(body, channels, 2);
  vek_test::PutLe(body, rate, 4);
  vek_test::PutLe(body, uint64_t{rate} * align, 4);
  vek_test::PutLe(body, align, 2);
  vek_test::PutLe(body, bits, 2);
  vek_test::PutLe(body, 22, 2);
  vek_test::PutLe(body, bits, 2);
  vek_test::PutLe(body, (1u << channels) - 1, 4);
  vek_test::PutLe(body, FormatCode(s), 2);
  const uint8_t tail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  body.insert(body.end(), tail, tail + sizeof tail);
  return body;
}

// A RIFF WAVE file's header up to its first chunk after "fmt ".
WaveBuilder WaveOf(uint16_t formatTag, uint16_t channels, Sample s) {
  WaveBuilder wave;
  if (formatTag == 0xFFFE)
    wave.Chunk("fmt ", ExtensibleFormat(channels, 8000, s));
  else
    wave.Format(channels, 8000, static_cast<uint16_t>(WaveBits(s)), 16, "fmt ", formatTag);
  return wave;
}

constexpr int kPlaceholder = -1;

AudioFile MakeAudio(const FileSpec& fixture, uint32_t seed) {
  std::mt19937 rng(seed);
  AudioFile file;
  Bytes data;
  for (int f = 0; f < fixture.frames; ++f) {
    std::vector<double> frame;
    for (int c = 0; c < fixture.channels; ++c) {
      frame.push_back(RandomValue(rng, fixture.sample));
      AppendSample(data, frame.back(), fixture.sample);
    }
    file.frames.push_back(frame);
  }
  for (int i = 0; i < fixture.partialBytes; ++i) data.push_back(static_cast<uint8_t>(0x7F - i));

  if (fixture.type != vek::kTypeWave) {
    file.bytes = data;
    file.dataBytes = data.size();
    return file;
  }
  const uint32_t frameBytes = static_cast<uint32_t>(fixture.channels * SampleBytes(fixture.sample));
  const uint32_t sizeField = fixture.claimedFrames == kPlaceholder ? 0xFFFFFFFFu
                             : fixture.claimedFrames
                                 ? static_cast<uint32_t>(fixture.claimedFrames) * frameBytes
                                 : static_cast<uint32_t>(data.size());
  WaveBuilder wave = WaveOf(fixture.formatTag, static_cast<uint16_t>(fixture.channels), fixture.sample);
  if (fixture.chunksAround) wave.Chunk("LIST", 26, 26).Chunk("fact", 4, 4);
  wave.Chunk("data", sizeField, 0);
  file.dataOffset = wave.size();
  wave.Raw(data);
  // Samples-like bytes after the data chunk that must not reach the cache.
  if (fixture.chunksAround) wave.Chunk("junk", 1024, 1024).Raw(Bytes(512, 0x80));
  file.bytes = wave.bytes();
  file.dataBytes = sizeField;
  return file;
}

// Sample data bytes: the data size, or when the file ends before it, what
// the file holds in whole frames.
uint64_t PresentDataBytes(const FileSpec& fixture, const AudioFile& file) {
  const uint64_t frameBytes = uint64_t(fixture.channels) * SampleBytes(fixture.sample);
  const uint64_t available = file.bytes.size() - file.dataOffset;
  if (file.dataBytes <= available) return file.dataBytes;
  return available - available % frameBytes;
}

// The cache this test expects: per 128 frames of what the file holds, each
// channel's (min, max) for RIFF WAVE or (max, min) for raw files; an entry
// of zeros for a last block of only a partial frame.
Bytes ExpectedCache(const FileSpec& fixture, const AudioFile& file) {
  const uint64_t frameBytes = uint64_t(fixture.channels) * SampleBytes(fixture.sample);
  const uint64_t blockBytes = 128 * frameBytes;
  const uint64_t present = PresentDataBytes(fixture, file);
  Bytes out;
  for (uint64_t start = 0; start < present; start += blockBytes) {
    const uint64_t n = std::min(blockBytes, present - start);
    const int first = static_cast<int>(start / frameBytes);
    const int count = static_cast<int>(n / frameBytes);
    for (int c = 0; c < fixture.channels; ++c) {
      double lo = 0, hi = 0;
      if (count > 0) {
        lo = hi = file.frames[first][c];
        for (int f = first; f < first + count; ++f) {
          lo = std::min(lo, file.frames[f][c]);
          hi = std::max(hi, file.frames[f][c]);
        }
      }
      const bool minFirst = fixture.type == vek::kTypeWave;
      AppendSample(out, minFirst ? lo : hi, fixture.sample);
      AppendSample(out, minFirst ? hi : lo, fixture.sample);
    }
  }
  return out;
}

struct Extremes {
  double dataMaximum = 0, dataMinimum = 0;
  std::vector<double> channelMaxima, channelMinima;
};

// Every sample for the overall extremes and channel 0; 0 included for the
// other channels.
Extremes ExpectedExtremes(const FileSpec& fixture, const AudioFile& file) {
  Extremes e;
  e.channelMaxima.assign(fixture.channels, 0.0);
  e.channelMinima.assign(fixture.channels, 0.0);
  if (file.frames.empty()) return e;
  const uint64_t frameBytes = uint64_t(fixture.channels) * SampleBytes(fixture.sample);
  const uint64_t present = PresentDataBytes(fixture, file);
  const size_t frames = std::min<size_t>(file.frames.size(), present / frameBytes);
  e.dataMaximum = e.dataMinimum = file.frames[0][0];
  e.channelMaxima[0] = e.channelMinima[0] = file.frames[0][0];
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < fixture.channels; ++c) {
      const double v = file.frames[f][c];
      e.dataMaximum = std::max(e.dataMaximum, v);
      e.dataMinimum = std::min(e.dataMinimum, v);
      e.channelMaxima[c] = std::max(e.channelMaxima[c], v);
      e.channelMinima[c] = std::min(e.channelMinima[c], v);
    }
  }
  return e;
}

// The progress a read of one 128-frame block at a time reports.
std::vector<int64_t> ExpectedUpdates(int64_t dataStart, int64_t dataEnd, uint64_t blockBytes,
                                     uint64_t dataBytes, uint64_t fileBytesFromData) {
  std::vector<int64_t> updates;
  uint64_t consumed = 0;
  for (;;) {
    uint64_t n = std::min(blockBytes, fileBytesFromData - std::min(consumed, fileBytesFromData));
    bool last = n < blockBytes;
    if (consumed + n >= dataBytes) {
      n = dataBytes - consumed;
      last = true;
    }
    consumed += n;
    if (dataStart + int64_t(consumed) < dataEnd) updates.push_back(dataStart + int64_t(consumed));
    if (n == 0 || last) break;
  }
  return updates;
}

class RecordingProgress : public vek::PeakProgress {
 public:
  void OnInit(int64_t start, int64_t end) override {
    ++inits;
    this->start = start;
    this->end = end;
    updatesBeforeInit += static_cast<int>(updates.size());
  }
  void OnUpdate(int64_t position) override { updates.push_back(position); }

  int inits = 0;
  int updatesBeforeInit = 0;
  int64_t start = -1, end = -1;
  std::vector<int64_t> updates;
};

// The manager's side of a load: a record, its format block, the outputs.
struct Load {
  SourceFile record;
  WaveFormat format;
  std::shared_ptr<const vek::ByteStream> managerPeakStream;
  Extremes out;

  PeakCacheJob Job() {
    PeakCacheJob job;
    job.record = &record;
    job.peakStream = &managerPeakStream;
    job.dataMaximum = &out.dataMaximum;
    job.dataMinimum = &out.dataMinimum;
    job.channelMaxima = &out.channelMaxima;
    job.channelMinima = &out.channelMinima;
    return job;
  }
};

// Opens the file as the manager does: header or raw layout, paths.
::testing::AssertionResult Prepare(Load& load, const std::string& audioPath, int type, int channels) {
  SourceFile& r = load.record;
  r.type = type;
  r.audioStream = vek::OpenFileStream(audioPath.c_str());
  if (!r.audioStream) return ::testing::AssertionFailure() << "cannot open " << audioPath;
  if (!vek::SetPathField(r.audioPath, audioPath.c_str()) || !vek::MakePeakPath(r.audioPath, r.peakPath))
    return ::testing::AssertionFailure() << "path " << audioPath;
  if (type == vek::kTypeWave) {
    vek::StreamReader in(*r.audioStream);
    if (vek::ParseWaveHeader(in, &load.format) != 1) return ::testing::AssertionFailure() << "header";
    if (!vek::SetWaveLayout(r, &load.format)) return ::testing::AssertionFailure() << "layout";
  } else if (!vek::SetRawLayout(r, r.audioStream->Size(), channels, 8000)) {
    return ::testing::AssertionFailure() << "raw layout";
  }
  return ::testing::AssertionSuccess();
}

const char* Extension(int type) {
  switch (type) {
    case vek::kTypeWave: return ".wav";
    case vek::kTypeI16: return ".i16";
    case vek::kTypeF64: return ".f64";
    case vek::kTypeI08: return ".i08";
    case vek::kTypeI32: return ".i32";
    case vek::kTypeF32: return ".f32";
  }
  return ".bin";
}

Bytes ReadAll(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  return b;
}

// First differing byte, as an entry index, for readable failures.
std::string FirstDifference(const Bytes& got, const Bytes& want, size_t entryBytes) {
  const size_t n = std::min(got.size(), want.size());
  for (size_t i = 0; i < n; ++i)
    if (got[i] != want[i]) return "first difference in entry " + std::to_string(i / entryBytes);
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
}

// ---------------------------------------------------------------------------

using vek::kTypeI08;
using vek::kTypeI16;
using vek::kTypeI32;
using vek::kTypeF32;
using vek::kTypeF64;
using vek::kTypeWave;

const FileSpec kFiles[] = {
    // name, type, format tag, sample, channels, frames, partial bytes, chunks around, claimed frames
    {"wav u8 mono 300", kTypeWave, 1, Sample::kU8, 1, 300, 0, false, 0},
    {"wav u8 stereo 1000", kTypeWave, 1, Sample::kU8, 2, 1000, 0, false, 0},
    {"wav s16 mono 300", kTypeWave, 1, Sample::kS16, 1, 300, 0, false, 0},
    {"wav s16 stereo 3 whole blocks", kTypeWave, 1, Sample::kS16, 2, 384, 0, false, 0},
    {"wav s16 3ch partial frame", kTypeWave, 1, Sample::kS16, 3, 5000, 4, false, 0},
    {"wav s16 stereo zeros entry", kTypeWave, 1, Sample::kS16, 2, 256, 2, false, 0},
    {"wav f32 mono 129", kTypeWave, 3, Sample::kF32, 1, 129, 0, false, 0},
    {"wav f32 stereo over several reads", kTypeWave, 3, Sample::kF32, 2, 70001, 0, false, 0},
    {"wav s16 chunks before and after data", kTypeWave, 1, Sample::kS16, 2, 1000, 0, true, 0},
    {"wav u8 6ch chunks around", kTypeWave, 1, Sample::kU8, 6, 777, 3, true, 0},
    {"wav truncated mid-block", kTypeWave, 1, Sample::kS16, 2, 1000, 0, false, 4000},
    {"wav truncated on a block boundary", kTypeWave, 1, Sample::kS16, 1, 1024, 0, false, 3000},
    {"wav truncated on a read boundary", kTypeWave, 1, Sample::kS16, 2, 65536, 0, false, 100000},
    {"wav one frame", kTypeWave, 1, Sample::kS16, 2, 1, 0, false, 0},
    {"wav placeholder size", kTypeWave, 1, Sample::kS16, 2, 1000, 0, false, kPlaceholder},
    {"wav placeholder size, partial frame", kTypeWave, 3, Sample::kF32, 3, 70001, 5, false, kPlaceholder},
    {"wav placeholder size, partial frame alone", kTypeWave, 1, Sample::kU8, 2, 256, 1, false, kPlaceholder},
    // 24-bit samples, widened for the kernels: blocks of 384 bytes per
    // channel, reads of 261888 bytes (43648 stereo frames).
    {"wav s24 mono 300", kTypeWave, 1, Sample::kS24, 1, 300, 0, false, 0},
    {"wav s24 mono 129, one frame in the last block", kTypeWave, 1, Sample::kS24, 1, 129, 0, false, 0},
    {"wav s24 stereo 1000", kTypeWave, 1, Sample::kS24, 2, 1000, 0, false, 0},
    {"wav s24 stereo one frame", kTypeWave, 1, Sample::kS24, 2, 1, 0, false, 0},
    {"wav s24 stereo exactly one read", kTypeWave, 1, Sample::kS24, 2, 43648, 0, false, 0},
    {"wav s24 stereo over several reads, a sample and a byte more", kTypeWave, 1, Sample::kS24, 2, 100001, 4,
     false, 0},
    {"wav s24 stereo zeros entry", kTypeWave, 1, Sample::kS24, 2, 256, 5, false, 0},
    {"wav s24 stereo truncated mid-block", kTypeWave, 1, Sample::kS24, 2, 1000, 0, false, 4000},
    {"wav s24 mono placeholder size, partial frame", kTypeWave, 1, Sample::kS24, 1, 70001, 2, false, kPlaceholder},
    {"wav s24 3ch partial frame", kTypeWave, 1, Sample::kS24, 3, 5000, 8, false, 0},
    {"wav s24 4ch extensible", kTypeWave, 0xFFFE, Sample::kS24, 4, 2000, 0, false, 0},
    {"wav s24 5ch extensible", kTypeWave, 0xFFFE, Sample::kS24, 5, 333, 0, false, 0},
    {"wav s24 6ch extensible", kTypeWave, 0xFFFE, Sample::kS24, 6, 1000, 0, false, 0},
    {"wav s24 6ch extensible, chunks around, partial frame", kTypeWave, 0xFFFE, Sample::kS24, 6, 70001, 7, true, 0},
    {"wav s24 8ch extensible", kTypeWave, 0xFFFE, Sample::kS24, 8, 1000, 0, false, 0},
    {"wav s24 9ch extensible", kTypeWave, 0xFFFE, Sample::kS24, 9, 300, 0, false, 0},
    // 32-bit integer and 64-bit float WAV.
    {"wav s32 mono 1000", kTypeWave, 1, Sample::kS32, 1, 1000, 0, false, 0},
    {"wav s32 stereo over several reads, partial frame", kTypeWave, 1, Sample::kS32, 2, 70001, 3, false, 0},
    {"wav s32 6ch extensible, chunks around", kTypeWave, 0xFFFE, Sample::kS32, 6, 777, 0, true, 0},
    {"wav f32 stereo extensible", kTypeWave, 0xFFFE, Sample::kF32, 2, 1000, 0, false, 0},
    {"wav f64 mono 300", kTypeWave, 3, Sample::kF64, 1, 300, 0, false, 0},
    {"wav f64 stereo over several reads, partial frame", kTypeWave, 3, Sample::kF64, 2, 70001, 9, false, 0},
    {"wav f64 6ch extensible, chunks around", kTypeWave, 0xFFFE, Sample::kF64, 6, 1000, 0, true, 0},
    {"i08 mono 127", kTypeI08, 0, Sample::kU8, 1, 127, 0, false, 0},
    {"i08 stereo partial frame", kTypeI08, 0, Sample::kU8, 2, 1000, 1, false, 0},
    {"i08 mono exactly one read", kTypeI08, 0, Sample::kU8, 1, 262144, 0, false, 0},
    {"i16 mono 300", kTypeI16, 0, Sample::kS16, 1, 300, 0, false, 0},
    {"i16 stereo zeros entry", kTypeI16, 0, Sample::kS16, 2, 128, 2, false, 0},
    {"i16 stereo two whole reads", kTypeI16, 0, Sample::kS16, 2, 131072, 0, false, 0},
    {"i16 3ch over several reads", kTypeI16, 0, Sample::kS16, 3, 200000, 5, false, 0},
    {"i16 8ch", kTypeI16, 0, Sample::kS16, 8, 1000, 0, false, 0},
    {"i16 9ch", kTypeI16, 0, Sample::kS16, 9, 1000, 7, false, 0},
    {"i16 16ch", kTypeI16, 0, Sample::kS16, 16, 300, 0, false, 0},
    {"i32 mono 1000", kTypeI32, 0, Sample::kS32, 1, 1000, 0, false, 0},
    {"i32 5ch partial frame", kTypeI32, 0, Sample::kS32, 5, 333, 3, false, 0},
    {"f32 stereo 300", kTypeF32, 0, Sample::kF32, 2, 300, 0, false, 0},
    {"f32 7ch 129", kTypeF32, 0, Sample::kF32, 7, 129, 0, false, 0},
    {"f64 mono over several reads", kTypeF64, 0, Sample::kF64, 1, 196608, 0, false, 0},
    {"f64 stereo partial frame", kTypeF64, 0, Sample::kF64, 2, 1000, 8, false, 0},
    {"f64 4ch 130", kTypeF64, 0, Sample::kF64, 4, 130, 0, false, 0},
    // Data of several pieces (16 reads, 4 MiB for 16-bit stereo): the pass
    // makes its pieces on its threads.
    {"i16 stereo many pieces, partial frame", kTypeI16, 0, Sample::kS16, 2, 4000000, 3, false, 0},
    {"i08 mono many pieces", kTypeI08, 0, Sample::kU8, 1, 12000001, 0, false, 0},
    {"wav f32 3ch truncated in a late piece", kTypeWave, 3, Sample::kF32, 3, 1200000, 0, false, 1600000},
    {"wav s16 stereo truncated on a piece boundary", kTypeWave, 1, Sample::kS16, 2, 3145728, 0, false, 4000000},
    {"wav s16 3ch chunks around, many pieces", kTypeWave, 1, Sample::kS16, 3, 2400000, 0, true, 0},
    {"wav s24 stereo many pieces, truncated in a late one", kTypeWave, 1, Sample::kS24, 2, 2000000, 0, false,
     2500000},
    {"wav s24 mono many pieces, partial frame", kTypeWave, 1, Sample::kS24, 1, 3000001, 2, false, 0},
    {"wav s24 6ch extensible, many pieces", kTypeWave, 0xFFFE, Sample::kS24, 6, 700000, 0, false, 0},
};

// Both kernel sets (the widest the processor has, and SSE2 alone) must give
// the same bytes.
class PeakCacheKernels : public ::testing::TestWithParam<vek::PeakKernels> {
 protected:
  void SetUp() override { vek::SetPeakKernels(GetParam()); }
  void TearDown() override { vek::SetPeakKernels(vek::PeakKernels::kBest); }
};

INSTANTIATE_TEST_SUITE_P(AllKernels, PeakCacheKernels,
                         ::testing::Values(vek::PeakKernels::kBest, vek::PeakKernels::kSse2),
                         [](const ::testing::TestParamInfo<vek::PeakKernels>& info) {
                           return info.param == vek::PeakKernels::kBest ? "Best" : "Sse2";
                         });

TEST_P(PeakCacheKernels, CacheExtremesAndProgressMatchBlockByBlockReference) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  uint32_t seed = 1;
  for (const FileSpec& fixture : kFiles) {
    SCOPED_TRACE(fixture.name);
    const AudioFile audio = MakeAudio(fixture, seed++);
    const std::string path = dir.File(std::string("take") + std::to_string(seed) + Extension(fixture.type));
    ASSERT_TRUE(vek_test::WriteBytes(path, audio.bytes));
    Load load;
    ASSERT_TRUE(Prepare(load, path, fixture.type, fixture.channels));
    // A stale cache longer than the new one must not leave bytes behind.
    ASSERT_TRUE(vek_test::WriteBytes(load.record.peakPath, Bytes(3 << 20, 0xAB)));
    load.out.channelMaxima.assign(3, 99.0);

    RecordingProgress progress;
    ASSERT_EQ(vek::BuildPeakCache(load.Job(), &progress), 1);

    const Bytes want = ExpectedCache(fixture, audio);
    const Bytes got = ReadAll(load.record.peakPath);
    const size_t entryBytes = 2 * fixture.channels * SampleBytes(fixture.sample);
    EXPECT_EQ(vek::PeakEntrySize(load.record), static_cast<int64_t>(entryBytes));
    EXPECT_TRUE(got == want) << FirstDifference(got, want, entryBytes);

    ASSERT_TRUE(load.record.peakStream);
    EXPECT_EQ(load.managerPeakStream, load.record.peakStream);
    EXPECT_EQ(load.record.peakStream->Size(), want.size());
    // The entries kept in memory are the file's bytes.
    ASSERT_TRUE(load.record.peakLevels);
    const vek::PeakLevels& levels = *load.record.peakLevels;
    EXPECT_EQ(levels.EntrySize(), static_cast<int64_t>(entryBytes));
    ASSERT_EQ(levels.EntryBytes(), want.size());
    EXPECT_TRUE(levels.EntryCount() == 0 ||
                std::memcmp(levels.EntryAt(0, 0), want.data(), want.size()) == 0);
    // And the levels the pass built as the entries came are those of the
    // whole cache at once.
    const vek::PeakLevels atOnce(want, vek::EncodingOf(load.record.type, load.record.format), fixture.channels);
    ASSERT_EQ(levels.LevelCount(), atOnce.LevelCount());
    for (int k = 1; k < atOnce.LevelCount(); ++k) {
      ASSERT_EQ(levels.CountAt(k), atOnce.CountAt(k)) << "level " << k;
      EXPECT_EQ(std::memcmp(levels.EntryAt(k, 0), atOnce.EntryAt(k, 0),
                            static_cast<size_t>(atOnce.CountAt(k) * atOnce.EntrySize())),
                0)
          << "level " << k;
    }

    const Extremes e = ExpectedExtremes(fixture, audio);
    EXPECT_EQ(load.out.dataMaximum, e.dataMaximum);
    EXPECT_EQ(load.out.dataMinimum, e.dataMinimum);
    EXPECT_EQ(load.out.channelMaxima, e.channelMaxima);
    EXPECT_EQ(load.out.channelMinima, e.channelMinima);

    const SourceFile& r = load.record;
    EXPECT_EQ(progress.inits, 1);
    EXPECT_EQ(progress.updatesBeforeInit, 0);
    EXPECT_EQ(progress.start, r.dataStart);
    EXPECT_EQ(progress.end, r.dataEnd);
    const uint64_t blockBytes = 128 * entryBytes / 2;
    const uint64_t dataBytes = PresentDataBytes(fixture, audio);
    EXPECT_EQ(progress.updates, ExpectedUpdates(r.dataStart, r.dataEnd, blockBytes, dataBytes,
                                                audio.bytes.size() - audio.dataOffset));
    for (int64_t x : progress.updates) EXPECT_LT(x, r.dataEnd);
  }
}

// Known entries, written out: frames hold i - 150.
TEST(PeakCache, MonoSixteenBitThreeHundredFramesWaveAndRaw) {
  struct Row {
    const char* name;
    int type;
    std::vector<int16_t> entries;
  };
  const Row rows[] = {
      // name, type, entries (three per file)
      {"wav (min, max)", kTypeWave, {-150, -23, -22, 105, 106, 149}},
      {"i16 (max, min)", kTypeI16, {-23, -150, 105, -22, 149, 106}},
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  Bytes data;
  for (int i = 0; i < 300; ++i) Append(data, static_cast<int16_t>(i - 150));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.File(std::string("known") + Extension(row.type));
    ASSERT_TRUE(vek_test::WriteBytes(
        path, row.type == kTypeWave ? WaveBuilder().Format(1, 8000, 16).Chunk("data", data).bytes() : data));
    Load load;
    ASSERT_TRUE(Prepare(load, path, row.type, 1));
    ASSERT_EQ(vek::BuildPeakCache(load.Job(), nullptr), 1);
    Bytes want;
    for (int16_t v : row.entries) Append(want, v);
    EXPECT_EQ(ReadAll(load.record.peakPath), want);
    EXPECT_EQ(load.out.dataMaximum, 149);
    EXPECT_EQ(load.out.dataMinimum, -150);
  }
}

// 24-bit entries written out byte by byte, stereo: in the first block the
// two ends of the range among samples of -1 (FF FF FF) on channel 0, and
// 65280 (00 FF 00) with one -256 (00 FF FF) on channel 1; a last block of
// two frames. A sample that is not sign-extended would make -1 the highest
// value and -2^23 (00 00 80) higher than 2^23 - 1.
TEST(PeakCache, TwentyFourBitEntriesWrittenOut) {
  Bytes data;
  for (int i = 0; i < 130; ++i) {
    AppendSample(data, i == 3 ? kS24Min : i == 100 ? kS24Max : i == 129 ? 128 : -1, Sample::kS24);
    AppendSample(data, i == 7 ? -256 : 65280, Sample::kS24);
  }
  const Bytes want = {
      0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F,  0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00,  // frames 0-127
      0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00,  0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00,  // frames 128-129
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("s24.wav");
  ASSERT_TRUE(vek_test::WriteBytes(path, WaveBuilder().Format(2, 8000, 24).Chunk("data", data).bytes()));
  Load load;
  ASSERT_TRUE(Prepare(load, path, kTypeWave, 0));
  ASSERT_EQ(vek::BuildPeakCache(load.Job(), nullptr), 1);
  EXPECT_EQ(vek::PeakEntrySize(load.record), 12);
  EXPECT_EQ(ReadAll(load.record.peakPath), want);
  EXPECT_EQ(load.out.dataMaximum, kS24Max);
  EXPECT_EQ(load.out.dataMinimum, kS24Min);
  EXPECT_EQ(load.out.channelMaxima, (std::vector<double>{kS24Max, 65280}));
  EXPECT_EQ(load.out.channelMinima, (std::vector<double>{kS24Min, -256}));
}

// Channel 0 starts from the first sample, the others from 0.
TEST(PeakCache, ExtremesOfOtherChannelsStartFromZero) {
  struct Row {
    const char* name;
    int type;
    Sample sample;
    double value;
    double channel1Max, channel1Min;
  };
  const Row rows[] = {
      // name, type, sample, every sample's value, channel 1 max, channel 1 min
      {"all 5, i16", kTypeI16, Sample::kS16, 5, 5, 0},
      {"all 5, wav 8-bit", kTypeWave, Sample::kU8, 5, 5, 0},
      {"all -2.5, f32", kTypeF32, Sample::kF32, -2.5, 0, -2.5},
      {"all 5, wav 24-bit", kTypeWave, Sample::kS24, 5, 5, 0},
      {"all -2^23, wav 24-bit", kTypeWave, Sample::kS24, kS24Min, 0, kS24Min},
      {"all 2^23 - 1, wav 24-bit", kTypeWave, Sample::kS24, kS24Max, kS24Max, 0},
      {"all -1, wav 24-bit", kTypeWave, Sample::kS24, -1, 0, -1},
      {"all INT32_MIN, wav 32-bit", kTypeWave, Sample::kS32, INT32_MIN, 0, INT32_MIN},
      {"all -2.5, wav f64", kTypeWave, Sample::kF64, -2.5, 0, -2.5},
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes data;
    for (int i = 0; i < 2 * 500; ++i) AppendSample(data, row.value, row.sample);
    const std::string path = dir.File(std::string("fives") + Extension(row.type));
    ASSERT_TRUE(vek_test::WriteBytes(
        path, row.type == kTypeWave ? WaveOf(FormatCode(row.sample), 2, row.sample).Chunk("data", data).bytes()
                                    : data));
    Load load;
    ASSERT_TRUE(Prepare(load, path, row.type, 2));
    ASSERT_EQ(vek::BuildPeakCache(load.Job(), nullptr), 1);
    EXPECT_EQ(load.out.dataMaximum, row.value);
    EXPECT_EQ(load.out.dataMinimum, row.value);
    EXPECT_EQ(load.out.channelMaxima, (std::vector<double>{row.value, row.channel1Max}));
    EXPECT_EQ(load.out.channelMinima, (std::vector<double>{row.value, row.channel1Min}));
  }
}

// A 1000-byte data chunk behind a 44-byte header, 512 bytes per block.
TEST(PeakCache, ProgressOfAThousandByteDataChunk) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("short.wav");
  ASSERT_TRUE(vek_test::WriteBytes(path, WaveBuilder().Format(2, 8000, 16).Chunk("data", Bytes(1000, 1)).bytes()));
  Load load;
  ASSERT_TRUE(Prepare(load, path, kTypeWave, 0));
  RecordingProgress progress;
  ASSERT_EQ(vek::BuildPeakCache(load.Job(), &progress), 1);
  EXPECT_EQ(progress.start, 44);
  EXPECT_EQ(progress.end, 1043);
  EXPECT_EQ(progress.updates, std::vector<int64_t>{556});
}

// Refused passes: nothing measured, no progress, the cache left empty.
TEST(PeakCache, RefusedPassesProduceNoExtremes) {
  struct Row {
    const char* name;
    Bytes file;
    int type;
  };
  Bytes samples;
  for (int i = 0; i < 3 * 400; ++i) samples.push_back(static_cast<uint8_t>(i));
  const Row rows[] = {
      // name, file, type
      {"A-law wav", WaveBuilder().Format(1, 8000, 8, 16, "fmt ", 6).Chunk("data", samples).bytes(), kTypeWave},
      {"24-bit float wav in a folder without a cache",
       WaveBuilder().Format(1, 8000, 24, 16, "fmt ", 3).Chunk("data", samples).bytes(), kTypeWave},
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir.File(std::string("refused") + Extension(row.type));
    ASSERT_TRUE(vek_test::WriteBytes(path, row.file));
    Load load;
    ASSERT_TRUE(Prepare(load, path, row.type, 1));
    const bool noFolder = &row != &rows[0];
    if (noFolder) {
      ASSERT_TRUE(vek::SetPathField(load.record.peakPath, dir.File("no such folder/refused.vpk").c_str()));
    } else {
      ASSERT_TRUE(vek_test::WriteBytes(load.record.peakPath, Bytes(100, 0xAB)));
    }
    load.out.dataMaximum = 7;
    load.out.dataMinimum = -7;
    load.out.channelMaxima = {1, 2};
    load.out.channelMinima = {-1, -2};
    RecordingProgress progress;
    EXPECT_EQ(vek::BuildPeakCache(load.Job(), &progress), 0);
    EXPECT_EQ(progress.inits, 0);
    EXPECT_TRUE(progress.updates.empty());
    EXPECT_TRUE(load.out.channelMaxima.empty());
    EXPECT_TRUE(load.out.channelMinima.empty());
    EXPECT_EQ(load.out.dataMaximum, 7);
    EXPECT_EQ(load.out.dataMinimum, -7);
    EXPECT_FALSE(load.record.peakStream);
    EXPECT_FALSE(load.record.peakLevels);
    EXPECT_FALSE(load.managerPeakStream);
    if (!noFolder) {
      EXPECT_TRUE(vek::OpenFileStream(load.record.peakPath));
      EXPECT_EQ(vek::GetFileLength(load.record.peakPath), 0u);
    }
  }
}

TEST(PeakCache, IncompleteJobIsRefused) {
  Load load;
  PeakCacheJob job = load.Job();
  job.record = nullptr;
  EXPECT_EQ(vek::BuildPeakCache(job, nullptr), 0);
  job = load.Job();
  job.channelMinima = nullptr;
  EXPECT_EQ(vek::BuildPeakCache(job, nullptr), 0);
}

void CollectTrace(const char* line, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(line);
}

// A cache that cannot be created, or whose bytes do not reach the disk, is
// no cache: the pass still measures the file and keeps its entries in
// memory, the same as a written cache holds, and says so in a debug line.
TEST(PeakCache, CacheThatIsNotWrittenLeavesTheEntriesInMemory) {
  struct Row {
    const char* name;
    bool deviceFull;  // peakPath on a device that takes no bytes
  };
  const Row rows[] = {{"folder does not exist", false}, {"device full", true}};
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("full.i16");
  Bytes audio;
  for (int i = 0; i < 100000; ++i) Append(audio, static_cast<int16_t>((i * 37) % 20011 - 10000));
  ASSERT_TRUE(vek_test::WriteBytes(path, audio));
  Load written;
  ASSERT_TRUE(Prepare(written, path, kTypeI16, 2));
  ASSERT_EQ(vek::BuildPeakCache(written.Job(), nullptr), 1);
  const Bytes want = ReadAll(written.record.peakPath);
  ASSERT_EQ(want.size(), 8u * (50000 / 128 + 1));

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.deviceFull) {
      std::FILE* full = std::fopen("/dev/full", "wb");
      if (!full) GTEST_SKIP() << "no /dev/full";
      std::fclose(full);
    }
    Load load;
    ASSERT_TRUE(Prepare(load, path, kTypeI16, 2));
    const std::string cachePath = row.deviceFull ? "/dev/full" : dir.File("gone/full.vpk");
    ASSERT_TRUE(vek::SetPathField(load.record.peakPath, cachePath.c_str()));
    bool cacheWritten = true;
    PeakCacheJob job = load.Job();
    job.cacheWritten = &cacheWritten;
    std::vector<std::string> lines;
    {
      vek::TraceSinkScope sink(CollectTrace, &lines);
      EXPECT_EQ(vek::BuildPeakCache(job, nullptr), 1);
    }
    EXPECT_FALSE(cacheWritten);
    EXPECT_FALSE(load.record.peakStream);
    EXPECT_FALSE(load.managerPeakStream);
    EXPECT_EQ(load.out.channelMaxima, written.out.channelMaxima);
    EXPECT_EQ(load.out.channelMinima, written.out.channelMinima);
    ASSERT_TRUE(load.record.peakLevels);
    ASSERT_EQ(load.record.peakLevels->EntryBytes(), want.size());
    EXPECT_EQ(std::memcmp(load.record.peakLevels->EntryAt(0, 0), want.data(), want.size()), 0);
    const std::string expected = "Peak cache not written: " + cachePath + "\n";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
  }
}

TEST(PeakCache, PeakPathReplacesTheExtension) {
  const std::string longStem(257, 'a');  // + ".wav" = 261 characters
  struct Row {
    std::string audio;
    bool ok;
    std::string peak;
  };
  const Row rows[] = {
      // audio path, accepted, peak path
      {"c:\\audio\\take1.wav", true, "c:\\audio\\take1.vpk"},
      {"c:\\audio\\take1.I16", true, "c:\\audio\\take1.vpk"},
      {"c:\\a.b\\take.x.f64", true, "c:\\a.b\\take.x.vpk"},
      {"take", false, ""},
      {".wav", false, ""},
      {longStem + ".wav", true, longStem + ".vpk"},
      {longStem + "aa.f", false, ""},  // 261 characters, 262 with ".vpk"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.audio);
    char field[vek::kPathFieldSize];
    std::memset(field, 'z', sizeof field);
    EXPECT_EQ(vek::MakePeakPath(row.audio.c_str(), field), row.ok);
    if (row.ok) {
      EXPECT_EQ(std::string(field), row.peak);
    } else {
      EXPECT_EQ(field[0], 'z');  // untouched
    }
  }
}

TEST(PeakCache, ProgressScaleKeepsValuesInThirtyTwoBits) {
  struct Row {
    int64_t dataEnd;
    int shift;
  };
  const Row rows[] = {
      // dataEnd, shift
      {1043, 0},
      {INT32_MAX, 0},
      {int64_t{INT32_MAX} + 1, 1},
      {int64_t{5} << 30, 2},
      {int64_t{1} << 40, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dataEnd);
    const vek::ProgressScale scale = vek::ProgressScale::For(row.dataEnd);
    EXPECT_EQ(scale.shift, row.shift);
    EXPECT_LE(scale.Apply(row.dataEnd), INT32_MAX);
    if (scale.shift > 0) {
      EXPECT_GT(scale.Apply(row.dataEnd), INT32_MAX / 2);  // no range thrown away
    }
    EXPECT_LE(scale.Apply(row.dataEnd - 4096), scale.Apply(row.dataEnd));
  }
}

// The positions the dialog shows, found by asking for the next one, are
// those that offering it every position would have shown: steps of one
// block, a repeat of the last one (a file that ends on a block boundary),
// over ranges that fit 32 bits and ranges that are scaled down.
TEST(PeakCache, NextShownSkipsOnlyPositionsTheDialogDrops) {
  struct Row {
    const char* name;
    int64_t dataStart, dataEnd, step;
    bool repeatLast;
  };
  const Row rows[] = {
      // name, data start, data end, step, last position repeated
      {"1000-byte chunk", 44, 1043, 512, false},
      {"one byte per step", 44, 1043, 1, false},
      {"start far from zero", 1000000, 1000999, 7, true},
      {"many steps per percent", 44, 44 + 5000000, 512, true},
      {"fewer steps than percents", 0, 99999, 30000, false},
      {"range above INT32_MAX", 58, (int64_t{5} << 30) + 57, 1 << 20, true},
      {"range just past INT32_MAX", 44, int64_t{INT32_MAX} + 44, 65536 + 3, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int64_t> positions;
    for (int64_t p = row.dataStart + row.step; p < row.dataEnd; p += row.step) positions.push_back(p);
    if (row.repeatLast && !positions.empty()) positions.push_back(positions.back());

    vek::ShownSteps every;
    every.Start(row.dataStart, row.dataEnd);
    std::vector<int64_t> shownByEvery;
    for (int64_t p : positions)
      if (every.Take(p)) shownByEvery.push_back(p);

    vek::ShownSteps asking;
    asking.Start(row.dataStart, row.dataEnd);
    std::vector<int64_t> shownByAsking;
    size_t asked = 0;
    for (int64_t p : positions) {
      if (p < asking.NextShown()) continue;
      ++asked;
      if (asking.Take(p)) shownByAsking.push_back(p);
    }
    EXPECT_EQ(shownByAsking, shownByEvery);
    // Only the first position can be asked for in vain: from the start of
    // the range on, the next one shown may be any.
    EXPECT_LE(asked, shownByAsking.size() + 1);
    EXPECT_FALSE(shownByEvery.empty());
    EXPECT_LE(shownByEvery.size(), 102u);
  }
}

// A receiver that asks for fewer blocks is given exactly those, in order,
// over several reads, a short last block and a file that ends early.
TEST(PeakCache, PassSkipsTheBlocksTheReceiverDoesNotWant) {
  class EveryNth final : public RecordingProgress {
   public:
    explicit EveryNth(int64_t gap) : gap_(gap) {}
    int64_t NextWanted() const override { return (updates.empty() ? start : updates.back()) + gap_; }

   private:
    const int64_t gap_;
  };
  struct Row {
    const char* name;
    uint32_t frames;
    uint32_t claimed;  // data chunk size in the header; 0: the real one
    int64_t gap;
  };
  const Row rows[] = {
      // name, stereo 16-bit frames, claimed data bytes, gap between wanted positions
      {"every block", 200000, 0, 1},
      {"every third block", 200000, 0, 3 * 512},
      {"between blocks", 200001, 0, 100000},
      {"past the end", 200000, 0, int64_t{1} << 40},
      {"file ends early", 70000, 400000, 4 * 512},
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes data(size_t{row.frames} * 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    Bytes file = WaveBuilder().Format(2, 8000, 16).Chunk("data", data).bytes();
    if (row.claimed) std::memcpy(file.data() + 40, &row.claimed, 4);
    const std::string path = dir.File(std::string(row.name) + ".wav");
    ASSERT_TRUE(vek_test::WriteBytes(path, file));
    Load load;
    ASSERT_TRUE(Prepare(load, path, kTypeWave, 0));
    const SourceFile& r = load.record;
    const uint64_t dataBytes = row.claimed ? std::min<uint64_t>(row.claimed, data.size()) : data.size();
    const std::vector<int64_t> every = ExpectedUpdates(r.dataStart, r.dataEnd, 512, dataBytes, data.size());
    std::vector<int64_t> want;
    for (int64_t p : every)
      if (p >= (want.empty() ? r.dataStart : want.back()) + row.gap) want.push_back(p);

    EveryNth progress(row.gap);
    ASSERT_EQ(vek::BuildPeakCache(load.Job(), &progress), 1);
    EXPECT_EQ(progress.updates, want);
    if (row.gap == 1) {
      EXPECT_EQ(progress.updates, every);
    }
  }
}

}  // namespace
