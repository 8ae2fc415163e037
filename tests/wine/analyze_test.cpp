// vekhost analyze run as a separate process on files written here: the CSV
// it prints or writes (header, one row per bin, frequencies, magnitudes and
// levels) against a direct DFT of the blocks cut from the samples by hand,
// a sine on a bin against its known peak, and the option and file errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wine/host_process.h"
#include "wine_support.h"

namespace {

using wine_test::Bytes;
using wine_test::ExeDirectory;
using wine_test::Quote;
using wine_test::Temp;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct Outcome {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

// vekhost.exe with standard output and error in files; ended by force if
// it does not end within a minute.
Outcome RunHost(const std::vector<std::string>& args) {
  static int serial = 0;
  const std::string stem = Temp().File("analyze" + std::to_string(++serial));
  std::string commandLine = Quote(ExeDirectory() + "\\vekhost.exe");
  for (const std::string& arg : args) commandLine += " " + Quote(arg);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  auto open = [&](const std::string& path, bool write) {
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE in = open("NUL", false), out = open(stem + ".out", true), err = open(stem + ".err", true);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  PROCESS_INFORMATION info = {};
  const bool started =
      CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info) != FALSE;
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  Outcome outcome;
  EXPECT_TRUE(started) << commandLine;
  if (!started) return outcome;
  if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "vekhost did not end: " << commandLine;
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, INFINITE);
  }
  GetExitCodeProcess(info.hProcess, &outcome.exitCode);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  const Bytes o = wine_test::ReadBytes(stem + ".out"), e = wine_test::ReadBytes(stem + ".err");
  outcome.out.assign(o.begin(), o.end());
  outcome.err.assign(e.begin(), e.end());
  return outcome;
}

// ---------------------------------------------------------------------------
// CSV

struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t begin = 0;
  for (;;) {
    const size_t comma = line.find(',', begin);
    fields.push_back(line.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
    if (comma == std::string::npos) return fields;
    begin = comma + 1;
  }
}

Csv ParseCsv(const std::string& text) {
  Csv csv;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    if (csv.header.empty()) {
      csv.header = SplitFields(line);
      continue;
    }
    std::vector<double> row;
    for (const std::string& field : SplitFields(line)) row.push_back(std::strtod(field.c_str(), nullptr));
    csv.rows.push_back(row);
  }
  return csv;
}

std::vector<std::string> ExpectedHeader(int channels) {
  std::vector<std::string> header = {"bin", "frequency_hz"};
  for (int c = 0; c < channels; ++c) {
    header.push_back("ch" + std::to_string(c) + "_magnitude");
    header.push_back("ch" + std::to_string(c) + "_db");
  }
  return header;
}

long double Level(long double magnitude, int n) {
  return 20.0L * std::log10(magnitude + 1e-100L) - 20.0L * std::log10(static_cast<long double>(n) * 32768.0L);
}

// ---------------------------------------------------------------------------
// Files and the reference

enum class Kind { Wav8, Wav16, Wav32f, I16, F32, F64, I08 };

struct Signal {
  Kind kind;
  int channels;
  int rate;
  int frames;
};

// Sample c of frame f: a tone per channel and a deterministic noise, in the
// range of the kind.
double SampleValue(const Signal& s, int f, int c) {
  const double tone = std::sin(2.0 * 3.141592653589793 * (3 + 5 * c) * f / 64.0);
  const double noise = static_cast<double>((f * 7919 + c * 104729) % 1000) / 1000.0 - 0.5;
  switch (s.kind) {
    case Kind::Wav8:
    case Kind::I08: return std::floor(128 + 90 * tone + 60 * noise);
    case Kind::Wav16:
    case Kind::I16: return std::floor(20000 * tone + 5000 * noise);
    default: return 0.7 * tone + 0.2 * noise;
  }
}

Bytes FileBytes(const Signal& s, std::vector<std::vector<long double>>* channels) {
  Bytes data;
  channels->assign(static_cast<size_t>(s.channels), {});
  for (int f = 0; f < s.frames; ++f) {
    for (int c = 0; c < s.channels; ++c) {
      const double v = SampleValue(s, f, c);
      switch (s.kind) {
        case Kind::Wav8:
        case Kind::I08: wine_test::Append<uint8_t>(data, static_cast<uint8_t>(v)); break;
        case Kind::Wav16:
        case Kind::I16: wine_test::Append<int16_t>(data, static_cast<int16_t>(v)); break;
        case Kind::Wav32f:
        case Kind::F32: wine_test::Append<float>(data, static_cast<float>(v)); break;
        case Kind::F64: wine_test::Append<double>(data, v); break;
      }
      const long double stored = s.kind == Kind::Wav32f || s.kind == Kind::F32
                                     ? static_cast<long double>(static_cast<float>(v))
                                     : static_cast<long double>(v);
      (*channels)[static_cast<size_t>(c)].push_back(stored);
    }
  }
  const auto channels16 = static_cast<uint16_t>(s.channels);
  const auto rate = static_cast<uint32_t>(s.rate);
  switch (s.kind) {
    case Kind::Wav8: return wine_test::WaveFile(channels16, rate, 8, data);
    case Kind::Wav16: return wine_test::WaveFile(channels16, rate, 16, data);
    case Kind::Wav32f: return wine_test::WaveFile(channels16, rate, 32, data, {}, {}, 3);
    default: return data;
  }
}

const char* Extension(Kind kind) {
  switch (kind) {
    case Kind::I16: return ".i16";
    case Kind::F32: return ".f32";
    case Kind::F64: return ".f64";
    case Kind::I08: return ".i08";
    default: return ".wav";
  }
}

long double Window(int type, int n, int size) {
  const long double x = 2.0L * kPi * n / (size - 1);
  switch (type) {
    case 1: return 0.54L - 0.46L * std::cos(x);
    case 2: return 0.5L - 0.5L * std::cos(x);
    case 3: {
      const long double half = (size - 1) / 2.0L;
      return n == 0 || n == size - 1 ? 0.0L : (n <= half ? n / half : (size - 1 - n) / half);
    }
    case 4: return n == 0 || n == size - 1 ? 0.0L : 0.42L - 0.5L * std::cos(x) + 0.08L * std::cos(2 * x);
    default: return 1.0L;
  }
}

// The averaged magnitudes straight from the definition: blocks of n frames
// every hop frames from s while below e, read as far as the samples go, the
// first block that reaches past them being the last; divided by the planned
// count ceil((e - s) / hop).
std::vector<long double> DirectScan(const std::vector<long double>& x, int n, int window, double overlap,
                                    int start, int end) {
  const int last = static_cast<int>(x.size()) - 1;
  const int s = std::max(start, 0), e = std::min(end, last);
  const int hop = static_cast<int>(n * (1.0 - overlap));
  const long double blocks = std::ceil(static_cast<long double>(e - s) / hop);
  std::vector<long double> sum(static_cast<size_t>(n / 2 + 1), 0.0L);
  std::vector<long double> cosines(static_cast<size_t>(n)), sines(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    cosines[static_cast<size_t>(i)] = std::cos(2.0L * kPi * i / n);
    sines[static_cast<size_t>(i)] = std::sin(2.0L * kPi * i / n);
  }
  for (int p = s; p < e; p += hop) {
    std::vector<long double> block(static_cast<size_t>(n), 0.0L);
    const int have = std::min(n, static_cast<int>(x.size()) - p);
    for (int i = 0; i < have; ++i) block[static_cast<size_t>(i)] = x[static_cast<size_t>(p + i)] * Window(window, i, n);
    for (int k = 0; k <= n / 2; ++k) {
      long double re = 0, im = 0;
      for (int i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>((static_cast<long>(k) * i) % n);
        re += block[static_cast<size_t>(i)] * cosines[at];
        im -= block[static_cast<size_t>(i)] * sines[at];
      }
      sum[static_cast<size_t>(k)] += std::sqrt(re * re + im * im) / blocks;
    }
    if (have < n) break;
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Tests

TEST(HostAnalyze, CsvMatchesADirectComputation) {
  struct Row {
    const char* what;
    Signal signal;
    std::vector<std::string> options;
    int n;
    int window;
    double overlap;
    int start, end;  // -1: the option is left out
  };
  const Row rows[] = {
      // what                       kind ch  rate frames   options                                N win ovl start end
      {"wav 16-bit stereo defaults", {Kind::Wav16, 2, 44100, 9000}, {"--size", "256"}, 256, 0, 0.5, -1, -1},
      {"wav 8-bit Hann 75%", {Kind::Wav8, 1, 22050, 3000}, {"--size", "64", "--window", "hann", "--overlap", "75"},
       64, 2, 0.75, -1, -1},
      {"wav float Blackman 25% stretch", {Kind::Wav32f, 2, 48000, 5000},
       {"--size", "128", "--window", "blackman", "--overlap", "25", "--start", "300", "--end", "4000"}, 128, 4, 0.25,
       300, 4000},
      {"i16 raw 3 channels Hamming", {Kind::I16, 3, 8000, 4000},
       {"--raw", "3,8000", "--size", "64", "--window", "hamming", "--start", "100"}, 64, 1, 0.5, 100, -1},
      {"f32 raw Bartlett, end past the data", {Kind::F32, 2, 96000, 2000},
       {"--raw", "2,96000", "--size", "128", "--window", "bartlett", "--end", "999999"}, 128, 3, 0.5, -1, 999999},
      {"f64 raw mono", {Kind::F64, 1, 44100, 1500}, {"--raw", "1,44100", "--size", "64"}, 64, 0, 0.5, -1, -1},
      {"i08 raw without --raw: mono 44100", {Kind::I08, 1, 44100, 1000}, {"--size", "64", "--window", "hann"}, 64,
       2, 0.5, -1, -1},
  };
  int serial = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::vector<long double>> samples;
    const std::string path = Temp().File("signal" + std::to_string(++serial) + Extension(row.signal.kind));
    ASSERT_TRUE(wine_test::WriteBytes(path, FileBytes(row.signal, &samples)));
    std::vector<std::string> args = {"analyze", path};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Outcome outcome = RunHost(args);
    ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("vekhost: scanning "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("vekhost: 100 %"), std::string::npos) << outcome.err;

    const Csv csv = ParseCsv(outcome.out);
    EXPECT_EQ(csv.header, ExpectedHeader(row.signal.channels));
    ASSERT_EQ(csv.rows.size(), static_cast<size_t>(row.n / 2 + 1));
    const int start = row.start < 0 ? 0 : row.start;
    const int end = row.end < 0 ? row.signal.frames - 1 : row.end;
    std::vector<std::vector<long double>> expected;
    for (const auto& x : samples) expected.push_back(DirectScan(x, row.n, row.window, row.overlap, start, end));
    for (size_t k = 0; k < csv.rows.size(); ++k) {
      const std::vector<double>& r = csv.rows[k];
      ASSERT_EQ(r.size(), static_cast<size_t>(2 + 2 * row.signal.channels)) << "row " << k;
      EXPECT_EQ(r[0], static_cast<double>(k));
      EXPECT_DOUBLE_EQ(r[1], static_cast<double>(k) * row.signal.rate / row.n) << "row " << k;
      for (int c = 0; c < row.signal.channels; ++c) {
        long double peak = 0;
        for (long double v : expected[static_cast<size_t>(c)]) peak = std::max(peak, v);
        const long double want = expected[static_cast<size_t>(c)][k];
        const double magnitude = r[static_cast<size_t>(2 + 2 * c)];
        EXPECT_NEAR(magnitude, static_cast<double>(want), static_cast<double>(peak * 1e-11L))
            << "channel " << c << " bin " << k;
        EXPECT_NEAR(r[static_cast<size_t>(3 + 2 * c)], static_cast<double>(Level(magnitude, row.n)), 1e-9)
            << "channel " << c << " bin " << k;
      }
    }
  }
}

// A full-scale 16-bit sine centred on bin 32 of N = 1024, no window: every
// block holds whole periods, so bin 32 carries 32767 · N / 2 and the view's
// level of it is 20·log10(32767 / 65536), about −6.02 dB.
TEST(HostAnalyze, SineOnABinPeaksThereAtItsAmplitude) {
  const int n = 1024, bin = 32, rate = 48000, frames = 48000;
  std::vector<int16_t> samples;
  for (int f = 0; f < frames; ++f)
    samples.push_back(static_cast<int16_t>(std::lround(32767.0 * std::sin(2.0 * 3.141592653589793 * bin * f / n))));
  const std::string path = Temp().File("sine.wav");
  ASSERT_TRUE(wine_test::WriteBytes(path, wine_test::WaveFile(1, rate, 16, wine_test::SampleBytes(samples))));
  const std::string csvPath = Temp().File("sine.csv");
  // Blocks at 0, 512, …; the stretch ends where the last whole block does.
  const Outcome outcome = RunHost({"analyze", path, "--size", "1024", "--end", std::to_string(frames - n + 1),
                                   "--csv", csvPath});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  EXPECT_TRUE(outcome.out.empty()) << "the CSV went to the file";
  const Bytes bytes = wine_test::ReadBytes(csvPath);
  const Csv csv = ParseCsv(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(csv.rows.size(), static_cast<size_t>(n / 2 + 1));
  size_t peak = 0;
  for (size_t k = 0; k < csv.rows.size(); ++k)
    if (csv.rows[k][2] > csv.rows[peak][2]) peak = k;
  EXPECT_EQ(peak, static_cast<size_t>(bin));
  EXPECT_DOUBLE_EQ(csv.rows[peak][1], bin * 46.875);
  EXPECT_NEAR(csv.rows[peak][2], 32767.0 * n / 2, 32767.0 * n / 2 * 1e-4);
  EXPECT_NEAR(csv.rows[peak][3], 20 * std::log10(32767.0 / 65536.0), 1e-3);
  for (size_t k = 0; k < csv.rows.size(); ++k) {
    if (k == peak) continue;
    EXPECT_LT(csv.rows[k][2], csv.rows[peak][2] * 1e-3) << "bin " << k;
  }
}

TEST(HostAnalyze, DefaultsFileAndStandardOutputAgree) {
  std::vector<std::vector<long double>> samples;
  const std::string path = Temp().File("defaults.wav");
  ASSERT_TRUE(wine_test::WriteBytes(path, FileBytes({Kind::Wav16, 2, 44100, 20000}, &samples)));
  const std::string csvPath = Temp().File("defaults.csv");
  const Outcome implicit = RunHost({"analyze", path});
  const Outcome explicitOptions = RunHost({"analyze", path, "--start", "0", "--end", "19999", "--window", "none",
                                           "--size", "4096", "--overlap", "50", "--csv", csvPath});
  ASSERT_EQ(implicit.exitCode, 0u) << implicit.err;
  ASSERT_EQ(explicitOptions.exitCode, 0u) << explicitOptions.err;
  const Bytes file = wine_test::ReadBytes(csvPath);
  EXPECT_EQ(implicit.out, std::string(file.begin(), file.end()));
  EXPECT_EQ(ParseCsv(implicit.out).rows.size(), 2049u);
  EXPECT_EQ(implicit.out.find('\r'), std::string::npos) << "plain LF lines on standard output too";
}

TEST(HostAnalyze, BadOptionsAndFilesExitWithAMessage) {
  std::vector<std::vector<long double>> samples;
  const std::string wav = Temp().File("ok.wav");
  ASSERT_TRUE(wine_test::WriteBytes(wav, FileBytes({Kind::Wav16, 1, 44100, 3000}, &samples)));
  const std::string notWave = Temp().File("text.wav");
  ASSERT_TRUE(wine_test::WriteBytes(notWave, Bytes(100, 'x')));
  const std::string mp3 = Temp().File("song.mp3");
  ASSERT_TRUE(wine_test::WriteBytes(mp3, Bytes(100, 0)));
  const std::string empty = Temp().File("empty.i16");
  ASSERT_TRUE(wine_test::WriteBytes(empty, Bytes()));
  const std::string noFolder = Temp().File("no_such_folder") + "\\out.csv";
  // Sample widths the plug-in does not play: the scan must not pass their
  // samples off as silence.
  const std::string deep = Temp().File("deep24.wav");
  ASSERT_TRUE(wine_test::WriteBytes(deep, wine_test::WaveFile(2, 44100, 24, Bytes(6 * 3000, 0x40))));
  const std::string wide = Temp().File("wide64.wav");
  ASSERT_TRUE(wine_test::WriteBytes(wide, wine_test::WaveFile(1, 44100, 64, Bytes(8 * 3000, 0x40), {}, {}, 3)));
  const std::string deepCsv = Temp().File("deep24.csv");
  struct Row {
    std::vector<std::string> args;
    DWORD exitCode;
    const char* message;
  };
  const Row rows[] = {
      // arguments                                   exit message
      {{"analyze"}, 2, "analyze needs an audio file"},
      {{"analyze", wav, wav}, 2, "analyze takes one audio file"},
      {{"analyze", wav, "--bogus"}, 2, "unknown option --bogus"},
      {{"analyze", wav, "--size"}, 2, "--size needs a value"},
      {{"analyze", wav, "--size", "100"}, 2, "bad value for --size: 100"},
      {{"analyze", wav, "--size", "65536"}, 2, "bad value for --size: 65536"},
      {{"analyze", wav, "--size", "32"}, 2, "bad value for --size: 32"},
      {{"analyze", wav, "--overlap", "30"}, 2, "bad value for --overlap: 30"},
      {{"analyze", wav, "--overlap", "100"}, 2, "bad value for --overlap: 100"},
      {{"analyze", wav, "--window", "kaiser"}, 2, "bad value for --window: kaiser"},
      {{"analyze", wav, "--raw", "2"}, 2, "bad value for --raw: 2"},
      {{"analyze", wav, "--raw", "0,44100"}, 2, "bad value for --raw: 0,44100"},
      {{"analyze", wav, "--start", "-1"}, 2, "bad value for --start: -1"},
      {{"analyze", wav, "--end", "x"}, 2, "bad value for --end: x"},
      {{"analyze", wav, "--start", "500", "--end", "100"}, 2, "--start must be below --end"},
      {{"analyze", wav, "--start", "2999"}, 2, "--start must be below --end"},
      {{"analyze", wav, "--start", "2999", "--end", "5000"}, 2, "is not below the last frame 2999"},
      {{"analyze", Temp().File("missing.wav")}, 1, "cannot open"},
      {{"analyze", notWave}, 1, "not a RIFF WAVE file"},
      {{"analyze", mp3}, 1, "not an audio file the plug-in reads"},
      {{"analyze", empty, "--raw", "1,8000"}, 1, "empty"},
      {{"analyze", wav, "--raw", "1,8000"}, 1, "--raw is for headerless files"},
      {{"analyze", wav, "--csv", noFolder}, 1, "cannot write"},
      {{"analyze", deep}, 1, "deep24.wav: 24-bit samples, which the plug-in does not play"},
      {{"analyze", deep, "--csv", deepCsv}, 1, "24-bit samples, which the plug-in does not play"},
      {{"analyze", wide, "--window", "hann"}, 1, "64-bit samples, which the plug-in does not play"},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const std::string& arg : row.args) joined += arg + " ";
    const Outcome outcome = RunHost(row.args);
    EXPECT_EQ(outcome.exitCode, row.exitCode) << joined << "\n" << outcome.err;
    EXPECT_NE(outcome.err.find(row.message), std::string::npos)
        << joined << ": got \"" << outcome.err << "\", expected \"" << row.message << "\"";
    EXPECT_TRUE(outcome.out.empty()) << joined << ": no CSV after a failure";
  }
  EXPECT_EQ(GetFileAttributesA(deepCsv.c_str()), INVALID_FILE_ATTRIBUTES) << "a CSV of a 24-bit file";
}

TEST(HostAnalyze, HelpDescribesTheCommand) {
  const Outcome outcome = RunHost({"--help"});
  EXPECT_EQ(outcome.exitCode, 0u);
  for (const char* word : {"vekhost analyze FILE", "--raw CH,RATE", "--window none|hamming|hann|bartlett|blackman",
                           "--overlap 25|50|75", "--csv OUT", "bin,frequency_hz,ch0_magnitude,ch0_db"})
    EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

}  // namespace
