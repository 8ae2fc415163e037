// The warning of a refused file: its layout (headline, blank line, path
// and ':', the reason last), which headline each refusal gets, and the
// reasons of the limits that the source checks do not know about.
#include <gtest/gtest.h>

#include <string>

#include "core/source_test_support.h"
#include "nav/refusal_message.h"
#include "source/refusal.h"
#include "source/source_file.h"

namespace {

using vek_test::Bytes;

// Fields not set here keep their defaults; a test that needs a fault or a format fills it in
// afterwards.
vek::SourceVerdict Verdict(vek::SourceCheck check, int type = vek::kTypeWave) {
  vek::SourceVerdict v;
  v.check = check;
  v.type = type;
  return v;
}

// The text after the last newline.
std::string LastLine(const std::string& text) { return text.substr(text.rfind('\n') + 1); }

TEST(RefusalMessage, HeadlineBlankLinePathAndTheReasonLast) {
  const std::string text = RefusalText({kMsgNoRiffWave, "no data chunk"}, "C:\\takes\\a.wav");
  EXPECT_EQ(text, "No RIFF Wave File\n\nC:\\takes\\a.wav:\nno data chunk");
  // A two-line headline keeps its break; the reason stays the last line.
  const std::string limit = RefusalText(ChannelLimitRefusal(LoadMode::kOpen, 10, 2), "ten.wav");
  // Opening names just the file's own 10 channels: the 2 passed as already open do not show in the
  // reason, unlike when a file is added.
  EXPECT_EQ(limit, "Unable to open files with\nmore than 8 channels\n\nten.wav:\n10 channels, more than 8");
  EXPECT_EQ(LastLine(limit), "10 channels, more than 8");
}

TEST(RefusalMessage, ASystemMessageOfSeveralLinesStaysOnTheLastLine) {
  const vek::SourceVerdict cannot = Verdict(vek::kSourceCannotOpen, vek::kTypeNone);
  const std::string text =
      RefusalText(SourceRefusal(cannot, LoadMode::kOpen, "the device\r\nis not ready"), "x.wav");
  // The carriage return and the newline each become a space, hence the two spaces. A newline left
  // in the reason would make LastLine return only "is not ready".
  EXPECT_EQ(LastLine(text), "cannot be opened: the device  is not ready");
  // The headline is all that stands before the first blank line.
  EXPECT_EQ(text.substr(0, text.find("\n\n")), "Unable to open the file");
}

TEST(RefusalMessage, EachSourceCheckGetsItsHeadline) {
  // This verdict and the next have the same check and differ only in dataSize: 0 means the header
  // itself declares no samples, while 100 means it promises bytes that did not yield any. The
  // first gets the RIFF Wave headline, the second the cannot-open one.
  vek::SourceVerdict emptyData = Verdict(vek::kSourceNoSampleData);
  emptyData.format.dataSize = 0;
  vek::SourceVerdict shortData = Verdict(vek::kSourceNoSampleData);
  shortData.format.dataSize = 100;
  vek::SourceVerdict noData = Verdict(vek::kSourceNotRiffWave);
  noData.fault = vek::WaveHeaderFault::kNoDataChunk;
  vek::SourceVerdict muLaw = Verdict(vek::kSourceUnsupportedSamples);
  muLaw.format.formatTag = muLaw.format.sampleFormat = 7;
  muLaw.format.bitsPerSample = 8;
  // Plain PCM with 4 bits is a bad format block. The IMA ADPCM test below has 4 bits too, but
  // there they belong to the format and the verdict is a different one.
  vek::SourceVerdict fourBits = Verdict(vek::kSourceBadFormatBlock);
  fourBits.format.formatTag = fourBits.format.sampleFormat = vek::kWaveFormatPcm;
  fourBits.format.channels = 1;
  fourBits.format.blockAlign = 1;
  fourBits.format.bitsPerSample = 4;
  struct Row {
    const char* what;
    vek::SourceVerdict verdict;
    LoadMode mode;
    std::string system;
    const char* headline;
    const char* reason;
  };
  // The mu-law rows differ only in the mode, which picks between the open and the add headline.
  // The RIFF Wave headline does not follow the mode: "4 bits" is being added and "no data" opened,
  // and both get it. The last row passes a system reason that must not reach the text.
  const Row rows[] = {
      // what          verdict         mode            system reason     headline               reason
      {"no data", noData, LoadMode::kOpen, "", kMsgNoRiffWave, "no data chunk"},
      {"4 bits", fourBits, LoadMode::kAdd, "", kMsgNoRiffWave, "4 bits per sample, fewer than 8"},
      {"empty data", emptyData, LoadMode::kOpen, "", kMsgNoRiffWave, "no samples (its data chunk is empty)"},
      {"short data", shortData, LoadMode::kOpen, "", kMsgCannotOpen, "no samples after its header"},
      {"empty raw", Verdict(vek::kSourceNoSampleData, vek::kTypeI16), LoadMode::kAdd, "", kMsgCannotAdd,
       "an empty file"},
      {"mu-law open", muLaw, LoadMode::kOpen, "", kMsgCannotOpen,
       "mu-law samples, which VekReader does not decode"},
      {"mu-law add", muLaw, LoadMode::kAdd, "", kMsgCannotAdd,
       "mu-law samples, which VekReader does not decode"},
      {"missing", Verdict(vek::kSourceCannotOpen, vek::kTypeNone), LoadMode::kOpen, "no such file",
       kMsgCannotOpen, "cannot be opened: no such file"},
      {"no system reason", Verdict(vek::kSourceCannotOpen, vek::kTypeNone), LoadMode::kOpen, "",
       kMsgCannotOpen, "cannot be opened"},
      {"system reason only for cannot-open", noData, LoadMode::kOpen, "no such file", kMsgNoRiffWave,
       "no data chunk"},
  };
  for (const Row& row : rows) {
    const FileRefusal r = SourceRefusal(row.verdict, row.mode, row.system);
    // The headlines are C strings, so they are compared by their characters, not by their
    // addresses.
    EXPECT_STREQ(r.headline, row.headline) << row.what;
    EXPECT_EQ(r.reason, row.reason) << row.what;
  }
}

TEST(RefusalMessage, TheLimitsOfOpeningAndAdding) {
  struct Row {
    const char* what;
    FileRefusal refusal;
    const char* headline;
    const char* reason;
  };
  // Adding counts both sides, 3 + 6 = 9 and 1 + 8 = 9, each one over the limit, and "1 channel"
  // takes the singular. The rate of 4000000000 is above the largest int32_t, 2147483647, so it has
  // to be printed as unsigned. TooShort takes the number of the last frame: -1 stands for no whole
  // frame, 0 for a single one.
  const Row rows[] = {
      // what            refusal                                           headline  reason
      {"open 10", ChannelLimitRefusal(LoadMode::kOpen, 10, 6), kMsgOpenTooManyChannels,
       "10 channels, more than 8"},
      {"add 3 to 6", ChannelLimitRefusal(LoadMode::kAdd, 3, 6), kMsgAddTooManyChannels,
       "3 channels and 6 open, more than 8"},
      {"add 1 to 8", ChannelLimitRefusal(LoadMode::kAdd, 1, 8), kMsgAddTooManyChannels,
       "1 channel and 8 open, more than 8"},
      {"rate", RateRefusal(22050, 44100), kMsgDifferentRates, "22050 Hz, not the 44100 Hz of the open files"},
      {"rate too high", SampleRateTooHigh(LoadMode::kOpen, 4000000000u), kMsgCannotOpen,
       "a sample rate of 4000000000 Hz, more than VekReader plays"},
      {"frames", TooManyFrames(LoadMode::kAdd), kMsgCannotAdd,
       "more than 2147483648 frames, the most VekReader holds"},
      {"half a frame", TooShort(LoadMode::kOpen, -1, 1), kMsgCannotOpen, "less than one frame of samples"},
      {"one byte", TooShort(LoadMode::kOpen, 0, 1), kMsgCannotOpen, "only 1 byte of samples"},
      {"one frame added", TooShort(LoadMode::kAdd, 0, 4), kMsgCannotAdd,
       "only 1 frame of samples, fewer than the 2 an added file needs"},
      {"pass", SamplesNotRead(LoadMode::kOpen), kMsgCannotOpen, "its samples could not be read"},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(row.refusal.headline, row.headline) << row.what;
    EXPECT_EQ(row.refusal.reason, row.reason) << row.what;
  }
}

// IMA ADPCM has 4 bits per sample, which the format-block check refuses
// before the sample check: the reason still names the format.
TEST(RefusalMessage, AnImaAdpcmFileIsNamedForItsFormat) {
  vek_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // The numbers fit together as in a real mono file: a block of 256 bytes has a 4-byte header
  // holding one sample, then 252 bytes of two samples each, 505 in all, and 8000 * 256 / 505 gives
  // 4055 bytes per second. The fact chunk's 1010 samples are two blocks, as are the 512 bytes of
  // data.
  Bytes fmt;
  vek_test::PutLe(fmt, 0x11, 2);   // IMA ADPCM
  vek_test::PutLe(fmt, 1, 2);      // channels
  vek_test::PutLe(fmt, 8000, 4);   // rate
  vek_test::PutLe(fmt, 4055, 4);   // bytes per second
  vek_test::PutLe(fmt, 256, 2);    // block align
  vek_test::PutLe(fmt, 4, 2);      // bits per sample
  // Counts the bytes of the block that follow this field, here the two of the samples per block.
  vek_test::PutLe(fmt, 2, 2);      // cbSize
  vek_test::PutLe(fmt, 505, 2);    // samples per block
  Bytes fact;
  vek_test::PutLe(fact, 1010, 4);
  const Bytes file =
      vek_test::WaveBuilder().Chunk("fmt ", fmt).Chunk("fact", fact).Chunk("data", Bytes(512, 0x33)).bytes();
  const std::string path = dir.File("adpcm.wav");
  // Without the file on disk the verdict below would be about opening it, not about its format.
  ASSERT_TRUE(vek_test::WriteBytes(path, file));
  const vek::SourceVerdict verdict = vek::InspectSource(path.c_str());
  // Its 4 bits per sample are its own format's: the file is refused as
  // samples that are not decoded, not as a broken RIFF WAVE block.
  EXPECT_EQ(verdict.check, vek::kSourceUnsupportedSamples);
  const FileRefusal r = SourceRefusal(verdict, LoadMode::kOpen);
  EXPECT_STREQ(r.headline, kMsgCannotOpen);
  EXPECT_EQ(r.reason, "IMA ADPCM samples, which VekReader does not decode");
}

}  // namespace
