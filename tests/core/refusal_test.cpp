// Why a file is refused, in words: every verdict of the source checks has a
// reason the user can act on, and samples that are not decoded are named.
#include <string>
#include <vector>

#include "core/source_test_support.h"
#include "source/refusal.h"
#include "source/source_file.h"

namespace {

using vek_test::Bytes;
using vek_test::TempDir;
using vek_test::WaveBuilder;

// Every byte is the same, since the rows below turn on headers, extension and length, not on
// sample values. A run of 0x11 can't spell a RIFF header either, which the "not RIFF" row relies
// on.
Bytes Data(size_t n) { return Bytes(n, 0x11); }

// A file with one "fmt " chunk of this tag, width and channels, and data.
Bytes Tagged(uint16_t tag, uint16_t bits, uint16_t channels = 1) {
  // Format takes the channels first and the tag last, the reverse of Tagged; all are integers, so
  // a swap would still compile. Rate and data stay fixed, leaving tag, width and channels to
  // decide the verdict.
  return WaveBuilder().Format(channels, 8000, bits, 16, "fmt ", tag).Chunk("data", Data(64)).bytes();
}

// Rows fill this by position, so the field order must match the table.
struct ReasonCase {
  const char* name;
  const char* file;  // name in the temporary folder: its extension counts
  Bytes bytes;
  // Expected from both InspectSource and CheckSource.
  int check;
  // Compared as the exact full text; empty for a file that is accepted.
  const char* reason;
};

std::vector<ReasonCase> ReasonCases() {
  // Some rows pin which finding wins. Tag 0x11 with 4 bits and tag 0x55 with 0 bits are named as
  // undecoded formats, while PCM of 4 bits is a bad format block. One check can also have several
  // reasons: kSourceNotRiffWave has three, so the text can't be derived from the check alone. In
  // the "empty data chunk" row, the 4 raw bytes after the chunk must not pass for samples.
  return {
      // name, file, bytes, check, reason
      {"16-bit PCM", "a.wav", Tagged(1, 16), vek::kSourceOk, ""},
      {"24-bit extensible", "b.wav", WaveBuilder().Extensible(2, 48000, 24, 1).Chunk("data", Data(12)).bytes(),
       vek::kSourceOk, ""},
      {"64-bit float", "c.wav", Tagged(3, 64), vek::kSourceOk, ""},
      {"raw", "d.i16", Data(4), vek::kSourceOk, ""},
      {"mu-law", "e.wav", Tagged(7, 8), vek::kSourceUnsupportedSamples,
       "mu-law samples, which VekReader does not decode"},
      {"A-law", "f.wav", Tagged(6, 8), vek::kSourceUnsupportedSamples,
       "A-law samples, which VekReader does not decode"},
      {"IMA ADPCM", "g.wav", Tagged(0x11, 4, 2), vek::kSourceUnsupportedSamples,
       "IMA ADPCM samples, which VekReader does not decode"},
      {"MPEG layer 3", "h.wav", Tagged(0x55, 0, 2), vek::kSourceUnsupportedSamples,
       "MPEG layer 3 samples, which VekReader does not decode"},
      {"4-bit PCM", "h2.wav", Tagged(1, 4), vek::kSourceBadFormatBlock, "4 bits per sample, fewer than 8"},
      {"12-bit PCM", "i.wav", Tagged(1, 12), vek::kSourceUnsupportedSamples,
       "12-bit integer samples, which VekReader does not decode"},
      {"16-bit float", "j.wav", Tagged(3, 16), vek::kSourceUnsupportedSamples,
       "16-bit float samples, which VekReader does not decode"},
      {"unknown tag", "k.wav", Tagged(0x1234, 16), vek::kSourceUnsupportedSamples,
       "format 0x1234 samples, which VekReader does not decode"},
      {"extensible ADPCM", "l.wav", WaveBuilder().Extensible(1, 8000, 16, 0x11).Chunk("data", Data(4)).bytes(),
       vek::kSourceUnsupportedSamples, "IMA ADPCM samples, which VekReader does not decode"},
      {"extensible of a foreign GUID", "m.wav",
       WaveBuilder().Extensible(1, 8000, 16, 1, false).Chunk("data", Data(4)).bytes(),
       vek::kSourceUnsupportedSamples,
       "extensible-format samples, which VekReader does not decode (its sub-format is neither PCM nor float)"},
      {"extensible cut to 16 bytes", "n.wav",
       WaveBuilder().Format(1, 8000, 16, 16, "fmt ", 0xFFFE).Chunk("data", Data(4)).bytes(),
       vek::kSourceUnsupportedSamples,
       "extensible-format samples, which VekReader does not decode (its sub-format is neither PCM nor float)"},
      {"no data chunk", "o.wav", WaveBuilder().Format(1, 8000, 16).Chunk("LIST", Data(4)).bytes(),
       vek::kSourceNotRiffWave, "no data chunk"},
      {"data before fmt", "p.wav", WaveBuilder().Chunk("data", Data(4)).Format(1, 8000, 16).bytes(),
       vek::kSourceNotRiffWave, "no format chunk before the data"},
      {"not RIFF", "q.wav", Data(64), vek::kSourceNotRiffWave, "not a RIFF WAVE file"},
      {"empty data chunk", "r.wav", WaveBuilder().Format(1, 8000, 16).Chunk("data", Bytes()).Raw(Data(4)).bytes(),
       vek::kSourceNoSampleData, "no samples (its data chunk is empty)"},
      {"0 channels", "s.wav", Tagged(1, 16, 0), vek::kSourceBadFormatBlock, "a format of 0 channels"},
      {"empty raw file", "t.f32", Bytes(), vek::kSourceNoSampleData, "an empty file"},
      {"other extension", "u.mp3", Data(64), vek::kSourceUnknownType,
       "not a file VekReader reads (.wav, .i08, .i16, .i32, .f32 or .f64)"},
  };
}

TEST(Refusal, EachVerdictHasItsReason) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const ReasonCase& c : ReasonCases()) {
    // File names differ from row to row, so no row overwrites another's file, and none is
    // missing.wav, which is needed absent below.
    const std::string path = dir.File(c.file);
    // A failed write ends the whole test, while a mismatch below lets the remaining rows run.
    ASSERT_TRUE(vek_test::WriteBytes(path, c.bytes)) << c.name;
    const vek::SourceVerdict verdict = vek::InspectSource(path.c_str());
    EXPECT_EQ(verdict.check, c.check) << c.name;
    EXPECT_EQ(vek::CheckSource(path.c_str()), c.check) << c.name << ": the same answer as the plain check";
    EXPECT_EQ(vek::RefusalReason(verdict), c.reason) << c.name;
  }
  // The extension is a known one, so the verdict comes from the failed open and not from the file
  // type.
  const vek::SourceVerdict missing = vek::InspectSource(dir.File("missing.wav").c_str());
  EXPECT_EQ(missing.check, vek::kSourceCannotOpen);
  EXPECT_EQ(vek::RefusalReason(missing), "cannot be opened");
}

// The count found comes first, the limit second; no file is needed.
TEST(Refusal, ChannelsReason) { EXPECT_EQ(vek::ChannelsRefusal(10, 8), "10 channels, more than 8"); }

}  // namespace
