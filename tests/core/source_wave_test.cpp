// RIFF WAVE headers: hand-built headers good and bad, and real files
// written by sox (tests/fixtures) decoded sample by sample.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/source_test_support.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"

namespace {

using vek::WaveFormat;
using vek_test::Bytes;
using vek_test::TempDir;
using vek_test::WaveBuilder;

// The length is clamped to the buffer, so an n past its end gives the whole file back instead of
// running the iterator off it. EveryTruncationOfAHeader uses this for each prefix, including the
// empty one at n = 0.
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

// Counts up from 1 so that neighbouring bytes differ: Samples(4) is 01 02 03 04. The cast wraps at
// 256, so byte 255 of a longer body, such as the 603 bytes of "bext", is 0 and the count goes on
// from there.
Bytes Samples(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

// A plain mono 16-bit file of 4 data bytes: 44-byte header.
Bytes Plain() { return WaveBuilder().Format(1, 8000, 16).Chunk("data", Samples(4)).bytes(); }

constexpr int kOk = vek::kSourceOk;
constexpr int kNotWave = vek::kSourceNotRiffWave;
using Fault = vek::WaveHeaderFault;

// One row of the header table. ParseWaveHeaderCases compares every field that applies to the row's
// result; ReadWaveHeaderCases goes through a path and compares only the result and the data
// offset. The name goes into the failure message, as the loops do not stop at a failed row.
struct HeaderCase {
  const char* name;
  Bytes file;
  int result;           // of ParseWaveHeader: kOk or kNotWave
  // Compared in accepted rows too, where it has to be kNone.
  Fault fault;          // why, when kNotWave
  // In refused rows this and the two fields below are zero and are not compared; the block must
  // then still hold the Sentinel values.
  uint64_t dataOffset;  // when result is kOk
  uint64_t dataSize;
  uint16_t channels;
};

// A format chunk built alone, to be put after other chunks.
Bytes FormatChunk(uint16_t channels, uint32_t rate, uint16_t bits) {
  // The first 12 bytes are the RIFF id, its size and the form. Dropping them leaves the bare chunk
  // of 24 bytes: an 8-byte chunk header and 16 bytes of fields.
  const Bytes riff = WaveBuilder().Format(channels, rate, bits).bytes();
  return Bytes(riff.begin() + 12, riff.end());
}

// The size in "ds64", the size field of "data" and the bytes really present are separate arguments
// so that they can disagree. That is how a row claims 5000000000 bytes of data while its file
// holds 8. The header is 12 + 36 + 24 + 8 = 80 bytes long whatever the arguments.
Bytes Rf64(const char* form, uint64_t ds64Size, uint32_t dataField, size_t dataBytes) {
  return WaveBuilder(form).Ds64(ds64Size).Format(2, 48000, 16).Chunk("data", dataField, dataBytes).bytes();
}

// The offsets are written as sums of what comes before the samples: 12 for the RIFF header, then 8
// plus the body for each chunk, plus 1 where a pad byte follows. With "bext" of 603 bytes that is
// 8 + 603 + 1 = 612, and with "iXML" of 9 it is 18. When a row's chunks change, its sum has to
// change with them.
std::vector<HeaderCase> HeaderCases() {
  // The Cut rows rely on this layout: RIFF header 0 to 11, format chunk 12 to 35, "data" header 36
  // to 43. So 35 bytes lose the last format byte, 36 end exactly after the format, and 43 lack one
  // byte of the data header.
  const Bytes plain = Plain();
  const Fault none = Fault::kNone;
  return {
      // name, file, result, fault, dataOffset, dataSize, channels
      {"plain", plain, kOk, none, 44, 4, 1},
      {"stereo 8-bit", WaveBuilder().Format(2, 22050, 8).Chunk("data", Samples(6)).bytes(), kOk, none, 44, 6, 2},
      {"chunks before data",
       WaveBuilder().Format(1, 8000, 16).Chunk("LIST", Samples(26)).Chunk("fact", Samples(4))
           .Chunk("data", Samples(4)).bytes(), kOk, none, 44 + 34 + 12, 4, 1},
      // The placeholder an RF64-ready writer leaves before "fmt ".
      {"JUNK before fmt",
       WaveBuilder().Chunk("JUNK", Bytes(28, 0)).Raw(FormatChunk(2, 48000, 24)).Chunk("data", Samples(6)).bytes(),
       kOk, none, 12 + 36 + 24 + 8, 6, 2},
      // Broadcast WAV: an odd-sized "bext" with its pad byte, then "iXML".
      {"bext and iXML before fmt",
       WaveBuilder().Padded("bext", Samples(603)).Padded("iXML", Samples(9)).Raw(FormatChunk(1, 48000, 16))
           .Chunk("data", Samples(4)).bytes(),
       kOk, none, 12 + 612 + 18 + 24 + 8, 4, 1},
      {"odd chunk followed by its pad byte",
       WaveBuilder().Format(1, 8000, 16).Padded("junk", Samples(3)).Chunk("data", Samples(2)).bytes(), kOk, none,
       56, 2, 1},
      // A writer that left the pad out: the next chunk starts at once.
      {"odd chunk without a pad byte",
       WaveBuilder().Format(1, 8000, 16).Chunk("junk", Samples(3)).Chunk("data", Samples(2)).bytes(), kOk, none,
       55, 2, 1},
      {"odd data-less chunk last but one",
       WaveBuilder().Format(1, 8000, 16).Padded("LIST", Samples(1)).Padded("fact", Samples(5))
           .Chunk("data", Samples(2)).bytes(), kOk, none, 36 + 10 + 14 + 8, 2, 1},
      {"format chunk of 18 bytes",
       WaveBuilder().Format(1, 8000, 16, 18).Raw({0, 0}).Chunk("data", Samples(4)).bytes(), kOk, none, 46, 4, 1},
      {"extensible format chunk",
       WaveBuilder().Extensible(3, 8000, 24, 1).Chunk("data", Samples(9)).bytes(), kOk, none, 68, 9, 3},
      {"format chunk longer than 40 bytes",
       WaveBuilder().Format(1, 8000, 16, 50).Raw(Bytes(34, 0)).Chunk("data", Samples(4)).bytes(), kOk, none, 78, 4,
       1},
      {"second format chunk ignored",
       WaveBuilder().Format(1, 8000, 16).Raw(FormatChunk(7, 8000, 16)).Chunk("data", Samples(4)).bytes(), kOk,
       none, 68, 4, 1},
      {"empty data chunk", WaveBuilder().Format(1, 8000, 16).Chunk("data", Bytes()).bytes(), kOk, none, 44, 0, 1},
      // A truncated recording: the block keeps the data size the file says.
      {"data size past the end", WaveBuilder().Format(1, 8000, 16).Chunk("data", 1000, 10).bytes(), kOk, none, 44,
       1000, 1},
      {"data size 0xFFFFFFFF", WaveBuilder().Format(1, 8000, 16).Chunk("data", 0xFFFFFFFFu, 2).bytes(), kOk, none,
       44, 0xFFFFFFFFu, 1},
      // RF64 and BW64: the data size of "ds64" stands for the placeholder.
      {"RF64", Rf64("RF64", 8, 0xFFFFFFFFu, 8), kOk, none, 12 + 36 + 24 + 8, 8, 2},
      {"BW64", Rf64("BW64", 8, 0xFFFFFFFFu, 8), kOk, none, 12 + 36 + 24 + 8, 8, 2},
      {"RF64 beyond 4 GiB", Rf64("RF64", 5000000000ull, 0xFFFFFFFFu, 8), kOk, none, 80, 5000000000ull, 2},
      {"RF64 with a 32-bit data size", Rf64("RF64", 4000, 8, 8), kOk, none, 80, 8, 2},
      {"RF64 without ds64",
       WaveBuilder("RF64").Format(1, 8000, 16).Chunk("data", 0xFFFFFFFFu, 4).bytes(), kOk, none, 44, 0xFFFFFFFFu, 1},
      {"ds64 in a RIFF file is a chunk like any",
       WaveBuilder().Ds64(2).Format(1, 8000, 16).Chunk("data", 0xFFFFFFFFu, 4).bytes(), kOk, none, 80, 0xFFFFFFFFu,
       1},

      {"empty file", Bytes(), kNotWave, Fault::kNotRiff, 0, 0, 0},
      {"one byte", Bytes{'R'}, kNotWave, Fault::kNotRiff, 0, 0, 0},
      {"RIFF header only", Cut(plain, 12), kNotWave, Fault::kNoDataChunk, 0, 0, 0},
      {"ends inside the format chunk header", Cut(plain, 19), kNotWave, Fault::kCutShort, 0, 0, 0},
      {"format fields cut short", Cut(plain, 35), kNotWave, Fault::kChunkPastEnd, 0, 0, 0},
      {"nothing after the format", Cut(plain, 36), kNotWave, Fault::kNoDataChunk, 0, 0, 0},
      {"ends inside a chunk header", Cut(plain, 40), kNotWave, Fault::kCutShort, 0, 0, 0},
      {"ends inside the data header", Cut(plain, 43), kNotWave, Fault::kCutShort, 0, 0, 0},
      {"not RIFF", WaveBuilder("RIFX").Format(1, 8000, 16).Chunk("data", Samples(4)).bytes(), kNotWave,
       Fault::kNotRiff, 0, 0, 0},
      {"not WAVE", WaveBuilder("RIFF", "AVI ").Format(1, 8000, 16).Chunk("data", Samples(4)).bytes(), kNotWave,
       Fault::kNotRiff, 0, 0, 0},
      {"no data chunk", WaveBuilder().Format(1, 8000, 16).Chunk("LIST", Samples(8)).bytes(), kNotWave,
       Fault::kNoDataChunk, 0, 0, 0},
      {"DATA in upper case", WaveBuilder().Format(1, 8000, 16).Chunk("DATA", Samples(4)).bytes(), kNotWave,
       Fault::kNoDataChunk, 0, 0, 0},
      {"data before the format",
       WaveBuilder().Chunk("data", Samples(4)).Raw(FormatChunk(1, 8000, 16)).bytes(), kNotWave,
       Fault::kNoFormatChunk, 0, 0, 0},
      // A first chunk is no longer taken for the format whatever its name.
      {"no chunk named fmt",
       WaveBuilder().Format(5, 8000, 16, 16, "LIST").Chunk("data", Samples(4)).bytes(), kNotWave,
       Fault::kNoFormatChunk, 0, 0, 0},
      {"chunk size past the end",
       WaveBuilder().Format(1, 8000, 16).Chunk("LIST", 1000, 8).Chunk("data", Samples(4)).bytes(), kNotWave,
       Fault::kChunkPastEnd, 0, 0, 0},
      {"chunk size 0xFFFFFFFF",
       WaveBuilder().Format(1, 8000, 16).Chunk("LIST", 0xFFFFFFFFu, 8).Chunk("data", Samples(4)).bytes(),
       kNotWave, Fault::kChunkPastEnd, 0, 0, 0},
      {"chunk ending exactly at the end",
       WaveBuilder().Format(1, 8000, 16).Chunk("LIST", 8, 8).bytes(), kNotWave, Fault::kNoDataChunk, 0, 0, 0},
      {"format chunk of 14 bytes",
       WaveBuilder().Format(1, 8000, 16, 14).Chunk("data", Samples(4)).bytes(), kNotWave, Fault::kSmallFormat, 0,
       0, 0},
      {"format chunk of 0 bytes",
       WaveBuilder().Format(1, 8000, 16, 0).Chunk("data", Samples(4)).bytes(), kNotWave, Fault::kSmallFormat, 0, 0,
       0},
      {"format chunk size past the end",
       WaveBuilder().Format(1, 8000, 16, 0x7FFFFFF0).Chunk("data", Samples(4)).bytes(), kNotWave,
       Fault::kChunkPastEnd, 0, 0, 0},
  };
}

// A block holding values no row of the table expects: the largest channel count there is 3 and no
// data offset is 12345. A block the parser left alone can thus be told from one it filled in.
WaveFormat Sentinel() {
  WaveFormat f;
  f.channels = 77;
  f.dataOffset = 12345;
  return f;
}

TEST(SourceWave, ParseWaveHeaderCases) {
  for (const HeaderCase& c : HeaderCases()) {
    const auto stream = vek::MakeMemoryStream(c.file);
    vek::StreamReader in(*stream);
    WaveFormat format = Sentinel();
    // Starting from kNone means a refused row passes only if the parser really writes its reason
    // here.
    Fault fault = Fault::kNone;
    const int result = vek::ParseWaveHeader(in, &format, &fault);
    EXPECT_EQ(result, c.result) << c.name;
    // The casts make a mismatch print as two numbers.
    EXPECT_EQ(static_cast<int>(fault), static_cast<int>(c.fault)) << c.name << ": the fault";
    if (result != kOk) {
      EXPECT_EQ(format.channels, 77) << c.name << ": a refused header leaves the block alone";
      EXPECT_EQ(format.dataOffset, 12345u) << c.name;
      // The row's offset, size and channel count are only fillers here, and comparing them with
      // the untouched block would fail.
      continue;
    }
    EXPECT_EQ(format.dataOffset, c.dataOffset) << c.name;
    EXPECT_EQ(format.dataSize, c.dataSize) << c.name;
    EXPECT_EQ(format.channels, c.channels) << c.name;
    // A caller can read samples straight on from here without seeking first.
    EXPECT_EQ(in.Tell(), format.dataOffset) << c.name << ": the stream stands at the first sample";
  }
}

// The same files through a path: the same results, and kSourceCannotOpen
// (0) only when the file cannot be opened.
TEST(SourceWave, ReadWaveHeaderCases) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  int i = 0;
  for (const HeaderCase& c : HeaderCases()) {
    // Files are numbered because the row names are messages with spaces in them. They pile up as
    // h0.wav, h1.wav and so on until the folder goes with `dir`.
    const std::string path = dir.File("h" + std::to_string(i++) + ".wav");
    ASSERT_TRUE(vek_test::WriteBytes(path, c.file));
    WaveFormat format = Sentinel();
    EXPECT_EQ(vek::ReadWaveHeader(path.c_str(), &format), c.result) << c.name;
    if (c.result == kOk) {
      EXPECT_EQ(format.dataOffset, c.dataOffset) << c.name;
    }
  }

  // One block serves both failing opens below, so the check at the end shows that neither of them
  // wrote to it.
  WaveFormat format = Sentinel();
  EXPECT_EQ(vek::ReadWaveHeader(dir.File("missing.wav").c_str(), &format), vek::kSourceCannotOpen);
  // The name is 304 characters long, beyond the 255 bytes that common file systems allow for one
  // name, so the open itself fails rather than the parse.
  const std::string tooLong = dir.File(std::string(300, 'w') + ".wav");
  EXPECT_EQ(vek::ReadWaveHeader(tooLong.c_str(), &format), vek::kSourceCannotOpen);
  EXPECT_EQ(format.channels, 77) << "a file that does not open leaves the block alone";
}

// Every prefix of a file with chunks before its data: not RIFF WAVE until
// the whole "data" chunk header is there, then the same offset each time.
TEST(SourceWave, EveryTruncationOfAHeader) {
  // "LIST" has an odd body and no pad byte after it, so the walk also has to find "fact" directly
  // behind it, at every length that reaches that far.
  const Bytes file = WaveBuilder().Format(2, 8000, 16, 18).Raw({0, 0}).Chunk("LIST", Samples(5))
                         .Chunk("fact", Samples(4)).Chunk("data", Samples(8)).bytes();
  // The format chunk with its 2 extra bytes ends at 12 + 8 + 18 = 38, "LIST" takes 8 + 5 = 13,
  // "fact" 8 + 4 = 12 and the "data" header 8, which makes 71. The file has 79 bytes, so prefixes
  // of 0 to 70 bytes are refused and those of 71 to 79 accepted.
  const uint64_t dataOffset = 38 + 13 + 12 + 8;
  for (size_t n = 0; n <= file.size(); ++n) {
    const auto stream = vek::MakeMemoryStream(Cut(file, n));
    vek::StreamReader in(*stream);
    WaveFormat format;
    const int result = vek::ParseWaveHeader(in, &format);
    // At exactly 71 bytes the header is complete but no sample follows, and that is still kOk:
    // missing sample data is no reason to refuse a header.
    EXPECT_EQ(result, n >= dataOffset ? kOk : kNotWave) << "first " << n << " bytes";
    if (result == kOk) {
      EXPECT_EQ(format.dataOffset, dataOffset) << "first " << n << " bytes";
    }
  }
}

// Corrupted headers: whatever the bytes, the parser answers kOk or kNotWave, and a
// data offset it reports lies within the file.
TEST(SourceWave, CorruptedHeadersStayInsideTheFile) {
  // The layout behind the size field positions below: format chunk at 12, "LIST" at 36, "junk" at
  // 50, "data" at 61 because the 3 bytes of "junk" have no pad, samples from 69 to 84. Their size
  // fields begin at 16, 40, 54 and 65. Moving or resizing a chunk here means working out those
  // positions again.
  const Bytes good = WaveBuilder().Format(2, 8000, 16).Chunk("LIST", Samples(6)).Chunk("junk", Samples(3))
                         .Chunk("data", Samples(16)).bytes();
  // The seed is fixed and the sequence of mt19937 is laid down by the C++ standard, so a round
  // number in a failure message leads to the same bytes on the next run.
  std::mt19937 random(3);
  int parsed = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes file = good;
    // One to four bytes are overwritten. Two writes may hit the same place, and a new value may
    // equal the old one, so some rounds change less than this or nothing.
    const int flips = 1 + random() % 4;
    for (int k = 0; k < flips; ++k) {
      // Aim at the size fields most of the time: they steer the walk.
      const size_t sizeFields[] = {16, 17, 19, 40, 43, 54, 57, 65, 66};
      // An odd draw picks one of the nine listed size bytes, an even one any byte of the file, ids
      // and samples included.
      const size_t at = random() % 2 ? sizeFields[random() % 9] : random() % file.size();
      file[at] = static_cast<uint8_t>(random());
    }
    // Drops 0 to 7 bytes from the end, leaving 78 to 85. The intact "data" header ends at 69, so
    // this cut alone only shortens the samples and makes the data size claim more than is there.
    file.resize(file.size() - random() % 8);
    const auto stream = vek::MakeMemoryStream(file);
    vek::StreamReader in(*stream);
    WaveFormat format;
    const int result = vek::ParseWaveHeader(in, &format);
    ASSERT_TRUE(result == kNotWave || result == kOk) << "round " << round;
    if (result == kOk) {
      ++parsed;
      // Equality is allowed: a "data" header that ends exactly at the end of the file has its
      // offset there and no samples. The size is the one after the cut.
      ASSERT_LE(format.dataOffset, file.size()) << "round " << round;
      ASSERT_EQ(in.Tell(), format.dataOffset) << "round " << round;
    }
  }
  // Without this, a parser that refused everything would pass, as the checks on accepted headers
  // would never run.
  EXPECT_GT(parsed, 0) << "some corruptions leave a readable header";
}

// Each field gets a value that its neighbours do not share, so fields read from the wrong place or
// in the wrong order show up.
TEST(SourceWave, FormatFieldsInFileOrder) {
  Bytes file = WaveBuilder().Format(2, 44100, 16, 16, "fmt ", 0xFFFE).Chunk("data", Samples(8)).bytes();
  // The format fields start at byte 20, after the RIFF and chunk headers, and the block alignment
  // lies 12 bytes into them, at 32. The builder wrote 2 * 16 / 8 = 4 there; the low byte comes
  // first, so 34 12 reads as 0x1234. The bytes per second were computed before this patch and stay
  // at 44100 * 4.
  file[32] = 0x34;  // blockAlign, not derived from the others
  file[33] = 0x12;
  const auto stream = vek::MakeMemoryStream(file);
  vek::StreamReader in(*stream);
  WaveFormat f;
  ASSERT_EQ(vek::ParseWaveHeader(in, &f), 1);
  EXPECT_EQ(f.formatTag, 0xFFFE);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 44100u);
  EXPECT_EQ(f.bytesPerSecond, 44100u * 4);
  EXPECT_EQ(f.blockAlign, 0x1234);
  EXPECT_EQ(f.bitsPerSample, 16);
}

// What one fixture must give, both in its header fields and in its decoded samples.
struct FixtureCase {
  const char* file;
  uint16_t channels;
  uint32_t sampleRate;
  uint16_t bits;
  uint64_t dataOffset;
  // The value of channel ch in frame i stands at i * channels + ch, so the length has to be a
  // multiple of the channel count. Values are in the encoding's own units: 0 to 255 for 8 bits,
  // signed integers for 16 and 24, and fractions for float. The fractions are sums of powers of
  // two, which a float holds exactly, so they can be compared without a tolerance.
  std::vector<double> samples;  // interleaved, as written by make_fixtures.sh
};

// The table is built at the first call and kept for the rest of the run, so the returned reference
// stays valid.
const std::vector<FixtureCase>& Fixtures() {
  static const std::vector<FixtureCase> cases = {
      // file, channels, rate, bits, dataOffset, samples
      {"u8_mono.wav", 1, 8000, 8, 44, {0, 1, 127, 128, 129, 254, 255, 64}},
      {"s16_mono.wav", 1, 22050, 16, 44, {-32768, -1, 0, 1, 1000, -1000, 32767, 12345}},
      {"f32_mono.wav", 1, 48000, 32, 58, {0.5, -0.25, 0.75, -1.0, 0.0, 0.125}},
      {"s16_stereo.wav", 2, 44100, 16, 44, {0, -1, 100, -101, 200, -201, 300, -301, 400, -401}},
      // Sizes in the header beyond the end of the file: the data runs to it.
      {"s16_stereo_pipe.wav", 2, 44100, 16, 44, {0, -1, 100, -101, 200, -201, 300, -301, 400, -401}},
      {"s16_stereo_cut.wav", 2, 44100, 16, 44, {0, -1, 100, -101, 200, -201, 300, -301}},
      {"u8_mono_ffff.wav", 1, 8000, 8, 44, {0, 1, 127, 128, 129, 254, 255, 64}},
      // Extensible, 40-byte format chunk and "fact": the bytes 0 ... 17 as
      // six little-endian 24-bit samples.
      {"s24_3ch.wav", 3, 96000, 24, 80, {0x020100, 0x050403, 0x080706, 0x0B0A09, 0x0E0D0C, 0x11100F}},
  };
  return cases;
}

// The buffer is cut to the count ReadAt returns, so after a short read its size still says how
// many bytes were really read.
Bytes ReadAll(const vek::ByteStream& s) {
  Bytes b(static_cast<size_t>(s.Size()));
  b.resize(s.ReadAt(0, b.data(), b.size()));
  return b;
}

// Opens each sox file the way an open does and decodes every sample of
// every channel at the offsets the record gives.
TEST(SourceWave, SoxFilesDecodeToTheirSamples) {
  for (const FixtureCase& c : Fixtures()) {
    const std::string path = vek_test::FixturePath(c.file);
    ASSERT_EQ(vek::CheckAudioFile(path.c_str()), 1) << c.file;
    WaveFormat format;
    ASSERT_EQ(vek::ReadWaveHeader(path.c_str(), &format), 1) << c.file;
    EXPECT_EQ(format.channels, c.channels) << c.file;
    EXPECT_EQ(format.sampleRate, c.sampleRate) << c.file;
    EXPECT_EQ(format.bitsPerSample, c.bits) << c.file;
    EXPECT_EQ(format.dataOffset, c.dataOffset) << c.file;

    // The type and the stream go into the record before the layout is set, and the type is used
    // again below to choose the encoding.
    vek::SourceFile record;
    record.type = vek::TypeFromExtension(path.c_str());
    record.audioStream = vek::OpenFileStream(path.c_str());
    ASSERT_TRUE(record.audioStream) << c.file;
    ASSERT_TRUE(vek::SetWaveLayout(record, &format)) << c.file;
    // The expected frame count comes from the samples listed, not from the header. For
    // s16_stereo_cut.wav that is 8 / 2 = 4 frames, so the last frame must be 3 although the header
    // promises more data.
    const int64_t frames = static_cast<int64_t>(c.samples.size()) / c.channels;
    EXPECT_EQ(vek::LastFrame(record), frames - 1) << c.file;

    const Bytes whole = ReadAll(*record.audioStream);
    const vek::SampleEncoding encoding = vek::EncodingOf(record.type, record.format);
    for (int64_t i = 0; i < frames; ++i) {
      for (int ch = 0; ch < c.channels; ++ch) {
        // Each sample is reached in two ways that must agree: ReadFrameSample gets the data area
        // with a frame and channel number, while DecodeSample gets the byte at this offset,
        // counted from the start of the file.
        const int64_t at = vek::SampleOffset(record, i, ch);
        // NaN equals nothing, itself included, so a call that reports success without storing a
        // value fails the comparison below.
        double v = NAN;
        ASSERT_TRUE(vek::ReadFrameSample(whole.data() + record.dataStart, whole.size() - record.dataStart,
                                         encoding, record.channelCount, i, ch, &v));
        // In s16_stereo.wav, frame 2 of channel 1 is entry 2 * 2 + 1 = 5, which is -201.
        EXPECT_EQ(v, c.samples[i * c.channels + ch]) << c.file << " frame " << i << " channel " << ch;
        EXPECT_EQ(vek::DecodeSample(whole.data() + at, encoding), v) << c.file << " at " << at;
      }
    }
  }
}

// A hand-built file with chunks around the data: the record ends at the data
// chunk's end, not at the file's.
TEST(SourceWave, ChunkAfterDataDoesNotExtendTheData) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  // The format ends at 36, "LIST" takes 8 + 7 = 15 without a pad byte, and the "data" header 8, so
  // the samples fill bytes 59 to 68. Another 38 bytes of "id3 " follow them.
  const Bytes file = WaveBuilder().Format(1, 8000, 16).Chunk("LIST", Samples(7)).Chunk("data", Samples(10))
                         .Chunk("id3 ", Samples(30)).bytes();
  const std::string path = dir.File("tail.wav");
  ASSERT_TRUE(vek_test::WriteBytes(path, file));
  WaveFormat format;
  ASSERT_EQ(vek::ReadWaveHeader(path.c_str(), &format), 1);
  // No stream is put in this record, so its layout can come only from the header block.
  vek::SourceFile record;
  record.type = vek::kTypeWave;
  ASSERT_TRUE(vek::SetWaveLayout(record, &format));
  EXPECT_EQ(record.dataStart, 44 + 15);
  // The end is the last byte of the data, not the one after it: 59 + 10 - 1 = 68.
  EXPECT_EQ(record.dataEnd, 44 + 15 + 10 - 1);
  // Ten bytes of mono 16-bit data are 5 frames, numbered 0 to 4. Had the data run on to the end of
  // the file, there would be 48 bytes and the last frame would be 23.
  EXPECT_EQ(vek::LastFrame(record), 4);
}

}  // namespace
