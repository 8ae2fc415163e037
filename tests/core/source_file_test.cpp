// Recognition of files by extension, acceptance for opening, the record's
// path fields and the layout arithmetic of frames.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/source_test_support.h"
#include "source/source_file.h"

namespace {

using vek::SourceCheck;
using vek::SourceFile;
using vek_test::Bytes;
using vek_test::TempDir;
using vek_test::WaveBuilder;

// The extension starts at the last dot, provided that dot is not at index 0. Only position counts,
// so ".." gives 1 and "x." gives 1 though nothing follows the dot. In "c:\\dir.d\\file" the dot at
// index 6 belongs to the folder, and the caller still gets it.
TEST(SourceFile, FindExtensionDot) {
  struct Case {
    const char* path;
    int dot;
  };
  const Case cases[] = {
      // path                 dot
      {"a.wav", 1},
      {"take.one.i16", 8},      // the last dot counts
      {".wav", -1},             // a dot at index 0 is not an extension
      {"noext", -1},
      {"", -1},
      {"x.", 1},
      {"..", 1},
      {"c:\\dir.d\\file", 6},  // any last dot, also in a folder name
  };
  // The quotes keep the empty path visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(vek::FindExtensionDot(c.path), c.dot) << '"' << c.path << '"';
  EXPECT_EQ(vek::FindExtensionDot(nullptr), -1);
}

// The whole text behind the last dot has to match, in upper, lower or mixed case. So "a.i8" is not
// taken for i08, "a.wave" and "a.wa" are not taken for wav, and "a.wav.txt" is judged by its txt.
// ".wav" has no type because its dot is at index 0.
TEST(SourceFile, TypeFromExtension) {
  struct Case {
    const char* path;
    int type;
  };
  const Case cases[] = {
      // path            type
      {"a.wav", vek::kTypeWave}, {"a.WAV", vek::kTypeWave}, {"a.WaV", vek::kTypeWave},
      {"a.i16", vek::kTypeI16},  {"a.F64", vek::kTypeF64},  {"a.i08", vek::kTypeI08},
      {"a.I32", vek::kTypeI32},  {"a.f32", vek::kTypeF32},
      {".wav", vek::kTypeNone},  {"wav", vek::kTypeNone},   {"a.wave", vek::kTypeNone},
      {"a.wa", vek::kTypeNone},  {"a.", vek::kTypeNone},    {"a.wav.txt", vek::kTypeNone},
      {"a.i8", vek::kTypeNone},  {"a.raw", vek::kTypeNone},
  };
  for (const Case& c : cases) EXPECT_EQ(vek::TypeFromExtension(c.path), c.type) << c.path;
}

// A result of 0 is ambiguous: an empty file, a missing one and a null path all give it. A caller
// that has to tell them apart needs CheckSource, which reports a missing file as
// kSourceCannotOpen.
TEST(SourceFile, GetFileLength) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (size_t length : {0u, 1u, 4097u}) {
    const std::string path = dir.File("len" + std::to_string(length));
    ASSERT_TRUE(vek_test::WriteBytes(path, Bytes(length, 3)));
    EXPECT_EQ(vek::GetFileLength(path.c_str()), length);
  }
  EXPECT_EQ(vek::GetFileLength(dir.File("missing").c_str()), 0u);
  EXPECT_EQ(vek::GetFileLength(nullptr), 0u);
}

// Mono, 16 bits, so a frame is 2 bytes and Wave(1) holds less than one. The samples start at byte
// 44: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
Bytes Wave(size_t dataBytes) {
  return WaveBuilder().Format(1, 8000, 16).Chunk("data", Bytes(dataBytes, 0x11)).bytes();
}

// Ends inside the data chunk's header.
Bytes CutWave() {
  Bytes b = Wave(4);
  // The data chunk's header takes bytes 36 to 43, its name first and then its size. Cutting at 40
  // keeps the name and loses the size field.
  b.resize(40);
  return b;
}

// A header whose data chunk carries the placeholder of streaming writers
// (and, with riffToo, so does the RIFF size).
Bytes PlaceholderWave(size_t dataBytes, bool riffToo) {
  // This form of Chunk takes the size field and the number of body bytes separately, so the header
  // can claim nearly 4 GiB while only dataBytes follow.
  Bytes b = WaveBuilder().Format(2, 8000, 16).Chunk("data", 0xFFFFFFFFu, dataBytes).bytes();
  // Bytes 4 to 7 are the RIFF size field, right behind the "RIFF" mark.
  if (riffToo) b[4] = b[5] = b[6] = b[7] = 0xFF;
  return b;
}

// The block align is patched into the finished bytes. It sits at 32, which is 12 bytes of RIFF
// header, 8 of chunk header and 12 into the format block, low byte first.
Bytes WaveWithBlockAlign(uint16_t align) {
  Bytes b = Wave(4);
  b[32] = static_cast<uint8_t>(align);
  b[33] = static_cast<uint8_t>(align >> 8);
  return b;
}

// Runs both checks over the same files. CheckAudioFile says only yes or no, CheckSource says why.
// They are not simply each other's yes and no: kSourceBadFormatBlock goes with an accepted file,
// while the other failures here go with a refused one.
TEST(SourceFile, CheckAudioFile) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    const char* name;
    Bytes contents;
    int accepted;       // CheckAudioFile
    SourceCheck check;  // CheckSource
  };
  // The smallest accepted WAVE shows the length rule. Wave(1) is 45 bytes long, and its data
  // offset 44 is not before 45 - 1, so it is refused. Wave(2) is 46 bytes long, 44 lies before 45,
  // and it passes. A raw file passes with a single byte, even when its sample type needs two.
  const Case cases[] = {
      // name            contents                          accepted check
      {"empty.i16", Bytes(), 0, vek::kSourceNoSampleData},
      {"one.i16", Bytes(1, 7), 1, vek::kSourceOk},  // the open itself refuses it later
      {"one.i08", Bytes(1, 7), 1, vek::kSourceOk},
      {"some.i32", Bytes(8, 7), 1, vek::kSourceOk},
      {"some.f32", Bytes(8, 7), 1, vek::kSourceOk},
      {"some.f64", Bytes(8, 7), 1, vek::kSourceOk},
      {"UPPER.I16", Bytes(4, 7), 1, vek::kSourceOk},
      {"wave.i16", Wave(4), 1, vek::kSourceOk},  // a raw type takes any bytes
      {"good.wav", Wave(4), 1, vek::kSourceOk},
      {"GOOD2.WAV", Wave(2), 1, vek::kSourceOk},
      {"onebyte.wav", Wave(1), 0, vek::kSourceNoSampleData},  // data offset must lie before length - 1
      {"emptydata.wav", Wave(0), 0, vek::kSourceNoSampleData},
      {"placeholder.wav", PlaceholderWave(8, false), 1, vek::kSourceOk},
      {"placeholders.wav", PlaceholderWave(8, true), 1, vek::kSourceOk},
      {"placeholder-only.wav", PlaceholderWave(0, true), 0, vek::kSourceNoSampleData},
      // The open warns about these ("No RIFF Wave File"), so they pass the
      // silent check.
      {"nochannels.wav", WaveBuilder().Format(0, 8000, 16).Chunk("data", Bytes(4, 1)).bytes(), 1,
       vek::kSourceBadFormatBlock},
      {"fourbits.wav", WaveBuilder().Format(2, 8000, 4).Chunk("data", Bytes(4, 1)).bytes(), 1,
       vek::kSourceBadFormatBlock},
      {"noalign.wav", WaveWithBlockAlign(0), 1, vek::kSourceBadFormatBlock},
      {"24bits.wav", WaveBuilder().Format(1, 8000, 24).Chunk("data", Bytes(6, 1)).bytes(), 1, vek::kSourceOk},
      {"raw.wav", Bytes(64, 7), 0, vek::kSourceNotRiffWave},
      {"cut.wav", CutWave(), 0, vek::kSourceNotRiffWave},
      {"good.txt", Wave(4), 0, vek::kSourceUnknownType},
      {"noextension", Wave(4), 0, vek::kSourceUnknownType},
      {"empty.wav", Bytes(), 0, vek::kSourceNotRiffWave},
  };
  for (const Case& c : cases) {
    // The case's name becomes the file's name, since the extension decides which rules apply. The
    // names must stay distinct, or one case would overwrite another's file.
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(vek_test::WriteBytes(path, c.contents)) << c.name;
    EXPECT_EQ(vek::CheckAudioFile(path.c_str()), c.accepted) << c.name;
    EXPECT_EQ(vek::CheckSource(path.c_str()), c.check) << c.name;
  }
  // The extension is a known one, so the refusal comes from the open and not from the type.
  EXPECT_EQ(vek::CheckAudioFile(dir.File("missing.i16").c_str()), 0);
  EXPECT_EQ(vek::CheckSource(dir.File("missing.i16").c_str()), vek::kSourceCannotOpen);
  EXPECT_EQ(vek::CheckAudioFile(nullptr), 0);
  // A folder whose name passes the type check. On Linux a folder can be opened for reading, so a
  // successful open alone would not be enough to accept a path.
  ASSERT_EQ(mkdir(dir.File("folder.i16").c_str(), 0700), 0);
  EXPECT_EQ(vek::CheckAudioFile(dir.File("folder.i16").c_str()), 0);
  EXPECT_EQ(vek::CheckSource(dir.File("folder.i16").c_str()), vek::kSourceCannotOpen);
}

// The data range of a record: the data chunk, or up to the end of a file
// that stops earlier (cut short, or a placeholder size) in whole frames.
TEST(SourceFile, WaveDataRunsToTheEndOfTheFileInWholeFrames) {
  // dataEnd is the index of the last data byte, not one past it; an empty range therefore ends at
  // dataStart - 1, here 43.
  struct Case {
    const char* name;
    uint32_t dataSize;  // size field of the data chunk
    size_t body;        // bytes behind the chunk header
    int64_t dataEnd;    // expected, 44 + bytes - 1
    int64_t lastFrame;  // 16-bit stereo: 4-byte frames
  };
  // Rounding to whole frames happens only when the file stops before the claimed size. With 42 of
  // 400 bytes present, 40 are kept: dataEnd is 83 and the last frame 40 / 4 - 1 = 9. A size of 39
  // that fits in the file stays 39, so dataEnd is 82, and LastFrame drops the partial frame: 39 /
  // 4 = 9 frames, the last one 8.
  const Case cases[] = {
      // name                              dataSize     body dataEnd    last
      {"size as in the file", 40, 40, 44 + 40 - 1, 9},
      {"chunk after the data", 40, 52, 44 + 40 - 1, 9},
      {"odd size inside the file", 39, 40, 44 + 39 - 1, 8},
      {"cut short on a frame", 400, 40, 44 + 40 - 1, 9},
      {"cut short inside a frame", 400, 42, 44 + 40 - 1, 9},
      {"placeholder", 0xFFFFFFFFu, 40, 44 + 40 - 1, 9},
      {"placeholder, partial frame", 0xFFFFFFFFu, 43, 44 + 40 - 1, 9},
      {"placeholder, less than a frame", 0xFFFFFFFFu, 3, 44 - 1, -1},
  };
  for (const Case& c : cases) {
    SourceFile record;
    record.type = vek::kTypeWave;
    // The stream has to be in the record before SetWaveLayout, which takes the real length from
    // it. Without a stream, as in the layout tests further down, the size field is used as it
    // stands.
    record.audioStream =
        vek::MakeMemoryStream(WaveBuilder().Format(2, 8000, 16).Chunk("data", c.dataSize, c.body).bytes());
    vek::WaveFormat format;
    // CheckWave fills the format block that SetWaveLayout then reads.
    ASSERT_EQ(vek::CheckWave(*record.audioStream, &format), vek::kSourceOk) << c.name;
    ASSERT_TRUE(vek::SetWaveLayout(record, &format)) << c.name;
    EXPECT_EQ(record.dataStart, 44) << c.name;
    EXPECT_EQ(record.dataEnd, c.dataEnd) << c.name;
    EXPECT_EQ(vek::LastFrame(record), c.lastFrame) << c.name;
    // For a placeholder this stays 0xFFFFFFFF while dataEnd is 83, so the range of readable bytes
    // must come from dataStart and dataEnd, not from the block.
    EXPECT_EQ(record.format.dataSize, c.dataSize) << c.name << ": the block keeps the file's size";
  }
}

// A path relative to the current folder: ".wav" alone has its dot at index
// 0 and so no extension, even when the file is a good RIFF WAVE file.
TEST(SourceFile, CheckAudioFileDotAtIndexZero) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(vek_test::WriteBytes(dir.File(".wav"), Wave(4)));
  ASSERT_TRUE(vek_test::WriteBytes(dir.File("x.wav"), Wave(4)));
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  // The current folder belongs to the whole process. Both results are therefore kept in locals and
  // compared only after the way back, so that a failed check cannot leave later tests in this
  // folder.
  ASSERT_EQ(chdir(dir.File("").c_str()), 0);
  const int dotOnly = vek::CheckAudioFile(".wav");
  // The same bytes under a normal name: this shows that relative paths do open here and that only
  // the name ".wav" is at fault.
  const int named = vek::CheckAudioFile("x.wav");
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(dotOnly, 0);
  EXPECT_EQ(named, 1);
}

TEST(SourceFile, SetPathFieldRefusesWhatDoesNotFit) {
  SourceFile record;
  // Filled with a non-zero byte, so that a missing terminator or padding shows up below.
  std::memset(record.audioPath, 'z', sizeof record.audioPath);

  // kMaxPathLength counts characters without the terminator, which then sits at index
  // kMaxPathLength, the field's last needed byte.
  const std::string fits(vek::kMaxPathLength, 'p');
  ASSERT_TRUE(vek::SetPathField(record.audioPath, fits.c_str()));
  EXPECT_EQ(std::string(record.audioPath), fits);
  EXPECT_EQ(record.audioPath[vek::kMaxPathLength], 0);

  // A short path over the long one: the old 'p' bytes behind it must all be cleared, not just cut
  // off by one zero. The loop starts at the terminator, index 8.
  ASSERT_TRUE(vek::SetPathField(record.audioPath, "c:\\a.wav"));
  EXPECT_STREQ(record.audioPath, "c:\\a.wav");
  for (size_t i = std::strlen("c:\\a.wav"); i < sizeof record.audioPath; ++i)
    ASSERT_EQ(record.audioPath[i], 0) << "zero-padded, byte " << i;

  // One character too many is already refused; a path is never shortened to fit.
  for (size_t length : {vek::kMaxPathLength + 1, size_t{300}}) {
    const std::string tooLong(length, 'q');
    EXPECT_FALSE(vek::SetPathField(record.audioPath, tooLong.c_str())) << length;
    EXPECT_STREQ(record.audioPath, "c:\\a.wav") << "refused path leaves the field alone";
  }
  EXPECT_FALSE(vek::SetPathField(record.audioPath, nullptr));
}

TEST(SourceFile, CheckAudioFileRefusesPathsTooLongForTheRecord) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.File(std::string(200, 'd'));
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  // The 5 stands for the slash and ".i16", so the whole path comes out at exactly kMaxPathLength.
  // The subtraction is unsigned: the folder's path must leave room for these five characters.
  path += "/" + std::string(vek::kMaxPathLength - path.size() - 5, 'f') + ".i16";
  ASSERT_EQ(path.size(), vek::kMaxPathLength);
  ASSERT_TRUE(vek_test::WriteBytes(path, Bytes(8, 1)));
  EXPECT_EQ(vek::CheckAudioFile(path.c_str()), 1);
  EXPECT_EQ(vek::GetFileLength(path.c_str()), 8u);

  // Drops ".i16" and adds "x.i16", which makes the path one character longer than the limit. The
  // file really is written, so the refusals below come from the length and not from a missing
  // file.
  const std::string longer = path.substr(0, path.size() - 4) + "x.i16";
  ASSERT_TRUE(vek_test::WriteBytes(longer, Bytes(8, 1)));
  EXPECT_EQ(vek::CheckAudioFile(longer.c_str()), 0);
  EXPECT_EQ(vek::GetFileLength(longer.c_str()), 0u);
}

struct LayoutCase {
  const char* name;
  int type;
  int channels;       // raw: as the caller gives them
  int bits;           // RIFF WAVE only
  uint64_t length;    // raw: file length; RIFF WAVE: data size
  int expectChannels;
  int64_t frameSize;
  int64_t lastFrame;
};

// A frame is the channel count times the whole bytes of a sample, and the last frame is length /
// frame size - 1, so -1 means no complete frame. For stereo f64, 33 bytes / 16 gives 2 frames, the
// last one 1. Sample widths that are not decoded have frame size 0, which LastFrame must catch
// before it divides.
const LayoutCase kLayoutCases[] = {
    // name                type            ch  bits length  expCh frame last
    {"i16 mono 1000 bytes", vek::kTypeI16, 1, 0, 1000, 1, 2, 499},
    {"i16 one byte", vek::kTypeI16, 1, 0, 1, 1, 2, -1},
    {"i16 two bytes", vek::kTypeI16, 1, 0, 2, 1, 2, 0},
    {"i08 stereo odd length", vek::kTypeI08, 2, 0, 7, 2, 2, 2},
    {"i32 three channels", vek::kTypeI32, 3, 0, 120, 3, 12, 9},
    {"f32 mono", vek::kTypeF32, 1, 0, 400, 1, 4, 99},
    {"f64 stereo partial frame", vek::kTypeF64, 2, 0, 33, 2, 16, 1},
    {"raw channels 0 default", vek::kTypeI16, 0, 0, 100, 1, 2, 49},
    {"raw channels -3 default", vek::kTypeI16, -3, 0, 100, 1, 2, 49},
    {"wav 16-bit stereo", vek::kTypeWave, 2, 16, 1000, 2, 4, 249},
    {"wav 8-bit mono", vek::kTypeWave, 1, 8, 300, 1, 1, 299},
    {"wav 32-bit 4 channels", vek::kTypeWave, 4, 32, 160, 4, 16, 9},
    {"wav 24-bit stereo", vek::kTypeWave, 2, 24, 60, 2, 6, 9},
    {"wav 24-bit partial frame", vek::kTypeWave, 1, 24, 10, 1, 3, 2},
    {"wav 12-bit: not decoded", vek::kTypeWave, 1, 12, 60, 1, 0, -1},
    {"wav 4-bit: no frame size", vek::kTypeWave, 1, 4, 60, 1, 0, -1},
    {"wav empty data", vek::kTypeWave, 1, 16, 0, 1, 2, -1},
};

TEST(SourceFile, LayoutFrameSizeAndLastFrame) {
  for (const LayoutCase& c : kLayoutCases) {
    SourceFile record;
    record.type = c.type;
    vek::WaveFormat format;
    if (c.type == vek::kTypeWave) {
      format.channels = static_cast<uint16_t>(c.channels);
      format.bitsPerSample = static_cast<uint16_t>(c.bits);
      format.formatTag = format.sampleFormat = vek::kWaveFormatPcm;
      format.sampleRate = 22050;
      format.dataOffset = 44;
      // No stream is set in this record, so the size given here alone decides where the data ends.
      format.dataSize = static_cast<uint32_t>(c.length);
      ASSERT_TRUE(vek::SetWaveLayout(record, &format)) << c.name;
      EXPECT_EQ(record.format, format) << c.name << ": the record holds a copy";
      EXPECT_EQ(record.dataStart, 44) << c.name;
      EXPECT_EQ(record.dataEnd, 44 + static_cast<int>(c.length) - 1) << c.name;
      EXPECT_EQ(record.sampleRate, 22050) << c.name;
    } else {
      // Cases without a valid channel count also pass rate 0, so both defaults are checked at
      // once; the next test takes them one at a time.
      ASSERT_TRUE(vek::SetRawLayout(record, c.length, c.channels, c.channels > 0 ? 8000 : 0)) << c.name;
      EXPECT_EQ(record.format, vek::WaveFormat{}) << c.name;
      EXPECT_EQ(record.dataStart, 0) << c.name;
      EXPECT_EQ(record.dataEnd, static_cast<int>(c.length) - 1) << c.name;
      EXPECT_EQ(record.sampleRate, c.channels > 0 ? 8000 : 44100) << c.name;
    }
    EXPECT_EQ(record.channelCount, c.expectChannels) << c.name;
    EXPECT_EQ(vek::FrameSize(record), c.frameSize) << c.name;
    EXPECT_EQ(vek::LastFrame(record), c.lastFrame) << c.name;
  }
}

// A missing channel count or rate is replaced on its own and leaves the other value as given. The
// second call works on the same record, so it also shows that a new layout overwrites the old one.
TEST(SourceFile, RawDefaultsApplyPerValue) {
  SourceFile record;
  ASSERT_TRUE(vek::SetRawLayout(record, 100, 2, 0));
  EXPECT_EQ(record.channelCount, 2);
  EXPECT_EQ(record.sampleRate, 44100);
  ASSERT_TRUE(vek::SetRawLayout(record, 100, -1, 96000));
  EXPECT_EQ(record.channelCount, 1);
  EXPECT_EQ(record.sampleRate, 96000);
}

// The offset is dataStart + frame * frame size + channel * bytes per sample: for frame 5, channel
// 1 of three i32 channels that is 0 + 60 + 4.
TEST(SourceFile, SampleOffsetInterleavesByFrame) {
  SourceFile record;
  record.type = vek::kTypeI32;
  ASSERT_TRUE(vek::SetRawLayout(record, 1 << 20, 3, 8000));
  EXPECT_EQ(vek::SampleOffset(record, 0, 0), 0);
  EXPECT_EQ(vek::SampleOffset(record, 0, 2), 8);
  EXPECT_EQ(vek::SampleOffset(record, 5, 1), 5 * 12 + 4);
  // Offsets past what an int holds stay exact.
  EXPECT_EQ(vek::SampleOffset(record, INT_MAX, 2), int64_t{INT_MAX} * 12 + 8);

  vek::WaveFormat format;
  format.channels = 2;
  format.bitsPerSample = 16;
  format.formatTag = format.sampleFormat = vek::kWaveFormatPcm;
  // An offset other than 44, so a fixed header size would be noticed.
  format.dataOffset = 58;
  format.dataSize = 400;
  record.type = vek::kTypeWave;
  ASSERT_TRUE(vek::SetWaveLayout(record, &format));
  EXPECT_EQ(vek::SampleOffset(record, 10, 1), 58 + 40 + 2);
}

// Byte offsets are 64-bit, so only the frame count (positions are ints) and
// the sample rate limit what the record takes.
TEST(SourceFile, WaveLayoutLimits) {
  struct Case {
    const char* name;
    uint64_t dataOffset;
    uint64_t dataSize;  // 64-bit from an RF64 "ds64"
    uint16_t bits;
    uint32_t sampleRate;
    bool fits;
  };
  // The highest frame index has to fit an int, so 2^31 frames pass, with the last at INT_MAX, and
  // one more is refused. 6 GiB of 24 bits is 6 * 2^30 / 3 = 2^31 frames, just on the limit, while
  // 4 GiB of 8 bits has about twice as many and fails.
  const Case cases[] = {
      // name                           dataOffset               dataSize         bits rate         fits
      {"ends at INT_MAX", 44, 0x7FFFFFFFu - 43, 16, 44100, true},
      {"one byte past INT_MAX", 44, 0x7FFFFFFFu - 42, 16, 44100, true},
      {"4 GiB of 16-bit: 2^31 - 1 frames", 44, 0xFFFFFFFFu, 16, 44100, true},
      {"2^31 frames of 8 bits", 44, 0x80000000u, 8, 44100, true},
      {"2^31 + 1 frames of 8 bits", 44, 0x80000001u, 8, 44100, false},
      {"4 GiB of 8 bits", 44, 0xFFFFFFFFu, 8, 44100, false},
      {"4 GiB of 24 bits", 44, 0xFFFFFFFFu, 24, 44100, true},
      {"RF64: 6 GiB of 24 bits", 80, 6ull << 30, 24, 48000, true},
      {"RF64: 2^31 + 1 frames of 24 bits", 80, 3 * ((1ull << 31) + 1), 24, 48000, false},
      {"offset past INT_MAX", 0x80000000u, 2, 16, 44100, true},
      {"offset past 4 GiB", (uint64_t{1} << 32) + 44, 2, 16, 44100, true},
      {"sample rate INT_MAX", 44, 100, 16, 0x7FFFFFFFu, true},
      {"sample rate past INT_MAX", 44, 100, 16, 0x80000000u, false},
  };
  for (const Case& c : cases) {
    vek::WaveFormat format;
    format.channels = 1;
    format.bitsPerSample = c.bits;
    format.formatTag = format.sampleFormat = vek::kWaveFormatPcm;
    format.dataOffset = c.dataOffset;
    format.dataSize = c.dataSize;
    format.sampleRate = c.sampleRate;
    SourceFile record;
    record.type = vek::kTypeWave;
    // A value no layout here produces: if it survives, the refused call wrote nothing to it. Both
    // limits must therefore be tested before the record is changed.
    record.dataEnd = -7;
    EXPECT_EQ(vek::SetWaveLayout(record, &format), c.fits) << c.name;
    if (c.fits) {
      EXPECT_EQ(record.dataStart, static_cast<int64_t>(c.dataOffset)) << c.name;
      EXPECT_EQ(record.dataEnd, static_cast<int64_t>(c.dataOffset) + c.dataSize - 1) << c.name;
      EXPECT_LE(vek::LastFrame(record), INT_MAX) << c.name;
    } else {
      EXPECT_EQ(record.dataEnd, -7) << c.name << ": refused layout leaves the record alone";
      EXPECT_EQ(record.format, vek::WaveFormat{}) << c.name;
    }
  }
  SourceFile record;
  EXPECT_FALSE(vek::SetWaveLayout(record, nullptr));
}

// Copies share the open streams; the stream closes with the last copy.
TEST(SourceFile, CopiesShareTheStreams) {
  // A weak pointer does not keep the stream open, so it can tell when the last record has let go.
  std::weak_ptr<const vek::ByteStream> watch;
  {
    SourceFile a;
    a.audioStream = vek::MakeMemoryStream(Bytes(10, 1));
    watch = a.audioStream;
    // The copy takes its own share of the stream but has its own channelIndex, so one open file
    // can serve a record per channel.
    SourceFile b = a;
    b.channelIndex = 1;
    EXPECT_EQ(b.audioStream, a.audioStream);
    a = SourceFile{};
    EXPECT_FALSE(watch.expired()) << "b still holds the stream";
  }
  // The inner block has ended and b with it, which was the last owner.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
