/*
 * Finds out whether a source file can be read and words the reason when it cannot. InspectSource
 * opens the file, chooses the check by the extension and records the findings in a SourceVerdict.
 * RefusalReason then picks the text by the verdict's check and consults the fault, type or format
 * only where that check needs it.
 */
#include "source/refusal.h"

#include <cstdio>

#include "source/source_file.h"

namespace vek {
namespace {

struct FormatName {
  uint16_t code;
  const char* name;
};

// Formats met in WAV files that are not PCM or IEEE float.
constexpr FormatName kFormatNames[] = {
    {0x0002, "Microsoft ADPCM"}, {0x0006, "A-law"},
    {0x0007, "mu-law"},          {0x0011, "IMA ADPCM"},
    {0x0022, "TrueSpeech"},      {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},     {0x0050, "MPEG"},
    {0x0055, "MPEG layer 3"},    {0x0092, "AC-3 over S/PDIF"},
    {0x00FF, "AAC"},             {0x0160, "Windows Media Audio"},
    {0x0161, "Windows Media Audio"}, {0x0162, "Windows Media Audio Pro"},
    {0x0163, "Windows Media Audio Lossless"}, {0x1610, "AAC"},
    {0x2000, "AC-3"},            {0x2001, "DTS"},
    {0xF1AC, "FLAC"},
};

// Null for a code outside the table, so that each caller picks its own wording; a name found is a
// literal and stays valid.
const char* NameOf(uint16_t code) {
  for (const FormatName& f : kFormatNames)
    if (f.code == code) return f.name;
  return nullptr;
}

// Begins with a space because it is appended directly to a format's name.
constexpr char kNotDecoded[] = " samples, which VekReader does not decode";

std::string HeaderReason(WaveHeaderFault fault) {
  switch (fault) {
    case WaveHeaderFault::kNotRiff: return "not a RIFF WAVE file";
    case WaveHeaderFault::kCutShort: return "not a RIFF WAVE file (its header is cut short)";
    case WaveHeaderFault::kNoFormatChunk: return "no format chunk before the data";
    case WaveHeaderFault::kSmallFormat: return "a format chunk of fewer than 16 bytes";
    case WaveHeaderFault::kNoDataChunk: return "no data chunk";
    case WaveHeaderFault::kChunkPastEnd: return "no data chunk (a chunk runs past the end of the file)";
    case WaveHeaderFault::kNone: break;
  }
  // Reached for kNone, where no particular fault was recorded.
  return "not a RIFF WAVE file";
}

// Names the first fault that applies. The width is not tested here: for PCM and float it is taken
// as the cause once channels and block align are nonzero, so 4 bits give "4 bits per sample, fewer
// than 8".
std::string FormatBlockReason(const WaveFormat& f) {
  if (f.channels == 0) return "a format of 0 channels";
  if (f.blockAlign == 0) return "a format with a block align of 0";
  // A compressed format of fewer than 8 bits (IMA ADPCM has 4) is named
  // for what it is: its samples are not decoded, whatever their width.
  if (f.sampleFormat != kWaveFormatPcm && f.sampleFormat != kWaveFormatFloat) return SamplesRefusal(f);
  return std::to_string(f.bitsPerSample) + " bits per sample, fewer than 8";
}

}  // namespace

SourceVerdict InspectSource(const char* path) {
  SourceVerdict v;
  const std::shared_ptr<ByteStream> stream = OpenFileStream(path);
  // The verdict still holds its default, kSourceCannotOpen.
  if (!stream) return v;
  const int type = TypeFromExtension(path);
  // Recorded before the checks because RefusalReason words an empty file by its type.
  v.type = type;
  if (type == kTypeWave) {
    v.check = CheckWave(*stream, &v.format, &v.fault);
  } else if (type != kTypeNone) {
    // These types have no header to check, so a single byte is enough to pass.
    v.check = stream->Size() > 0 ? kSourceOk : kSourceNoSampleData;
  } else {
    v.check = kSourceUnknownType;
  }
  return v;
}

// Looks at the resolved sample format first, so 12-bit PCM gives "12-bit integer samples, ..."
// even inside an extensible header.
std::string SamplesRefusal(const WaveFormat& f) {
  const std::string bits = std::to_string(f.bitsPerSample) + "-bit";
  switch (f.sampleFormat) {
    case kWaveFormatPcm: return bits + " integer" + kNotDecoded;
    case kWaveFormatFloat: return bits + " float" + kNotDecoded;
    default: break;
  }
  // Here the tag names just the wrapper, so the name is looked up by the sub-format, unless that
  // is 0.
  if (f.formatTag == kWaveFormatExtensible) {
    if (const char* name = f.sampleFormat ? NameOf(f.sampleFormat) : nullptr)
      return std::string(name) + kNotDecoded;
    return std::string("extensible-format") + kNotDecoded + " (its sub-format is neither PCM nor float)";
  }
  if (const char* name = NameOf(f.formatTag)) return std::string(name) + kNotDecoded;
  char code[16];
  // A 16-bit tag takes 6 characters and the terminator, well within the buffer; 0x1234 gives
  // "format 0x1234 samples, ...".
  std::snprintf(code, sizeof code, "0x%04X", f.formatTag);
  return std::string("format ") + code + kNotDecoded;
}

// Does not compare the two: call it only when channels exceeds limit.
std::string ChannelsRefusal(int channels, int limit) {
  return std::to_string(channels) + " channels, more than " + std::to_string(limit);
}

std::string RefusalReason(const SourceVerdict& v) {
  switch (v.check) {
    case kSourceOk: return std::string();
    case kSourceCannotOpen: return "cannot be opened";
    case kSourceNotRiffWave: return HeaderReason(v.fault);
    case kSourceUnknownType: return "not a file VekReader reads (.wav, .i08, .i16, .i32, .f32 or .f64)";
    case kSourceNoSampleData:
      if (v.type != kTypeWave) return "an empty file";
      // Separates a data chunk that declares no bytes from one that declares some although no
      // samples follow the header.
      return v.format.dataSize == 0 ? "no samples (its data chunk is empty)" : "no samples after its header";
    case kSourceBadFormatBlock: return FormatBlockReason(v.format);
    case kSourceUnsupportedSamples: return SamplesRefusal(v.format);
  }
  // Reached only by a check value that the switch does not list.
  return "not a file VekReader reads";
}

}  // namespace vek
