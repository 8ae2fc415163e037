// The FFT scan against a direct computation: blocks cut from the file bytes
// by hand, the window formulas and a DFT in long double, averaged over the
// planned number of blocks. Also the progress calls, stopping, skipped
// channels, and the dialog side of the progress messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/source_test_support.h"
#include "source/byte_stream.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/scan_core.h"
#include "spectrum/spectrum_curve.h"
#include "toolkit/trace.h"

namespace {

using vek::ScanInputs;
using vek::ScanState;
using vek::SourceFile;
using vek_test::Bytes;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// ------------------------------------------------------------ Fixtures

// One open file as the views hold it: its bytes, its stream, its format
// block and a record for channel 0.
struct TestFile {
  Bytes bytes;
  std::unique_ptr<vek::WaveFormat> format;
  SourceFile record;

  SourceFile Channel(int index) const {
    SourceFile r = record;
    r.channelIndex = index;
    return r;
  }
};

// RIFF WAVE kinds: PCM 8 (unsigned), 16, 24 and 32 bits (integers), IEEE
// float 32 and 64 bits, and A-law (8 bits that are not decoded).
enum class Kind { I08, I16, I32, F32, F64, Wav8, Wav16, Wav24, Wav32, WavF32, WavF64, WavAlaw };

int TypeOf(Kind k) {
  switch (k) {
    case Kind::I08: return vek::kTypeI08;
    case Kind::I16: return vek::kTypeI16;
    case Kind::I32: return vek::kTypeI32;
    case Kind::F32: return vek::kTypeF32;
    case Kind::F64: return vek::kTypeF64;
    default: return vek::kTypeWave;
  }
}

int SampleBytesOf(Kind k) {
  switch (k) {
    case Kind::I08: case Kind::Wav8: case Kind::WavAlaw: return 1;
    case Kind::I16: case Kind::Wav16: return 2;
    case Kind::Wav24: return 3;
    case Kind::F64: case Kind::WavF64: return 8;
    default: return 4;
  }
}

// The format tag of a RIFF WAVE kind.
uint16_t TagOf(Kind k) {
  switch (k) {
    case Kind::WavF32: case Kind::WavF64: return 3;
    case Kind::WavAlaw: return 6;
    default: return 1;
  }
}

int RawSampleBytes(int type) {
  switch (type) {
    case vek::kTypeI08: return 1;
    case vek::kTypeI16: return 2;
    case vek::kTypeF64: return 8;
    default: return 4;
  }
}

// A stream that notes where every read starts and how much it asks for
// (read by one thread at a time).
class RecordingStream : public vek::ByteStream {
 public:
  explicit RecordingStream(Bytes bytes) : inner_(vek::MakeMemoryStream(std::move(bytes))) {}
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    offsets.push_back(offset);
    lengths.push_back(n);
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }
  mutable std::vector<uint64_t> offsets;
  mutable std::vector<size_t> lengths;

 private:
  std::shared_ptr<vek::ByteStream> inner_;
};

// Little-endian bytes of one random sample of the kind.
void PutRandomSample(Kind k, std::mt19937& rng, Bytes& out) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<double> real(-3000.0, 3000.0);
  switch (k) {
    case Kind::F32:
    case Kind::WavF32: {
      const float f = static_cast<float>(real(rng));
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      out.insert(out.end(), b, b + 4);
      return;
    }
    case Kind::F64:
    case Kind::WavF64: {
      const double d = real(rng);
      uint8_t b[8];
      std::memcpy(b, &d, 8);
      out.insert(out.end(), b, b + 8);
      return;
    }
    default:
      for (int i = 0; i < SampleBytesOf(k); ++i) out.push_back(static_cast<uint8_t>(byte(rng)));
  }
}

Bytes RandomSamples(Kind k, int channels, int frames, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes data;
  for (int i = 0; i < frames * channels; ++i) PutRandomSample(k, rng, data);
  return data;
}

// A raw file of `frames` frames, or a RIFF WAVE file with that much data
// and `trailer` more bytes after the data chunk (read as samples by blocks
// that reach past the data).
TestFile FileOfSamples(Kind kind, int channels, const Bytes& data, size_t trailer = 0) {
  TestFile f;
  if (TypeOf(kind) != vek::kTypeWave) {
    f.bytes = data;
    EXPECT_TRUE(vek::SetRawLayout(f.record, f.bytes.size(), channels, 44100));
  } else {
    vek_test::WaveBuilder wav;
    wav.Format(static_cast<uint16_t>(channels), 44100, static_cast<uint16_t>(8 * SampleBytesOf(kind)), 16,
               "fmt ", TagOf(kind))
        .Chunk("data", data);
    if (trailer > 0) wav.Chunk("LIST", static_cast<uint32_t>(trailer - 8), trailer - 8);
    f.bytes = wav.bytes();
    auto probe = vek::MakeMemoryStream(f.bytes);
    vek::StreamReader in(*probe);
    f.format = std::make_unique<vek::WaveFormat>();
    EXPECT_EQ(vek::ParseWaveHeader(in, f.format.get()), 1);
    EXPECT_TRUE(vek::SetWaveLayout(f.record, f.format.get()));
  }
  f.record.type = TypeOf(kind);
  f.record.audioStream = vek::MakeMemoryStream(f.bytes);
  return f;
}

TestFile MakeFile(Kind kind, int channels, int frames, unsigned seed, size_t trailer = 0) {
  return FileOfSamples(kind, channels, RandomSamples(kind, channels, frames, seed), trailer);
}

// The encoding the samples of a kind are written in (A-law: none).
vek::SampleEncoding EncodingOfKind(Kind k) {
  using vek::SampleEncoding;
  switch (k) {
    case Kind::I08: case Kind::Wav8: return SampleEncoding::kUnsigned8;
    case Kind::I16: case Kind::Wav16: return SampleEncoding::kSigned16;
    case Kind::Wav24: return SampleEncoding::kSigned24;
    case Kind::I32: case Kind::Wav32: return SampleEncoding::kSigned32;
    case Kind::F32: case Kind::WavF32: return SampleEncoding::kFloat32;
    case Kind::F64: case Kind::WavF64: return SampleEncoding::kFloat64;
    case Kind::WavAlaw: break;
  }
  return SampleEncoding::kNone;
}

// ----------------------------------------------------------- Reference

// Sample k of the block at `offset` as the scan table decodes it: index
// k × channelCount + channelIndex in units of the sample size. RIFF WAVE by
// its format tag: PCM 8 (unsigned), 16, 24 and 32 bits, IEEE float 32 and 64
// bits; 0 for anything else.
long double ReferenceSample(const Bytes& file, const SourceFile& r, size_t at) {
  const uint8_t* p = file.data() + at;
  switch (r.type) {
    case vek::kTypeI08: return p[0];
    case vek::kTypeI16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case vek::kTypeI32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case vek::kTypeF32: { float v; std::memcpy(&v, p, 4); return v; }
    case vek::kTypeF64: { double v; std::memcpy(&v, p, 8); return v; }
    default:
      if (r.format.sampleFormat == 3) {
        if (r.format.bitsPerSample == 32) { float v; std::memcpy(&v, p, 4); return v; }
        if (r.format.bitsPerSample == 64) { double v; std::memcpy(&v, p, 8); return v; }
        return 0;
      }
      if (r.format.sampleFormat != 1) return 0;
      switch (r.format.bitsPerSample) {
        case 8: return p[0];
        case 16: { int16_t v; std::memcpy(&v, p, 2); return v; }
        case 24: return static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
        case 32: { int32_t v; std::memcpy(&v, p, 4); return v; }
        default: return 0;
      }
  }
}

long double ReferenceWindow(int type, long n, long size) {
  if (size < 3) return 1;
  const long double phase = 2 * kPi * n / (size - 1);
  switch (type) {
    case 1: return 0.54L - 0.46L * std::cos(phase);
    case 2: return 0.5L - 0.5L * std::cos(phase);
    case 3: {
      const long m = n <= (size - 1) / 2 ? n : size - 1 - n;
      return 2.0L * m / (size - 1);
    }
    case 4: return 0.42L - 0.5L * std::cos(phase) + 0.08L * std::cos(2 * phase);
    default: return 1;
  }
}

// The averaged magnitude spectra, computed straight from the definition.
std::vector<std::vector<long double>> ReferenceScan(const std::vector<const Bytes*>& files,
                                                    const std::vector<SourceFile>& records, long n, int start,
                                                    int end, int windowType, double overlap, long* total = nullptr) {
  if (total) *total = 0;
  const long bins = n / 2 + 1;
  std::vector<long double> cosTable(n), sinTable(n);
  for (long i = 0; i < n; ++i) {
    cosTable[i] = std::cos(2 * kPi * i / n);
    sinTable[i] = std::sin(2 * kPi * i / n);
  }
  std::vector<std::vector<long double>> out;
  for (size_t c = 0; c < records.size(); ++c) {
    const SourceFile& r = records[c];
    const Bytes& file = *files[c];
    std::vector<long double> sum(bins, 0);
    const long sampleBytes = r.type == vek::kTypeWave ? r.format.bitsPerSample / 8 : RawSampleBytes(r.type);
    const long frameBytes = r.channelCount * sampleBytes;
    const long lastFrame = (long{r.dataEnd} - r.dataStart + 1) / frameBytes - 1;
    const long s = std::max(start, 0), e = std::min<long>(end, lastFrame);
    if (s < e) {
      if (total) *total += e - s;
      const long double hop = (1.0L - overlap) * n;
      const long blocks = static_cast<long>(std::ceil((e - s) / hop));
      for (long p = s; p < e; p += static_cast<long>(hop)) {
        const long offset = r.dataStart + p * frameBytes;
        const long available = std::min<long>(n * frameBytes, static_cast<long>(file.size()) - offset);
        const long framesRead = std::max(0L, available) / frameBytes;
        std::vector<long double> x(n, 0);
        for (long k = 0; k < framesRead; ++k) {
          const long at = (k * r.channelCount + r.channelIndex) * sampleBytes;
          if (at + sampleBytes <= available) x[k] = ReferenceSample(file, r, static_cast<size_t>(offset + at));
        }
        for (long k = 0; k < n; ++k) x[k] *= ReferenceWindow(windowType, k, n);
        for (long j = 0; j < bins; ++j) {
          long double re = 0, im = 0;
          for (long k = 0; k < n; ++k) {
            re += x[k] * cosTable[(j * k) % n];
            im -= x[k] * sinTable[(j * k) % n];
          }
          sum[j] += std::sqrt(re * re + im * im) / blocks;
        }
        if (available < n * frameBytes) break;  // the end of the file: the last block
      }
    }
    out.push_back(sum);
  }
  return out;
}

// The inputs of a scan of frames start ... end - 1 of `count` records with
// blocks of fftSize frames, on one helper unless told otherwise.
ScanInputs Stretch(const SourceFile* records, int32_t count, int32_t fftSize, int32_t start, int32_t end,
                   int32_t windowType = 0, double overlap = 0.5, int32_t threads = 1) {
  ScanInputs in;
  in.startFrame = start;
  in.endFrame = end;
  in.records = records;
  in.channelCount = count;
  in.settings = vek::ScanSettingsFromLists(fftSize, windowType, overlap);
  in.settings.threadCount = threads;
  return in;
}

// Records every call the scan makes (they never overlap); stops when asked
// to at a given poll.
class RecordingProgress : public vek::ScanProgress {
 public:
  explicit RecordingProgress(int stopAtPoll = -1) : stopAtPoll_(stopAtPoll) {}
  void InitProgress(int32_t total) override {
    ++initCalls;
    this->total = total;
  }
  void UpdateProgress(int32_t framesDone) override { updates.push_back(framesDone); }
  bool StopSignalled() override { return polls++ == stopAtPoll_; }

  int initCalls = 0;
  int32_t total = -1;
  std::vector<int32_t> updates;
  int polls = 0;

 private:
  int stopAtPoll_;
};

void ExpectSpectraNear(const ScanState& state, const std::vector<std::vector<long double>>& ref,
                       const std::string& what) {
  ASSERT_EQ(state.result.size(), ref.size()) << what;
  for (size_t c = 0; c < ref.size(); ++c) {
    ASSERT_EQ(state.result[c].size(), ref[c].size()) << what << " channel " << c;
    long double scale = 0;
    for (long double v : ref[c]) scale = std::max(scale, v);
    for (size_t j = 0; j < ref[c].size(); ++j) {
      const double tolerance = static_cast<double>(1e-11L * scale) + 1e-300;
      ASSERT_NEAR(state.result[c][j], static_cast<double>(ref[c][j]), tolerance)
          << what << " channel " << c << " bin " << j;
    }
  }
}

// ---------------------------------------------------------------- Tests

TEST(FftScan, MatchesDirectComputation) {
  struct Case {
    const char* what;
    Kind kind;
    int channels;      // in the file
    int channel;       // the record's channel index
    int frames;        // in the file
    int fftSize;
    int window;
    double overlap;
    int start, end;
    size_t trailer;    // bytes after a WAV data chunk
  };
  const Case cases[] = {
      // what                          kind         ch idx frames   N  win  ovl   start  end  trailer
      {"i16 mono Hann 50%", Kind::I16, 1, 0, 1200, 64, 2, 0.5, 0, 1000, 0},
      {"i16 stereo right Hamming 25%", Kind::I16, 2, 1, 1500, 128, 1, 0.25, 37, 900, 0},
      {"f32 stereo left Blackman 75%", Kind::F32, 2, 0, 700, 64, 4, 0.75, 10, 500, 0},
      {"f64 Bartlett 50%", Kind::F64, 1, 0, 2000, 256, 3, 0.5, 100, 1800, 0},
      {"i32 no window 50%", Kind::I32, 3, 2, 800, 64, 0, 0.5, 0, 640, 0},
      {"i08 unsigned Hann 75%", Kind::I08, 1, 0, 900, 128, 2, 0.75, 5, 700, 0},
      {"wav 8-bit Hann", Kind::Wav8, 2, 1, 600, 64, 2, 0.5, 0, 500, 0},
      {"wav 16-bit stereo Blackman 25%", Kind::Wav16, 2, 0, 1300, 128, 4, 0.25, 200, 1250, 0},
      {"wav 32-bit float Hamming 75%", Kind::WavF32, 1, 0, 500, 64, 1, 0.75, 0, 400, 0},
      {"wav 24-bit stereo right Hann 50%", Kind::Wav24, 2, 1, 900, 64, 2, 0.5, 3, 800, 0},
      {"wav 24-bit 3 channels no window", Kind::Wav24, 3, 0, 700, 128, 0, 0.25, 0, 650, 0},
      {"wav 32-bit integer Blackman 50%", Kind::Wav32, 2, 1, 800, 64, 4, 0.5, 0, 700, 0},
      {"wav 64-bit float Bartlett 75%", Kind::WavF64, 1, 0, 600, 64, 3, 0.75, 10, 550, 0},
      {"wav 24-bit trailer read as samples", Kind::Wav24, 1, 0, 301, 64, 2, 0.5, 0, 300, 41},
      // A stretch shorter than one hop: one block, its tail read from the file.
      {"shorter than a hop", Kind::I16, 2, 0, 1000, 256, 2, 0.5, 300, 340, 0},
      // The end frame is past the data: e is the last frame, and the first
      // block that runs into the end of the file is the last one.
      {"end of file in the last block", Kind::F32, 1, 0, 1000, 64, 2, 0.5, 0, 5000, 0},
      {"end of file with 75% overlap", Kind::I16, 2, 1, 1000, 128, 3, 0.75, 0, 99999, 0},
      // The last frame itself never starts a block: 1025 frames, e = 1024.
      {"end past the data", Kind::I16, 1, 0, 1025, 64, 2, 0.5, 0, 3000, 0},
      // Blocks reaching past the data chunk read the following chunk.
      {"wav trailer read as samples", Kind::Wav16, 1, 0, 300, 64, 2, 0.5, 0, 299, 40},
      {"negative start", Kind::I16, 1, 0, 400, 64, 1, 0.5, -50, 300, 0},
      // Sizes above 1024, whose transforms use a work buffer.
      {"i16 stereo N 2048 Hann 50%", Kind::I16, 2, 1, 7000, 2048, 2, 0.5, 100, 6100, 0},
      {"f32 N 8192 Blackman, one block", Kind::F32, 1, 0, 9000, 8192, 4, 0.75, 0, 1500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TestFile file = MakeFile(c.kind, c.channels, c.frames, 17, c.trailer);
    const std::vector<SourceFile> records = {file.Channel(c.channel)};
    long total = -1;
    const auto reference =
        ReferenceScan({&file.bytes}, records, c.fftSize, c.start, c.end, c.window, c.overlap, &total);
    // One helper, and three that share the blocks.
    for (int32_t threads : {1, 3}) {
      const ScanInputs in = Stretch(records.data(), 1, c.fftSize, c.start, c.end, c.window, c.overlap, threads);
      RecordingProgress progress;
      ScanState state;
      vek::RunFftScan(in, progress, state);
      EXPECT_FALSE(state.stopFlag);
      EXPECT_EQ(progress.initCalls, 1);
      ExpectSpectraNear(state, reference, std::string(c.what) + ", helpers " + std::to_string(threads));
      EXPECT_EQ(progress.total, total);
    }
  }
}

TEST(FftScan, SeveralChannelsAndSkippedOnes) {
  // Channel 0 and 1 of a stereo file, channel 2 from a short mono file that
  // ends before the stretch begins (skipped: zeros, nothing to the total),
  // then channel 1 once more, after the skipped one.
  const TestFile stereo = MakeFile(Kind::I16, 2, 3000, 5);
  const TestFile shortMono = MakeFile(Kind::I16, 1, 500, 6);
  std::vector<SourceFile> records = {stereo.Channel(0), stereo.Channel(1), shortMono.Channel(0), stereo.Channel(1)};
  const ScanInputs in = Stretch(records.data(), 4, 128, 1000, 2000, 2, 0.5);
  RecordingProgress progress;
  ScanState state;
  vek::RunFftScan(in, progress, state);

  EXPECT_EQ(progress.total, 3 * 1000);
  const auto ref = ReferenceScan({&stereo.bytes, &stereo.bytes}, {records[0], records[1]}, 128, 1000, 2000, 2, 0.5);
  ASSERT_EQ(state.result.size(), 4u);
  ScanState firstTwo;
  firstTwo.result = {state.result[0], state.result[1]};
  ExpectSpectraNear(firstTwo, ref, "stereo channels");
  ASSERT_EQ(state.result[2].size(), 65u);
  for (double v : state.result[2]) EXPECT_EQ(v, 0.0) << "skipped channel";
  EXPECT_EQ(state.result[3], state.result[1]) << "the same channel after a skipped one";
  // The skipped channel adds nothing to the frames done: the last channel
  // goes on from 2000, below the total.
  for (int32_t v : progress.updates) EXPECT_LT(v, 3000) << "progress counted a skipped channel";
  EXPECT_GT(progress.updates.back(), 2000);
}

// An 8-bit file is analysed as unsigned values: silence (128) gives a bin 0
// of 128 per frame; 24- and 32-bit PCM are signed integers (a byte pattern
// with the top bit set is negative, and 32 bits are not read as floats); a
// format that is not decoded (A-law) has no frames to scan.
TEST(FftScan, UnsignedEightBitSignedWiderIntegersAndUndecodedFormats) {
  struct Case {
    Kind kind;
    uint8_t fill;    // every data byte
    double binZero;  // expected average bin 0 with no window: |value| x 64
    int total;       // frames the scan counts
  };
  const Case cases[] = {
      {Kind::I08, 0x80, 128.0 * 64, 900},
      {Kind::Wav8, 0x80, 128.0 * 64, 900},
      {Kind::Wav24, 0x55, 5592405.0 * 64, 900},       // 0x555555
      {Kind::Wav24, 0xAA, 5592406.0 * 64, 900},       // 0xAAAAAA = -5592406
      {Kind::Wav32, 0x80, 2139062144.0 * 64, 900},    // 0x80808080 = -2139062144
      {Kind::WavAlaw, 0x80, 0.0, 0},
  };
  for (const Case& c : cases) {
    TestFile file = MakeFile(c.kind, 1, 1000, 1);
    const size_t dataStart = static_cast<size_t>(file.record.dataStart);
    for (size_t i = dataStart; i < file.bytes.size(); ++i) file.bytes[i] = c.fill;
    file.record.audioStream = vek::MakeMemoryStream(file.bytes);
    const std::vector<SourceFile> records = {file.Channel(0)};
    const ScanInputs in = Stretch(records.data(), 1, 64, 0, 900, 0, 0.5);
    RecordingProgress progress;
    ScanState state;
    vek::RunFftScan(in, progress, state);
    ASSERT_EQ(state.result.size(), 1u);
    // The transform's rounding grows with the values.
    const double tolerance = 1e-12 * c.binZero + 1e-9;
    EXPECT_NEAR(state.result[0][0], c.binZero, tolerance) << "type " << file.record.type;
    for (size_t j = 1; j < state.result[0].size(); ++j)
      EXPECT_NEAR(state.result[0][j], 0.0, tolerance) << "bin " << j;
    EXPECT_EQ(progress.total, c.total) << "type " << file.record.type;
  }
}

// A sine at half of full scale (-6.02 dBFS) centred on bin 32 of N = 1024,
// scanned without a window over whole blocks: bin 32 holds A N / 2, which
// in dB of the channel's own full scale is -12.04 dB in every format, the
// 16-bit level. 8-bit samples keep their numbers around 128 (not centred),
// so bin 0 holds the DC of 128 per frame: 0 dB of full scale.
TEST(FftScan, HalfScaleSineReadsTheSameDbInEveryFormat) {
  constexpr int kN = 1024, kBin = 32, kFrames = 8192;
  struct Row {
    const char* what;
    Kind kind;
    double binZeroDb;  // the DC: none but 8 bits' 128
    double tolerance;  // dB; 8 bits round the sine to 1/64 of its amplitude
  };
  const Row rows[] = {
      {"wav 16-bit", Kind::Wav16, -HUGE_VAL, 0.001},
      {"raw .i16", Kind::I16, -HUGE_VAL, 0.001},
      {"wav 8-bit", Kind::Wav8, 0.0, 0.02},
      {"raw .i08", Kind::I08, 0.0, 0.02},
      {"wav 24-bit", Kind::Wav24, -HUGE_VAL, 0.001},
      {"wav 32-bit integer", Kind::Wav32, -HUGE_VAL, 0.001},
      {"raw .i32", Kind::I32, -HUGE_VAL, 0.001},
      {"wav 32-bit float", Kind::WavF32, -HUGE_VAL, 0.001},
      {"raw .f32", Kind::F32, -HUGE_VAL, 0.001},
      {"wav 64-bit float", Kind::WavF64, -HUGE_VAL, 0.001},
      {"raw .f64", Kind::F64, -HUGE_VAL, 0.001},
  };
  const double halfScale = 20 * std::log10(0.5 / 2);  // -12.04
  double levelOf16Bits = 0.0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const vek::SampleEncoding encoding = EncodingOfKind(row.kind);
    const double fullScale = vek::FullScale(encoding);
    const bool isFloat = vek::IsFloatEncoding(encoding);
    const double centre = encoding == vek::SampleEncoding::kUnsigned8 ? 128.0 : 0.0;
    Bytes data(static_cast<size_t>(kFrames) * vek::EncodingSize(encoding));
    for (int k = 0; k < kFrames; ++k) {
      const double v = fullScale / 2 * std::sin(2 * 3.141592653589793 * kBin * k / kN);
      vek::EncodeSample(centre + (isFloat ? v : std::round(v)), encoding, &data[k * vek::EncodingSize(encoding)]);
    }
    const TestFile file = FileOfSamples(row.kind, 1, data);
    const std::vector<SourceFile> records = {file.Channel(0)};
    ASSERT_EQ(vek::ChannelFullScale(records[0]), fullScale);
    RecordingProgress progress;
    ScanState state;
    vek::RunFftScan(Stretch(records.data(), 1, kN, 0, kFrames - kN + 1, 0, 0.5), progress, state);
    ASSERT_EQ(state.result.size(), 1u);
    const std::vector<double>& m = state.result[0];
    const double level = vek::MagnitudeToDb(m[kBin], kN, vek::ChannelFullScale(records[0]));
    EXPECT_NEAR(level, halfScale, row.tolerance);
    if (row.kind == Kind::Wav16) levelOf16Bits = level;
    EXPECT_NEAR(level, levelOf16Bits, row.tolerance) << "the 16-bit level of the same sine";
    const double binZero = vek::MagnitudeToDb(m[0], kN, fullScale);
    if (row.binZeroDb == -HUGE_VAL)
      EXPECT_LT(binZero, -100.0);
    else
      EXPECT_NEAR(binZero, row.binZeroDb, 1e-9);
  }
}

// The planned block count divides even when the end of the file cuts the
// blocks short: 1000 frames, N 64, hop 32, e = 999 gives B = 32, but the
// block at 960 is the first to run into the end and the last one read.
TEST(FftScan, DivisorStaysThePlannedBlockCount) {
  TestFile file = MakeFile(Kind::I16, 1, 1000, 2);
  for (size_t i = 0; i < file.bytes.size(); i += 2) {
    file.bytes[i] = 100;  // every sample 100
    file.bytes[i + 1] = 0;
  }
  file.record.audioStream = vek::MakeMemoryStream(file.bytes);
  const std::vector<SourceFile> records = {file.Channel(0)};
  const ScanInputs in = Stretch(records.data(), 1, 64, 0, 5000, 0, 0.5);
  RecordingProgress progress;
  ScanState state;
  vek::RunFftScan(in, progress, state);
  // 30 full blocks (0 … 928) of bin 0 = 6400 and the block at 960 with 40
  // frames (4000), over 32 planned blocks.
  EXPECT_NEAR(state.result[0][0], (30 * 6400.0 + 4000.0) / 32, 1e-9);
  EXPECT_DOUBLE_EQ(state.weight, 1.0 / 32);
  EXPECT_EQ(progress.polls, 31) << "blocks read";
}

// Overlap 0.75, N 4096 over 40 960 frames: hop 1024, 40 blocks from s to
// s + 39 936. The blocks overlap, the reads do not: one helper reads every
// byte from frame s to the end of the last block once, in order.
TEST(FftScan, BlockStartsForSeventyFivePercentAndEachByteReadOnce) {
  TestFile file = MakeFile(Kind::I16, 1, 50000, 3);
  auto stream = std::make_shared<RecordingStream>(file.bytes);
  file.record.audioStream = stream;
  const std::vector<SourceFile> records = {file.Channel(0)};
  const ScanInputs in = Stretch(records.data(), 1, 4096, 1000, 1000 + 40960, 2, 0.75);
  RecordingProgress progress;
  ScanState state;
  vek::RunFftScan(in, progress, state);
  EXPECT_EQ(progress.polls, 40);
  EXPECT_DOUBLE_EQ(state.weight, 1.0 / 40);
  ASSERT_FALSE(stream->offsets.empty());
  uint64_t next = 2u * 1000;  // 2 bytes per frame
  for (size_t i = 0; i < stream->offsets.size(); ++i) {
    EXPECT_EQ(stream->offsets[i], next) << "read " << i;
    next = stream->offsets[i] + stream->lengths[i];
  }
  EXPECT_EQ(next, 2u * (1000 + 39936 + 4096)) << "up to the end of the last block";
}

// Two channels of one stretch, hop 32: the frames done move on by a hop per
// block (a channel's last block by what is left of its stretch), and an
// update goes out whenever they have moved by the step (1 % of the total)
// since the last one, rising, never with the total.
TEST(FftScan, ProgressSteps) {
  struct Row {
    int32_t end;  // of the stretch
    int32_t step;
    size_t fewest, most;  // updates
  };
  const Row rows[] = {
      {500, 10, 31, 31},       // every block moves past the step
      {5000, 100, 78, 78},     // every fourth block
      {50000, 1000, 90, 100},  // about one per 1 % of the total
  };
  for (const Row& row : rows) {
    TestFile a = MakeFile(Kind::I16, 1, 52000, 4);
    const std::vector<SourceFile> records = {a.Channel(0), a.Channel(0)};
    const ScanInputs in = Stretch(records.data(), 2, 64, 0, row.end, 1, 0.5);
    RecordingProgress progress;
    ScanState state;
    vek::RunFftScan(in, progress, state);
    const int32_t total = 2 * row.end;
    ASSERT_EQ(progress.total, total);
    ASSERT_EQ(total / 100, row.step);
    std::vector<int32_t> expected;
    int32_t done = 0, last = 0;
    for (int channel = 0; channel < 2; ++channel) {
      for (int32_t p = 0; p < row.end; p += 32) {
        done += std::min(32, row.end - p);
        if (done - last >= row.step && done < total) expected.push_back(last = done);
      }
    }
    EXPECT_EQ(progress.updates, expected) << "end " << row.end;
    EXPECT_GE(progress.updates.size(), row.fewest) << "end " << row.end;
    EXPECT_LE(progress.updates.size(), row.most) << "end " << row.end;
  }
}

// Each helper makes its plan and work buffer before the first block and
// uses them for every block of every channel; they go with the buffers.
TEST(FftScan, OnePlanAndWorkBufferPerHelperForTheWholeScan) {
  struct Case {
    int32_t fftSize;
    bool needsWork;  // above N = 2048 (a complex transform of order 11)
  };
  const Case cases[] = {{64, false}, {4096, true}};
  for (const Case& c : cases) {
    TestFile a = MakeFile(Kind::I16, 2, 20000, 13);
    const std::vector<SourceFile> records = {a.Channel(0), a.Channel(1)};
    const ScanInputs in = Stretch(records.data(), 2, c.fftSize, 0, 16000, 2, 0.5);
    ScanState state;
    struct PlanWatch : RecordingProgress {
      const ScanState* state = nullptr;
      std::vector<const vek::RealFftPlan*> plans;
      std::vector<const uint8_t*> work;
      bool StopSignalled() override {
        plans.push_back(state->helpers.at(0).block.Plan());
        work.push_back(state->helpers.at(0).block.Work());
        return RecordingProgress::StopSignalled();
      }
    } progress;
    progress.state = &state;
    vek::RunFftScan(in, progress, state);
    const size_t blocks = 2 * ((16000 + c.fftSize / 2 - 1) / (c.fftSize / 2));
    ASSERT_EQ(progress.plans.size(), blocks) << "N " << c.fftSize;
    ASSERT_NE(progress.plans.front(), nullptr) << "made before the first block";
    for (size_t b = 0; b < blocks; ++b) {
      EXPECT_EQ(progress.plans[b], progress.plans.front()) << "N " << c.fftSize << " block " << b;
      EXPECT_EQ(progress.work[b], progress.work.front()) << "N " << c.fftSize << " block " << b;
    }
    ASSERT_EQ(state.helpers.size(), 1u);
    const vek::RealFftPlan* plan = state.helpers[0].block.Plan();
    EXPECT_EQ(plan, progress.plans.front());
    EXPECT_EQ(plan->tag, vek::kFftPlanAliveTag);
    EXPECT_EQ(int32_t{1} << plan->order, c.fftSize);
    int32_t bytes = -1;
    ASSERT_EQ(vek::GetRealFftWorkSize(plan, &bytes), vek::StatusSuccess);
    EXPECT_EQ(bytes > 0, c.needsWork) << "N " << c.fftSize;
    EXPECT_EQ(progress.work.front() != nullptr, c.needsWork) << "N " << c.fftSize;

    // Three helpers: three plans of their own, alive until the buffers go.
    ScanState shared;
    vek::RunFftScan(Stretch(records.data(), 2, c.fftSize, 0, 16000, 2, 0.5, 3), progress, shared);
    ASSERT_EQ(shared.helpers.size(), 3u);
    std::vector<const vek::RealFftPlan*> own;
    for (const vek::ScanHelper& helper : shared.helpers) {
      ASSERT_NE(helper.block.Plan(), nullptr);
      EXPECT_EQ(helper.block.Plan()->tag, vek::kFftPlanAliveTag);
      own.push_back(helper.block.Plan());
    }
    EXPECT_NE(own[0], own[1]);
    EXPECT_NE(own[1], own[2]);
    EXPECT_NE(own[0], own[2]);
    EXPECT_EQ(shared.result, state.result) << "N " << c.fftSize;

    state.ReleaseBuffers();
    EXPECT_TRUE(state.helpers.empty());
    EXPECT_EQ(state.result.size(), 2u) << "the result stays for the view";
  }
}

// A helper pool that counts its calls and can refuse threads: the scan
// then runs the refused helpers' stretches itself.
class CountingThreads : public vek::ScanThreads {
 public:
  explicit CountingThreads(int refuseFrom = 1 << 30) : refuseFrom_(refuseFrom) {}
  bool Start(Task task, void* context, int32_t helper) override {
    helpers.push_back(helper);
    if (static_cast<int>(helpers.size()) > refuseFrom_) return false;
    threads_.emplace_back(task, context, helper);
    return true;
  }
  void JoinAll() override {
    ++joins;
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  std::vector<int32_t> helpers;
  int joins = 0;

 private:
  int refuseFrom_;
  std::vector<std::thread> threads_;
};

// Polls and updates from whichever helper is at them: the threads seen.
class ThreadNotingProgress : public RecordingProgress {
 public:
  using RecordingProgress::RecordingProgress;
  bool StopSignalled() override {
    if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end())
      threads.push_back(std::this_thread::get_id());
    return RecordingProgress::StopSignalled();
  }
  std::vector<std::thread::id> threads;
};

// The same inputs on 1, 2 and 7 helpers give the same bytes: the blocks of
// a channel are summed in leaves fixed by the channel and the leaves along
// one tree, whoever sums them. Channels of several files and layouts, some
// skipped, one cut short by the end of its file, one read sample by sample
// and one in pieces, with more blocks than leaves and fewer.
TEST(FftScan, SameBytesForOneTwoAndSevenHelpers) {
  const TestFile stereo = MakeFile(Kind::I16, 2, 60000, 21);
  const TestFile floats = MakeFile(Kind::F32, 1, 9000, 22);
  const TestFile wide = MakeFile(Kind::F64, 8, 40000, 23);  // frames of 64 bytes
  TestFile claimsMore = MakeFile(Kind::Wav16, 1, 20000, 24);
  claimsMore.record.channelCount = 2;  // its channel 1 does not fit its frames
  struct Case {
    const char* what;
    std::vector<SourceFile> records;
    int32_t fftSize;
    int32_t window;
    double overlap;
    int32_t start, end;
  };
  const Case cases[] = {
      {"stereo, 937 blocks per channel", {stereo.Channel(0), stereo.Channel(1)}, 128, 2, 0.5, 0, 59999},
      {"channels of three files, one skipped",
       {floats.Channel(0), stereo.Channel(1), MakeFile(Kind::I16, 1, 100, 25).record, stereo.Channel(0)},
       256, 4, 0.75, 300, 30000},
      {"past the end of a file", {floats.Channel(0), stereo.Channel(0)}, 512, 1, 0.25, 0, 99999},
      {"a work buffer, few blocks", {stereo.Channel(1), floats.Channel(0)}, 4096, 3, 0.5, 17, 50000},
      {"sample by sample", {claimsMore.Channel(1), claimsMore.Channel(0)}, 64, 2, 0.5, 0, 9000},
      {"in pieces", {wide.Channel(7), wide.Channel(2)}, 32768, 2, 0.75, 0, 39000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t count = static_cast<int32_t>(c.records.size());
    std::vector<std::vector<double>> first;
    for (int32_t helpers : {1, 2, 7}) {
      ThreadNotingProgress progress;
      ScanState state;
      vek::RunFftScan(Stretch(c.records.data(), count, c.fftSize, c.start, c.end, c.window, c.overlap, helpers),
                      progress, state);
      ASSERT_EQ(state.result.size(), c.records.size()) << helpers << " helpers";
      if (helpers == 1) {
        first = state.result;
        continue;
      }
      for (size_t ch = 0; ch < first.size(); ++ch)
        EXPECT_EQ(std::memcmp(state.result[ch].data(), first[ch].data(), sizeof(double) * first[ch].size()), 0)
            << helpers << " helpers, channel " << ch;
      // No more helpers than leaves (the case in pieces has four).
      EXPECT_LE(state.helpers.size(), static_cast<size_t>(helpers));
      EXPECT_GE(state.helpers.size(), 2u);
      EXPECT_GE(progress.threads.size(), 2u) << helpers << " helpers polled from one thread";
    }
  }
}

// The helpers beyond the first run on threads of the pool; those it cannot
// start are run by the scan's own thread after its own, with the same
// result; every thread is joined once.
TEST(FftScan, HelpersOnThePoolGivenAndThoseItRefuses) {
  const TestFile stereo = MakeFile(Kind::I16, 2, 30000, 31);
  const std::vector<SourceFile> records = {stereo.Channel(0), stereo.Channel(1)};
  RecordingProgress quiet;
  ScanState alone;
  vek::RunFftScan(Stretch(records.data(), 2, 256, 0, 29999, 2, 0.5, 1), quiet, alone);
  struct Row {
    int refuseFrom;  // threads started before the pool refuses
    int started;
  };
  const Row rows[] = {{100, 4}, {2, 2}, {0, 0}};
  for (const Row& row : rows) {
    CountingThreads pool(row.refuseFrom);
    ThreadNotingProgress progress;
    ScanState state;
    vek::RunFftScan(Stretch(records.data(), 2, 256, 0, 29999, 2, 0.5, 5), progress, state, &pool);
    EXPECT_EQ(pool.helpers, (std::vector<int32_t>{1, 2, 3, 4})) << "refused after " << row.refuseFrom;
    EXPECT_EQ(pool.joins, 1);
    EXPECT_EQ(state.result, alone.result) << "refused after " << row.refuseFrom;
    EXPECT_LE(progress.threads.size(), static_cast<size_t>(row.started + 1));
  }
}

TEST(FftScan, HelperCount) {
  const int32_t processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  struct Row {
    int32_t asked;
    int32_t helpers;
  };
  const Row rows[] = {
      {1, 1}, {2, 2}, {7, 7}, {16, 16}, {17, 16}, {1000, 16},
      {0, std::min(16, processors)}, {-3, std::min(16, processors)},
  };
  for (const Row& row : rows) EXPECT_EQ(vek::ScanThreadCount(row.asked), row.helpers) << "asked " << row.asked;

  // No more helpers than leaves: one block, one helper.
  const TestFile mono = MakeFile(Kind::I16, 1, 1000, 32);
  const std::vector<SourceFile> records = {mono.Channel(0)};
  RecordingProgress progress;
  ScanState state;
  vek::RunFftScan(Stretch(records.data(), 1, 64, 10, 20, 2, 0.5, 7), progress, state);
  EXPECT_EQ(state.helpers.size(), 1u);
  EXPECT_EQ(progress.polls, 1);
}

// A stop seen by one helper ends them all at their next block: no poll and
// no update after it, and no result is put together.
TEST(FftScan, StopEndsEveryHelper) {
  const TestFile stereo = MakeFile(Kind::I16, 2, 60000, 33);
  const std::vector<SourceFile> records = {stereo.Channel(0), stereo.Channel(1)};
  ThreadNotingProgress progress(/*stopAtPoll=*/40);
  ScanState state;
  vek::RunFftScan(Stretch(records.data(), 2, 64, 0, 59999, 2, 0.5, 4), progress, state);
  EXPECT_TRUE(state.stopFlag);
  EXPECT_EQ(progress.polls, 41) << "no poll after the stop";
  const size_t updates = progress.updates.size();
  EXPECT_LT(updates, 20u) << "of about a hundred";
  for (size_t i = 1; i < updates; ++i) EXPECT_GT(progress.updates[i], progress.updates[i - 1]);
  for (const auto& channel : state.result)
    for (double v : channel) ASSERT_EQ(v, 0.0) << "a result of a stopped scan";
}

TEST(FftScan, StopEndsTheScan) {
  TestFile a = MakeFile(Kind::I16, 2, 4000, 8);
  const std::vector<SourceFile> records = {a.Channel(0), a.Channel(1)};
  const ScanInputs in = Stretch(records.data(), 2, 64, 0, 3000, 2, 0.5);
  RecordingProgress progress(/*stopAtPoll=*/5);
  ScanState state;
  vek::RunFftScan(in, progress, state);
  EXPECT_TRUE(state.stopFlag);
  EXPECT_EQ(progress.polls, 6) << "no block after the stop, no second channel";
  ASSERT_EQ(state.result.size(), 2u);
  for (double v : state.result[1]) EXPECT_EQ(v, 0.0);
}

TEST(FftScan, NothingToScan) {
  TestFile a = MakeFile(Kind::I16, 1, 1000, 9);
  const std::vector<SourceFile> fine = {a.Channel(0)};
  struct Case {
    const char* what;
    const SourceFile* records;
    int32_t count;
    int32_t fftSize;
  };
  const Case cases[] = {
      {"no records", nullptr, 1, 64},
      {"no channels", fine.data(), 0, 64},
      {"negative channel count", fine.data(), -2, 64},
      {"FFT size 0", fine.data(), 1, 0},
      {"negative FFT size", fine.data(), 1, -64},
  };
  for (const Case& c : cases) {
    const ScanInputs in = Stretch(c.records, c.count, c.fftSize, 0, 500);
    RecordingProgress progress;
    ScanState state;
    vek::RunFftScan(in, progress, state);
    EXPECT_TRUE(state.result.empty()) << c.what;
    EXPECT_EQ(progress.initCalls, 0) << c.what;
    EXPECT_EQ(progress.polls, 0) << c.what;
    EXPECT_FALSE(state.stopFlag) << c.what;
  }
}

// Records whose layout cannot make frames, and corrupt ones: no division by
// zero, no giant read buffer, no read outside the block.
TEST(FftScan, RecordsWithoutUsableLayout) {
  TestFile wav = MakeFile(Kind::Wav16, 2, 600, 10);
  SourceFile noFormat = wav.Channel(0);
  noFormat.format = vek::WaveFormat{};
  SourceFile unknownType = wav.Channel(0);
  unknownType.type = 9;
  vek::WaveFormat fourBits = *wav.format;
  fourBits.bitsPerSample = 4;  // 4 / 8 = 0 bytes per sample
  SourceFile zeroFrame = wav.Channel(0);
  zeroFrame.format = fourBits;
  const std::vector<SourceFile> records = {noFormat, unknownType, zeroFrame};
  const ScanInputs in = Stretch(records.data(), 3, 64, 0, 500, 2);
  RecordingProgress progress;
  ScanState state;
  vek::RunFftScan(in, progress, state);
  EXPECT_EQ(progress.total, 0);
  EXPECT_EQ(progress.polls, 0);
  ASSERT_EQ(state.result.size(), 3u);
  for (const auto& channel : state.result)
    for (double v : channel) EXPECT_EQ(v, 0.0);
}

TEST(FftScan, HugeFramesAndInconsistentRecords) {
  struct Case {
    const char* what;
    Kind kind;
    int fileChannels;
    int recordChannels;  // what the record claims
    int channel;
    int frames;
  };
  const Case cases[] = {
      // A raw file whose frames are larger than a read piece.
      {"frames above a megabyte", Kind::F64, 140000, 140000, 5, 3},
      {"last channel of huge frames", Kind::I16, 600000, 600000, 599999, 2},
      // A WAV record that claims more channels than its format block.
      {"record wider than its frames", Kind::Wav16, 1, 2, 1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFile file = MakeFile(c.kind, c.fileChannels, c.frames, 12);
    file.record.channelCount = c.recordChannels;
    const std::vector<SourceFile> records = {file.Channel(c.channel)};
    const ScanInputs in = Stretch(records.data(), 1, 64, 0, c.frames, 2, 0.5);
    RecordingProgress progress;
    ScanState state;
    vek::RunFftScan(in, progress, state);
    ExpectSpectraNear(state, ReferenceScan({&file.bytes}, records, 64, 0, c.frames, 2, 0.5), c.what);
  }
}

// ----------------------------------------------------- Dialog side

// A bar like the common control: the position stays inside the range.
class FakeBar : public vek::ProgressBarControl {
 public:
  void SetRange(int32_t lower, int32_t upper) override {
    lower_ = lower;
    upper_ = upper;
  }
  void GetRange(int32_t* lower, int32_t* upper) const override {
    *lower = lower_;
    *upper = upper_;
  }
  int32_t Position() const override { return position_; }
  void SetPosition(int32_t p) override {
    if (stuck) return;
    position_ = std::max(lower_, std::min(upper_, p));
  }
  bool stuck = false;

 private:
  int32_t lower_ = 0, upper_ = 100, position_ = 0;
};

TEST(FftScanDialog, InitAndUpdateLines) {
  FakeBar bar;
  {
    vek::TraceCapture capture;
    vek::HandleInitProgress(bar, 5000, 0);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Init Progress Bar Max=5000 - Min=0\n"});
  }
  int32_t lower = -1, upper = -1;
  bar.GetRange(&lower, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 5000);

  vek::TraceCapture capture;
  vek::HandleUpdateProgress(bar, 1000);
  vek::HandleUpdateProgress(bar, 2500);
  ASSERT_EQ(capture.lines().size(), 2u);
  int first = -1, second = -1, cur = 0, prev = 0;
  ASSERT_EQ(std::sscanf(capture.lines()[0].c_str(), "Update [%d] Progress Bar Cur=%d - Prev=%d", &first, &cur, &prev), 3);
  EXPECT_EQ(cur, 1000);
  EXPECT_EQ(prev, 0);
  ASSERT_EQ(std::sscanf(capture.lines()[1].c_str(), "Update [%d] Progress Bar Cur=%d - Prev=%d", &second, &cur, &prev), 3);
  EXPECT_EQ(second, first + 1) << "one count over the life of the module";
  EXPECT_EQ(cur, 2500);
  EXPECT_EQ(prev, 1000);
  EXPECT_EQ(capture.lines()[1], "Update [" + std::to_string(second) + "] Progress Bar Cur=2500 - Prev=1000\n");
  EXPECT_EQ(bar.Position(), 2500);
}

TEST(FftScanDialog, UpdateNeverMovesBackOrPastTheEnd) {
  struct Case {
    int32_t start;      // position before
    int32_t value;
    int32_t position;   // after
    const char* line;   // the one debug line
  };
  const Case cases[] = {
      // before value after  line
      {3000, 2000, 3000, "No Update Progress Bar.\n"},
      {3000, 3000, 3000, "No Update Progress Bar.\n"},
      {3000, 6000, 5000, "Update Progress Bar [Max] 5000\n"},
      {5000, 5001, 5000, "Update Progress Bar [Max] 5000\n"},
  };
  for (const Case& c : cases) {
    FakeBar bar;
    bar.SetRange(0, 5000);
    bar.SetPosition(c.start);
    vek::TraceCapture capture;
    vek::HandleUpdateProgress(bar, c.value);
    EXPECT_EQ(bar.Position(), c.position) << "value " << c.value;
    EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << "value " << c.value;
  }
}

TEST(FftScanDialog, ReadBackMismatchAndDroppedUpdates) {
  FakeBar bar;
  bar.SetRange(0, 5000);
  bar.SetPosition(100);
  bar.stuck = true;
  vek::TraceCapture capture;
  vek::HandleUpdateProgress(bar, 400);
  vek::TraceDroppedUpdate(350);
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0], "No Correct Update Progress Bar New=400 - Cur:100 - Prev=100\n");
  EXPECT_EQ(capture.lines()[1].rfind("Update [", 0), 0u);
  EXPECT_NE(capture.lines()[1].find("] Progress Bar Cur=400 - Prev=100\n"), std::string::npos);
  EXPECT_EQ(capture.lines()[2], "Spillaggio di un altro DS_UPDATEPRG 350\n");
}

}  // namespace
