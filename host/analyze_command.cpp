// vekhost analyze: the FFT scan of an audio file from the command line, by
// the same portable code the plug-in's scan dialog runs, written as CSV.
//
//   vekhost analyze take1.wav --window hann --size 8192 --csv take1.csv
//
// One row per bin 0 .. N/2: bin, frequency k·R/N, and for every channel the
// averaged linear magnitude and its level in dB of full scale as the
// spectrum view draws it, 20·log10(m + 1e-100) − 20·log10(N × full scale),
// the full scale of the file's samples: 128 for 8 bits, 2^15, 2^23, 2^31
// for 16, 24 and 32-bit integers, 1 for floats.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "open_check.h"
#include "paths.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/scan_core.h"
#include "spectrum/spectrum_curve.h"
#include "spectrum/window.h"

namespace host {
namespace {

struct AnalyzeOptions {
  std::string file;
  bool raw = false;
  int64_t rawChannels = 0;
  int64_t rawRate = 0;
  bool haveStart = false;
  int64_t start = 0;
  bool haveEnd = false;
  int64_t end = 0;
  int window = vek::WindowNone;
  int64_t size = 4096;
  int64_t overlapPercent = 50;
  std::string csv;
};

struct WindowName {
  const char* name;
  int type;
};
constexpr WindowName kWindows[] = {{"none", vek::WindowNone},
                                   {"hamming", vek::WindowHamming},
                                   {"hann", vek::WindowHann},
                                   {"bartlett", vek::WindowBartlett},
                                   {"blackman", vek::WindowBlackman}};

const char* WindowNameOf(int type) {
  for (const WindowName& w : kWindows)
    if (w.type == type) return w.name;
  return "?";
}

bool IsFftSize(int64_t n) { return n >= 64 && n <= 32768 && (n & (n - 1)) == 0; }

// "CH,RATE" with 1..8 channels and a rate of 1..384000 Hz.
bool ParseRawLayout(const std::string& text, AnalyzeOptions& options) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  return ParseInteger(text.substr(0, comma), 1, 8, options.rawChannels) &&
         ParseInteger(text.substr(comma + 1), 1, 384000, options.rawRate);
}

bool ParseAnalyzeOptions(const std::vector<std::string>& args, AnalyzeOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      if (!options.file.empty()) {
        error = "analyze takes one audio file, got another: " + arg;
        return false;
      }
      options.file = arg;
      continue;
    }
    const bool known = arg == "--raw" || arg == "--start" || arg == "--end" || arg == "--window" ||
                       arg == "--size" || arg == "--overlap" || arg == "--csv";
    if (!known) {
      error = "unknown option " + arg;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (arg == "--raw") {
      options.raw = true;
      if (!ParseRawLayout(value, options)) {
        error = "bad value for --raw: " + value + " (CHANNELS,RATE: 1 to 8 channels, 1 to 384000 Hz)";
        return false;
      }
    } else if (arg == "--start") {
      options.haveStart = true;
      if (!ParseInteger(value, 0, INT32_MAX, options.start)) {
        error = "bad value for --start: " + value + " (a frame, 0 to 2147483647)";
        return false;
      }
    } else if (arg == "--end") {
      options.haveEnd = true;
      if (!ParseInteger(value, 0, INT32_MAX, options.end)) {
        error = "bad value for --end: " + value + " (a frame, 0 to 2147483647)";
        return false;
      }
    } else if (arg == "--window") {
      options.window = -1;
      for (const WindowName& w : kWindows)
        if (value == w.name) options.window = w.type;
      if (options.window < 0) {
        error = "bad value for --window: " + value + " (none, hamming, hann, bartlett or blackman)";
        return false;
      }
    } else if (arg == "--size") {
      if (!ParseInteger(value, 64, 32768, options.size) || !IsFftSize(options.size)) {
        error = "bad value for --size: " + value + " (a power of two, 64 to 32768)";
        return false;
      }
    } else if (arg == "--overlap") {
      if (!ParseInteger(value, 25, 75, options.overlapPercent) || options.overlapPercent % 25 != 0) {
        error = "bad value for --overlap: " + value + " (25, 50 or 75)";
        return false;
      }
    } else {
      options.csv = value;
    }
  }
  if (options.file.empty()) {
    error = "analyze needs an audio file";
    return false;
  }
  return true;
}

// The open file as the scan reads it: one record per channel.
struct OpenedFile {
  vek::WaveFormat format;
  std::vector<vek::SourceFile> records;
  int64_t lastFrame = -1;
};

// Opens the file the way the plug-in does: the plug-in's portable reader
// decides which files play (RIFF WAVE in its whole family: PCM of 8 to 32
// bits, float of 32 and 64, extensible, RF64; raw files), and a refused
// file gets the reason the plug-in gives. False with a message otherwise.
bool OpenForScan(const std::string& path, const AnalyzeOptions& options, OpenedFile& opened,
                 std::string& error) {
  const int type = vek::TypeFromExtension(path.c_str());
  if (type == vek::kTypeWave && options.raw) {
    error = "--raw is for headerless files; " + path + " is a .wav file";
    return false;
  }
  // The scan would read samples the plug-in does not decode as silence and
  // write a spectrum of zeros that looks like a result.
  const std::string reason = RefusalReason(path);
  if (!reason.empty()) {
    error = path + ": " + reason;
    return false;
  }
  std::shared_ptr<const vek::ByteStream> stream = vek::OpenFileStream(path.c_str());
  if (!stream) {
    error = path + ": cannot be opened";
    return false;
  }
  vek::SourceFile record;
  record.type = type;
  record.audioStream = stream;
  if (type == vek::kTypeWave) {
    if (vek::CheckWave(*stream, &opened.format) != vek::kSourceOk || !vek::SetWaveLayout(record, &opened.format)) {
      error = path + ": sample data beyond what a record holds (2^31 frames)";
      return false;
    }
  } else {
    const int channels = options.raw ? static_cast<int>(options.rawChannels) : vek::kDefaultRawChannels;
    const int rate = options.raw ? static_cast<int>(options.rawRate) : vek::kDefaultRawSampleRate;
    if (!vek::SetRawLayout(record, stream->Size(), channels, rate)) {
      error = path + ": larger than a record holds (2^31 frames)";
      return false;
    }
  }
  opened.lastFrame = vek::LastFrame(record);
  if (opened.lastFrame < 0) {
    error = path + ": not one whole frame of samples";
    return false;
  }
  for (int c = 0; c < record.channelCount; ++c) {
    opened.records.push_back(record);
    opened.records.back().channelIndex = c;
  }
  return true;
}

// Progress on standard error, a line per tenth of the total. The scan
// counts the frames of every channel in its total; the line tells the
// frames of the stretch.
class ErrorStreamProgress final : public vek::ScanProgress {
 public:
  ErrorStreamProgress(int64_t frames, int channels) : frames_(frames), channels_(channels) {}
  void InitProgress(int32_t total) override {
    total_ = total;
    std::fprintf(stderr, "vekhost: scanning %lld frames of %d channel%s\n", static_cast<long long>(frames_),
                 channels_, channels_ == 1 ? "" : "s");
  }
  void UpdateProgress(int32_t framesDone) override {
    if (total_ <= 0) return;
    const int tenth = static_cast<int>(static_cast<int64_t>(framesDone) * 10 / total_);
    if (tenth <= lastTenth_ || tenth >= 10) return;
    lastTenth_ = tenth;
    std::fprintf(stderr, "vekhost: %d %%\n", tenth * 10);
  }
  bool StopSignalled() override { return false; }

 private:
  int64_t frames_;
  int channels_;
  int32_t total_ = 0;
  int lastTenth_ = 0;
};

// The magnitudes of the scan with the 0 dB of their channels.
struct ScannedChannels {
  const std::vector<std::vector<double>>& spectra;
  std::vector<double> fullScales;  // one per spectrum
};

bool WriteCsv(FILE* out, const ScannedChannels& scanned, int fftSize, int sampleRate) {
  const std::vector<std::vector<double>>& spectra = scanned.spectra;
  std::fputs("bin,frequency_hz", out);
  for (size_t c = 0; c < spectra.size(); ++c) {
    const unsigned channel = static_cast<unsigned>(c);
    std::fprintf(out, ",ch%u_magnitude,ch%u_db", channel, channel);
  }
  std::fputc('\n', out);
  for (int k = 0; k <= fftSize / 2; ++k) {
    std::fprintf(out, "%d,%.17g", k, static_cast<double>(k) * sampleRate / fftSize);
    for (size_t c = 0; c < spectra.size(); ++c) {
      const double m = spectra[c][static_cast<size_t>(k)];
      std::fprintf(out, ",%.17g,%.17g", m, vek::MagnitudeToDb(m, fftSize, scanned.fullScales[c]));
    }
    std::fputc('\n', out);
  }
  return std::ferror(out) == 0;
}

}  // namespace

int AnalyzeCommand(const std::vector<std::string>& args) {
  AnalyzeOptions options;
  std::string error;
  if (!ParseAnalyzeOptions(args, options, error)) return Fail(kExitUsage, error);

  std::string path, csvPath;
  if (!ToHostPath(options.file, path, error)) return Fail(kExitUsage, error);
  if (!options.csv.empty()) {
    if (!ToHostPath(options.csv, csvPath, error)) return Fail(kExitUsage, error);
    if (SamePath(csvPath, path)) return Fail(kExitUsage, "--csv " + csvPath + " is the file analysed");
  }
  const int fftSize = static_cast<int>(options.size);
  OpenedFile opened;
  if (!OpenForScan(path, options, opened, error)) return Fail(kExitFailure, error);

  const int64_t start = options.haveStart ? options.start : 0;
  const int64_t end = options.haveEnd ? options.end : opened.lastFrame;
  if (start >= end) return Fail(kExitUsage, "--start must be below --end (frames " + std::to_string(start) +
                                                " and " + std::to_string(end) + ")");
  if (start >= opened.lastFrame)
    return Fail(kExitUsage, "--start " + std::to_string(start) + " is not below the last frame " +
                                std::to_string(opened.lastFrame));

  const vek::SourceFile& first = opened.records.front();
  std::fprintf(stderr, "vekhost: %s: %d channel%s, %d Hz, frames %lld to %lld, N = %d, window %s, overlap %d %%\n",
               path.c_str(), first.channelCount, first.channelCount == 1 ? "" : "s", first.sampleRate,
               static_cast<long long>(start),
               static_cast<long long>(end), fftSize, WindowNameOf(options.window),
               static_cast<int>(options.overlapPercent));

  vek::ScanInputs in;
  in.startFrame = static_cast<int32_t>(start);
  in.endFrame = static_cast<int32_t>(end);
  in.records = opened.records.data();
  in.channelCount = static_cast<int32_t>(opened.records.size());
  in.settings = vek::ScanSettingsFromLists(fftSize, options.window,
                                           static_cast<double>(options.overlapPercent) / 100.0);
  // The stretch the scan reads: from the start up to the end, which stops
  // at the last frame.
  ErrorStreamProgress progress(std::min(end, opened.lastFrame) - start, in.channelCount);
  vek::ScanState state;
  vek::RunFftScan(in, progress, state);
  if (state.result.size() != opened.records.size()) return Fail(kExitFailure, "the scan ran out of memory");
  std::fprintf(stderr, "vekhost: 100 %%\n");
  ScannedChannels scanned{state.result, {}};
  for (const vek::SourceFile& record : opened.records) scanned.fullScales.push_back(vek::ChannelFullScale(record));

  if (options.csv.empty()) {
    // The same bytes as a file: no CR before every LF.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    if (!WriteCsv(stdout, scanned, fftSize, first.sampleRate) || std::fflush(stdout) != 0)
      return Fail(kExitFailure, "cannot write the CSV to standard output");
  } else {
    FILE* out = std::fopen(csvPath.c_str(), "wb");
    if (!out) return Fail(kExitFailure, "cannot write " + csvPath);
    const bool written = WriteCsv(out, scanned, fftSize, first.sampleRate);
    if (std::fclose(out) != 0 || !written) return Fail(kExitFailure, "cannot write " + csvPath);
    std::fprintf(stderr, "vekhost: %d rows -> %s\n", fftSize / 2 + 1, csvPath.c_str());
  }
  return kExitOk;
}

}  // namespace host
