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

// The reference transform and the windows are worked out in long double with this constant, while
// the CSV is read back as double. The two are compared within 1e-11 of a channel's peak, so a
// constant with fewer digits would use up part of that margin.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// What a finished run left behind. The exit code starts at 0xFFFFFFFF, which no test expects, so a
// process that never started cannot be taken for one that ended with 0, 1 or 2.
struct Outcome {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

// vekhost.exe with standard output and error in files; ended by force if
// it does not end within a minute.
Outcome RunHost(const std::vector<std::string>& args) {
  // Each run gets its own pair of output files, for example analyze1.out and analyze1.err, then
  // analyze2.out and analyze2.err, so a test that runs the host twice can still compare both
  // results.
  static int serial = 0;
  const std::string stem = Temp().File("analyze" + std::to_string(++serial));
  std::string commandLine = Quote(ExeDirectory() + "\\vekhost.exe");
  for (const std::string& arg : args) commandLine += " " + Quote(arg);
  // The TRUE makes the handles inheritable. The child can use them as its standard streams only
  // because of this together with the TRUE passed for handle inheritance to CreateProcessW.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  auto open = [&](const std::string& path, bool write) {
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  // Input comes from NUL, so a read in the child ends at once instead of waiting for a keyboard.
  // Output goes to files and not to pipes, so nothing has to be drained while the child runs and a
  // long CSV cannot block it.
  HANDLE in = open("NUL", false), out = open(stem + ".out", true), err = open(stem + ".err", true);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  // CreateProcessW may write into the command line it is given, so it needs a buffer of its own
  // that can be changed, with the terminator stored as a real element.
  std::wstring writable = wine_test::WideFromUtf8(commandLine);
  writable.push_back(L'\0');
  PROCESS_INFORMATION info = {};
  const bool started =
      CreateProcessW(nullptr, &writable[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info) != FALSE;
  // The child holds its own inherited copies, so the parent's are closed at once. This comes
  // before the check of started so that a failed start does not leak them.
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  Outcome outcome;
  // ADD_FAILURE and EXPECT are used here because an ASSERT returns without a value, which does not
  // compile in a function that returns an Outcome. The early return below does that job.
  EXPECT_TRUE(started) << commandLine;
  if (!started) return outcome;
  // After a timeout the exit code becomes 99, which matches no expected value. TerminateProcess
  // only asks for the end, so the second wait is needed before the exit code and the files are
  // read.
  if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "vekhost did not end: " << commandLine;
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, INFINITE);
  }
  GetExitCodeProcess(info.hProcess, &outcome.exitCode);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // Read only after the process has ended, when the files hold all it wrote.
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

// Splits at every comma, with no notion of quotes. An empty field is kept, so "a,,b" gives three
// fields and "a," gives two, and an empty line gives one empty field. The result is therefore
// never empty.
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

// The last line counts with or without its newline, and a final newline adds no empty row. A
// carriage return is not stripped, so it would stay on the last header name and fail the header
// comparison. Text that is not a number reads as 0, so the tests check the number of fields as
// well as their values.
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


// ---------------------------------------------------------------------------
// Files and the reference

// The WAV family as other tools write it, and the raw types. Extensible
// blocks carry 3 channels' worth of speakers; RF64 takes its sizes from
// "ds64"; JunkFirst puts a JUNK placeholder and an odd-sized LIST chunk
// (with its pad byte) before "fmt ".
enum class Kind { Wav8, Wav16, Wav24, Wav32, Wav32f, Wav64f, Extensible24, Extensible32f, Rf64, JunkFirst,
                  I16, I32, F32, F64, I08 };

// The magnitude of full scale of a kind's samples: the 0 dB of its levels.
long double FullScaleOf(Kind kind) {
  // For integers this is 2 to the power of bits − 1: 128 for 8 bits, 32768 for 16, 8388608 for 24.
  // The floating-point kinds take the default, so a new integer kind needs a case of its own or
  // IsFloatKind will count it as float.
  switch (kind) {
    case Kind::Wav8:
    case Kind::I08: return 128.0L;
    case Kind::Wav16:
    case Kind::Rf64:
    case Kind::JunkFirst:
    case Kind::I16: return 32768.0L;
    case Kind::Wav24:
    case Kind::Extensible24: return 8388608.0L;
    case Kind::Wav32:
    case Kind::I32: return 2147483648.0L;
    default: return 1.0L;
  }
}

bool IsFloatKind(Kind kind) { return FullScaleOf(kind) == 1.0L; }

// The level the CSV writes: dB of the file's full scale.
long double Level(long double magnitude, int n, Kind kind) {
  // 0 dB is a magnitude of n times full scale, which is what a constant at full scale gives in bin
  // 0 without a window. A sine of amplitude A gives only A · n / 2 in its bin, so at full scale it
  // reads −6.02 dB. The 1e-100 keeps the logarithm finite when the magnitude is zero.
  return 20.0L * std::log10(magnitude + 1e-100L) - 20.0L * std::log10(static_cast<long double>(n) * FullScaleOf(kind));
}

// Describes a test file. A frame holds one sample of each channel, so the file carries frames ·
// channels samples.
struct Signal {
  Kind kind;
  int channels;
  int rate;
  int frames;
};

// Sample c of frame f: a tone per channel and a deterministic noise, in the
// range of the kind.
double SampleValue(const Signal& s, int f, int c) {
  // The tone makes 3 + 5c periods in 64 frames: channel 0 sits on bin 3 of a 64-point block,
  // channel 1 on bin 8, channel 5 on bin 28, still below the top bin 32. Each channel has its own
  // peak, so swapped channels would show.
  const double tone = std::sin(2.0 * 3.141592653589793 * (3 + 5 * c) * f / 64.0);
  // The noise runs from −0.5 to 0.499 and depends only on f and c, so each run writes the same
  // file. The product is an int, which limits f to about 270,000 before it overflows; the longest
  // signal here has 20,000 frames.
  const double noise = static_cast<double>((f * 7919 + c * 104729) % 1000) / 1000.0 - 0.5;
  switch (s.kind) {
    case Kind::Wav8:
    // The sum stays between 8 and 247, inside an unsigned byte. The factors of the other integer
    // kinds leave room in the same way, such as ±22500 for 16 bits, because the later cast from
    // double is undefined outside the target's range. floor makes the value whole, so the cast
    // loses nothing.
    case Kind::I08: return std::floor(128 + 90 * tone + 60 * noise);
    case Kind::Wav16:
    case Kind::Rf64:
    case Kind::JunkFirst:
    case Kind::I16: return std::floor(20000 * tone + 5000 * noise);
    case Kind::Wav24:
    case Kind::Extensible24: return std::floor(5000000 * tone + 1000000 * noise);
    case Kind::Wav32:
    case Kind::I32: return std::floor(1500000000 * tone + 300000000 * noise);
    default: return 0.7 * tone + 0.2 * noise;
  }
}

// Writes the low three bytes, lowest first. The shift works on the unsigned form so that negative
// values are well defined: −2 is FFFFFFFE and gives FE FF FF, with the sign kept in the third
// byte.
void AppendInt24(Bytes& out, int32_t v) {
  for (int b = 0; b < 3; ++b) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
}

// Copies exactly four characters and no terminator, so short names carry their space, as in "fmt
// ".
void AppendId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The 16 common bytes of a format block.
void AppendFormatFields(Bytes& out, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  wine_test::Append<uint16_t>(out, tag);
  wine_test::Append<uint16_t>(out, channels);
  wine_test::Append<uint32_t>(out, rate);
  wine_test::Append<uint32_t>(out, rate * channels * (bits / 8));
  wine_test::Append<uint16_t>(out, static_cast<uint16_t>(channels * (bits / 8)));
  wine_test::Append<uint16_t>(out, bits);
}

// WAVE_FORMAT_EXTENSIBLE: a 40-byte "fmt " whose sub-format GUID carries
// the format code; `standardGuid` false gives a GUID of no known format.
Bytes ExtensibleWave(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t code, const Bytes& data,
                     bool standardGuid = true) {
  // Follows the two bytes of the format code to fill the 16-byte GUID. With the 16 common bytes,
  // cbSize, valid bits and the speaker mask this makes the 40 bytes of the block.
  static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  Bytes format;
  AppendFormatFields(format, 0xFFFE, channels, rate, bits);
  wine_test::Append<uint16_t>(format, 22);    // cbSize
  wine_test::Append<uint16_t>(format, bits);  // valid bits
  // Sets one speaker bit per channel from the lowest up: 3 channels give 7 and 6 channels give 63.
  wine_test::Append<uint32_t>(format, (1u << channels) - 1);
  wine_test::Append<uint16_t>(format, code);
  format.insert(format.end(), kGuidTail, kGuidTail + 14);
  // Changes one byte and leaves the length and the format code as they are, so a reader can tell
  // the difference only by comparing the whole GUID.
  if (!standardGuid) format.back() ^= 0xFF;
  Bytes out;
  AppendId(out, "RIFF");
  // The RIFF size counts everything after its own field: "WAVE", the format chunk with its 8-byte
  // head, and the data chunk with its own. For 18000 bytes of data that is 4 + 48 + 8 + 18000 =
  // 18060.
  wine_test::Append<uint32_t>(out, static_cast<uint32_t>(4 + 8 + format.size() + 8 + data.size()));
  AppendId(out, "WAVE");
  AppendId(out, "fmt ");
  wine_test::Append<uint32_t>(out, static_cast<uint32_t>(format.size()));
  out.insert(out.end(), format.begin(), format.end());
  AppendId(out, "data");
  wine_test::Append<uint32_t>(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// RF64: the 32-bit sizes are 0xFFFFFFFF, the real ones are in "ds64".
Bytes Rf64Wave(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
  Bytes out;
  AppendId(out, "RF64");
  wine_test::Append<uint32_t>(out, 0xFFFFFFFFu);
  AppendId(out, "WAVE");
  AppendId(out, "ds64");
  // The chunk holds three 64-bit numbers and one 32-bit count, 28 bytes. It stands directly after
  // "WAVE" because a reader needs the real sizes before it reaches the data chunk, whose own size
  // field says nothing.
  wine_test::Append<uint32_t>(out, 28);
  wine_test::Append<uint64_t>(out, 4 + 36 + 24 + 8 + data.size());      // RIFF size
  wine_test::Append<uint64_t>(out, data.size());                        // data size
  wine_test::Append<uint64_t>(out, data.size() / (channels * (bits / 8)));  // samples per channel
  wine_test::Append<uint32_t>(out, 0);                                  // no table
  AppendId(out, "fmt ");
  wine_test::Append<uint32_t>(out, 16);
  AppendFormatFields(out, 1, channels, rate, bits);
  AppendId(out, "data");
  wine_test::Append<uint32_t>(out, 0xFFFFFFFFu);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A JUNK placeholder and a LIST chunk of odd size before "fmt ".
Bytes JunkFirstWave(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
  Bytes out;
  AppendId(out, "RIFF");
  // The terms are "WAVE", the JUNK chunk, the LIST chunk with its pad, the format chunk and the
  // data head, 86 bytes in all before the data. The pad counts here although the LIST chunk's own
  // size leaves it out.
  const size_t size = 4 + (8 + 28) + (8 + 5 + 1) + (8 + 16) + 8 + data.size();
  wine_test::Append<uint32_t>(out, static_cast<uint32_t>(size));
  AppendId(out, "WAVE");
  AppendId(out, "JUNK");
  wine_test::Append<uint32_t>(out, 28);
  out.resize(out.size() + 28, 0);
  AppendId(out, "LIST");
  // Says 5 although six bytes follow. A reader that skips just five lands on the pad byte and
  // misses "fmt ", which is what this file is meant to catch.
  wine_test::Append<uint32_t>(out, 5);
  out.insert(out.end(), {'I', 'N', 'F', 'O', 'x', 0});  // five bytes and the pad
  AppendId(out, "fmt ");
  wine_test::Append<uint32_t>(out, 16);
  AppendFormatFields(out, 1, channels, rate, bits);
  AppendId(out, "data");
  wine_test::Append<uint32_t>(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The file of a signal whose sample c of frame f is value(f, c), already a
// value of the kind; *channels gets the samples as stored.
template <typename Value>
Bytes FileOfValues(const Signal& s, Value value, std::vector<std::vector<long double>>* channels) {
  Bytes data;
  // Drops whatever an earlier call left and makes one empty list per channel. The file is
  // interleaved frame by frame, while these lists keep each channel apart for DirectScan.
  channels->assign(static_cast<size_t>(s.channels), {});
  for (int f = 0; f < s.frames; ++f) {
    for (int c = 0; c < s.channels; ++c) {
      const double v = value(f, c);
      // A 32-bit float cannot hold most of these values exactly: the error is near 1e-8 of the
      // value, far above the 1e-11 the comparison allows. The reference must therefore see the
      // rounded number that is in the file. The integer kinds need no such step as long as value
      // returns whole numbers.
      bool narrowed = false;  // stored as a 32-bit float
      switch (s.kind) {
        case Kind::Wav8:
        case Kind::I08: wine_test::Append<uint8_t>(data, static_cast<uint8_t>(v)); break;
        case Kind::Wav16:
        case Kind::Rf64:
        case Kind::JunkFirst:
        case Kind::I16: wine_test::Append<int16_t>(data, static_cast<int16_t>(v)); break;
        case Kind::Wav24:
        case Kind::Extensible24: AppendInt24(data, static_cast<int32_t>(v)); break;
        case Kind::Wav32:
        case Kind::I32: wine_test::Append<int32_t>(data, static_cast<int32_t>(v)); break;
        case Kind::Wav32f:
        case Kind::Extensible32f:
        case Kind::F32:
          wine_test::Append<float>(data, static_cast<float>(v));
          narrowed = true;
          break;
        case Kind::Wav64f:
        case Kind::F64: wine_test::Append<double>(data, v); break;
      }
      const long double stored = narrowed ? static_cast<long double>(static_cast<float>(v))
                                          : static_cast<long double>(v);
      (*channels)[static_cast<size_t>(c)].push_back(stored);
    }
  }
  const auto channels16 = static_cast<uint16_t>(s.channels);
  const auto rate = static_cast<uint32_t>(s.rate);
  // The samples are the same for a raw kind and its WAV counterpart; only the wrapping differs.
  // The raw kinds fall to the default and are returned with no header. The trailing 3 is the
  // format code of floating-point samples.
  switch (s.kind) {
    case Kind::Wav8: return wine_test::WaveFile(channels16, rate, 8, data);
    case Kind::Wav16: return wine_test::WaveFile(channels16, rate, 16, data);
    case Kind::Wav24: return wine_test::WaveFile(channels16, rate, 24, data);
    case Kind::Wav32: return wine_test::WaveFile(channels16, rate, 32, data);
    case Kind::Wav32f: return wine_test::WaveFile(channels16, rate, 32, data, {}, {}, 3);
    case Kind::Wav64f: return wine_test::WaveFile(channels16, rate, 64, data, {}, {}, 3);
    case Kind::Extensible24: return ExtensibleWave(channels16, rate, 24, 1, data);
    case Kind::Extensible32f: return ExtensibleWave(channels16, rate, 32, 3, data);
    case Kind::Rf64: return Rf64Wave(channels16, rate, 16, data);
    case Kind::JunkFirst: return JunkFirstWave(channels16, rate, 16, data);
    default: return data;
  }
}

// Fills the file with the tone and noise of SampleValue; the half-scale test calls FileOfValues
// directly with its own sine.
Bytes FileBytes(const Signal& s, std::vector<std::vector<long double>>* channels) {
  return FileOfValues(s, [&](int f, int c) { return SampleValue(s, f, c); }, channels);
}

// A raw file has no header, so its extension is the only thing in it that names the sample type.
// All the header-carrying kinds, RF64 included, are plain .wav.
const char* Extension(Kind kind) {
  switch (kind) {
    case Kind::I16: return ".i16";
    case Kind::I32: return ".i32";
    case Kind::F32: return ".f32";
    case Kind::F64: return ".f64";
    case Kind::I08: return ".i08";
    default: return ".wav";
  }
}

// Types 0 to 4 follow the order none, hamming, hann, bartlett, blackman of the --window option.
// Dividing by size − 1 makes the window symmetric, with its first and last points at the same
// height, so size must be at least 2.
long double Window(int type, int n, int size) {
  const long double x = 2.0L * kPi * n / (size - 1);
  switch (type) {
    case 1: return 0.54L - 0.46L * std::cos(x);
    case 2: return 0.5L - 0.5L * std::cos(x);
    case 3: {
      const long double half = (size - 1) / 2.0L;
      // With an even size the middle falls between two points and the top is never quite 1: for 64
      // points half is 31.5, and points 31 and 32 both give 31 / 31.5 = 0.984.
      return n == 0 || n == size - 1 ? 0.0L : (n <= half ? n / half : (size - 1 - n) / half);
    }
    // The formula gives 0.42 − 0.5 + 0.08 at both ends, which rounding may leave slightly off
    // zero, so the ends are set to zero outright.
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
  // The end is the index where starting points stop, not a count, and it is held to the last
  // frame's index. A block may begin before e and still read frames beyond it.
  const int s = std::max(start, 0), e = std::min(end, last);
  const int hop = static_cast<int>(n * (1.0 - overlap));
  // The divisor is the planned count, which can exceed the blocks actually summed. With 9000
  // frames, n = 256 and hop 128, the plan is ceil(8999 / 128) = 71, but the block at 8832 has only
  // 168 frames left and is the last, so 70 blocks are divided by 71.
  const long double blocks = std::ceil(static_cast<long double>(e - s) / hop);
  std::vector<long double> sum(static_cast<size_t>(n / 2 + 1), 0.0L);
  // One turn of the circle in n steps is enough, since the angle of k · i repeats every n. Taking
  // the remainder in whole numbers keeps large products from losing precision in the sine and
  // cosine.
  std::vector<long double> cosines(static_cast<size_t>(n)), sines(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    cosines[static_cast<size_t>(i)] = std::cos(2.0L * kPi * i / n);
    sines[static_cast<size_t>(i)] = std::sin(2.0L * kPi * i / n);
  }
  for (int p = s; p < e; p += hop) {
    // Starts at zero, so a block that runs past the samples is filled up with silence. The window
    // still spans all n points and is not squeezed onto the ones that are there.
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
      // The magnitudes are averaged, not the complex sums, so blocks that meet the tone at
      // different phases do not cancel each other.
      sum[static_cast<size_t>(k)] += std::sqrt(re * re + im * im) / blocks;
    }
    if (have < n) break;
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Tests

TEST(HostAnalyze, CsvMatchesADirectComputation) {
  // The options go to the host as text, and n, window and overlap give the same settings to
  // DirectScan as numbers. The two sides must be kept in step by hand, including the defaults of
  // no window and 50 % overlap.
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
      {"i32 raw stereo Hann", {Kind::I32, 2, 44100, 2000}, {"--raw", "2,44100", "--size", "128", "--window", "hann"},
       128, 2, 0.5, -1, -1},
      {"f32 raw Bartlett, end past the data", {Kind::F32, 2, 96000, 2000},
       {"--raw", "2,96000", "--size", "128", "--window", "bartlett", "--end", "999999"}, 128, 3, 0.5, -1, 999999},
      {"f64 raw mono", {Kind::F64, 1, 44100, 1500}, {"--raw", "1,44100", "--size", "64"}, 64, 0, 0.5, -1, -1},
      {"i08 raw without --raw: mono 44100", {Kind::I08, 1, 44100, 1000}, {"--size", "64", "--window", "hann"}, 64,
       2, 0.5, -1, -1},
      {"wav 24-bit stereo", {Kind::Wav24, 2, 48000, 3000}, {"--size", "128", "--window", "hann"}, 128, 2, 0.5, -1,
       -1},
      {"wav 32-bit integer mono", {Kind::Wav32, 1, 44100, 2000}, {"--size", "64"}, 64, 0, 0.5, -1, -1},
      {"wav 64-bit float stereo", {Kind::Wav64f, 2, 96000, 2500}, {"--size", "128", "--window", "hamming"}, 128, 1,
       0.5, -1, -1},
      {"extensible 24-bit 3 channels", {Kind::Extensible24, 3, 48000, 2000}, {"--size", "64", "--overlap", "75"}, 64,
       0, 0.75, -1, -1},
      {"extensible float 6 channels", {Kind::Extensible32f, 6, 44100, 1500}, {"--size", "64"}, 64, 0, 0.5, -1, -1},
      {"RF64 16-bit stereo", {Kind::Rf64, 2, 44100, 3000}, {"--size", "256", "--start", "100", "--end", "2800"}, 256,
       0, 0.5, 100, 2800},
      {"JUNK and LIST before fmt", {Kind::JunkFirst, 2, 44100, 2000}, {"--size", "64", "--window", "blackman"}, 64, 4,
       0.5, -1, -1},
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
    const int start = row.start < 0 ? 0 : row.start;
    // The default end is the index of the last frame, so the expected message counts one frame
    // less than the file holds: 8999 for the 9000-frame file. With --end 999999 on 2000 frames the
    // end is cut to 1999.
    const int end = row.end < 0 ? row.signal.frames - 1 : row.end;
    // The frames of the stretch, once, whatever the channel count.
    const std::string scanning = "vekhost: scanning " + std::to_string(std::min(end, row.signal.frames - 1) - start) +
                                 " frames of " + std::to_string(row.signal.channels) +
                                 (row.signal.channels == 1 ? " channel\n" : " channels\n");
    // The text searched for ends in a bare newline, so carriage returns are removed to match
    // whichever line ending the host writes to standard error.
    std::string errLines = outcome.err;
    errLines.erase(std::remove(errLines.begin(), errLines.end(), '\r'), errLines.end());
    EXPECT_NE(errLines.find(scanning), std::string::npos) << "expected \"" << scanning << "\" in\n" << outcome.err;
    EXPECT_NE(outcome.err.find("vekhost: 100 %"), std::string::npos) << outcome.err;

    const Csv csv = ParseCsv(outcome.out);
    EXPECT_EQ(csv.header, ExpectedHeader(row.signal.channels));
    // A block of n real samples has n / 2 + 1 distinct bins, 129 for 256. The check stops the test
    // on a mismatch because the loops below index the reference by the CSV's row number.
    ASSERT_EQ(csv.rows.size(), static_cast<size_t>(row.n / 2 + 1));
    std::vector<std::vector<long double>> expected;
    for (const auto& x : samples) expected.push_back(DirectScan(x, row.n, row.window, row.overlap, start, end));
    for (size_t k = 0; k < csv.rows.size(); ++k) {
      const std::vector<double>& r = csv.rows[k];
      ASSERT_EQ(r.size(), static_cast<size_t>(2 + 2 * row.signal.channels)) << "row " << k;
      EXPECT_EQ(r[0], static_cast<double>(k));
      EXPECT_DOUBLE_EQ(r[1], static_cast<double>(k) * row.signal.rate / row.n) << "row " << k;
      for (int c = 0; c < row.signal.channels; ++c) {
        // The tolerance comes from the channel's largest bin, because rounding errors in a
        // transform scale with the strongest content of the block. A limit relative to a nearly
        // empty bin would be too strict to meet.
        long double peak = 0;
        for (long double v : expected[static_cast<size_t>(c)]) peak = std::max(peak, v);
        const long double want = expected[static_cast<size_t>(c)][k];
        const double magnitude = r[static_cast<size_t>(2 + 2 * c)];
        EXPECT_NEAR(magnitude, static_cast<double>(want), static_cast<double>(peak * 1e-11L))
            << "channel " << c << " bin " << k;
        // The level is computed from the magnitude the CSV gives, not from the reference. In a
        // weak bin a tiny difference in magnitude becomes a large one in dB, and this checks only
        // the conversion.
        EXPECT_NEAR(r[static_cast<size_t>(3 + 2 * c)], static_cast<double>(Level(magnitude, row.n, row.signal.kind)),
                    1e-9)
            << "channel " << c << " bin " << k;
      }
    }
  }
}

// A full-scale 16-bit sine centred on bin 32 of N = 1024, no window: every
// block holds whole periods, so bin 32 carries 32767 · N / 2 and the view's
// level of it is 20·log10(32767 / 65536), about −6.02 dB.
TEST(HostAnalyze, SineOnABinPeaksThereAtItsAmplitude) {
  // One period takes 1024 / 32 = 32 frames, so blocks 512 frames apart all start at the same
  // phase. The bin lies at 32 · 48000 / 1024 = 1500 Hz.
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
  // Holds only if every planned block is full. The end is 48000 − 1024 + 1 = 46977, so blocks
  // start at 0 to 46592, 92 of them, and the planned count ceil(46977 / 512) is also 92. The
  // margin leaves room for rounding the sine to whole numbers.
  EXPECT_NEAR(csv.rows[peak][2], 32767.0 * n / 2, 32767.0 * n / 2 * 1e-4);
  EXPECT_NEAR(csv.rows[peak][3], 20 * std::log10(32767.0 / 65536.0), 1e-3);
  for (size_t k = 0; k < csv.rows.size(); ++k) {
    if (k == peak) continue;
    // The other bins are not zero, because the samples are rounded to 16 bits, but they must lie
    // at least 60 dB below the peak.
    EXPECT_LT(csv.rows[k][2], csv.rows[peak][2] * 1e-3) << "bin " << k;
  }
}

// A sine at half of full scale (-6.02 dBFS) centred on bin 32 of N = 1024,
// no window, whole blocks: in every format its level is the 16-bit one,
// 20·log10(1/4) = -12.04 dB of full scale. 8-bit samples are stored around
// 128 (unsigned, not centred): their bin 0 holds a DC of full scale, 0 dB.
TEST(HostAnalyze, HalfScaleSineReadsTheSameDbInEveryFormat) {
  const int n = 1024, bin = 32, frames = 8192;
  struct Row {
    const char* what;
    Kind kind;
    std::vector<std::string> options;
    double tolerance;  // dB; 8 bits round the sine to 1/64 of its amplitude
  };
  // The 16-bit WAV has to stay first: its row sets levelOf16Bits, and the later rows are compared
  // with it.
  const Row rows[] = {
      {"wav 16-bit", Kind::Wav16, {}, 0.001},
      {"raw .i16", Kind::I16, {"--raw", "1,48000"}, 0.001},
      {"wav 8-bit", Kind::Wav8, {}, 0.02},
      {"raw .i08", Kind::I08, {"--raw", "1,48000"}, 0.02},
      {"wav 24-bit", Kind::Wav24, {}, 0.001},
      {"extensible 24-bit", Kind::Extensible24, {}, 0.001},
      {"wav 32-bit integer", Kind::Wav32, {}, 0.001},
      {"raw .i32", Kind::I32, {"--raw", "1,48000"}, 0.001},
      {"wav 32-bit float", Kind::Wav32f, {}, 0.001},
      {"raw .f32", Kind::F32, {"--raw", "1,48000"}, 0.001},
      {"wav 64-bit float", Kind::Wav64f, {}, 0.001},
      {"raw .f64", Kind::F64, {"--raw", "1,48000"}, 0.001},
  };
  // One half comes from the amplitude, the other from the n / 2 a sine gives in its bin against
  // the n of full scale.
  const double halfScale = 20 * std::log10(0.25);
  double levelOf16Bits = 0.0;
  int serial = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Signal signal{row.kind, 1, 48000, frames};
    const long double amplitude = FullScaleOf(row.kind) / 2;
    // Both 8-bit kinds store silence as 128, so their sine swings between 64 and 192. The other
    // kinds swing around 0.
    const double centre = FullScaleOf(row.kind) == 128.0L ? 128.0 : 0.0;
    auto sine = [&](int f, int) {
      const double v = static_cast<double>(amplitude) * std::sin(2.0 * 3.141592653589793 * bin * f / n);
      // Integer kinds are rounded here because the cast in FileOfValues would cut toward zero and
      // make the sine smaller. std::round treats both signs alike, so the sine keeps its mean at
      // zero, which the exact DC check of the 8-bit files relies on.
      return centre + (IsFloatKind(row.kind) ? v : std::round(v));
    };
    std::vector<std::vector<long double>> samples;
    const std::string path = Temp().File("half_scale" + std::to_string(++serial) + Extension(row.kind));
    ASSERT_TRUE(wine_test::WriteBytes(path, FileOfValues(signal, sine, &samples)));
    // The end is 8192 − 1024 + 1 = 7169. Starting points must be below it, so the block at 7168,
    // which ends exactly with the data, is still counted. An end of 7168 would drop it.
    std::vector<std::string> args = {"analyze", path, "--size", "1024", "--end", std::to_string(frames - n + 1)};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const Outcome outcome = RunHost(args);
    ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
    const Csv csv = ParseCsv(outcome.out);
    ASSERT_EQ(csv.rows.size(), static_cast<size_t>(n / 2 + 1));
    const double level = csv.rows[bin][3];
    EXPECT_NEAR(level, halfScale, row.tolerance);
    if (row.kind == Kind::Wav16) levelOf16Bits = level;
    EXPECT_NEAR(level, levelOf16Bits, row.tolerance) << "the 16-bit level of the same sine";
    // Begins at bin 1 because bin 0 is checked below: in the 8-bit files it is stronger than the
    // sine itself.
    for (size_t k = 1; k < csv.rows.size(); ++k) {
      if (k == static_cast<size_t>(bin)) continue;
      EXPECT_LT(csv.rows[k][3], level - 30.0) << "bin " << k;
    }
    if (centre != 0.0) {
      EXPECT_NEAR(csv.rows[0][3], 0.0, 1e-9) << "the DC of 128";
    } else {
      EXPECT_LT(csv.rows[0][3], -100.0) << "no DC";
    }
  }
}

// Pins the defaults by running the file once with no options and once with all of them spelled
// out, then comparing the two CSVs byte for byte. A changed default fails here even if the
// analysis is right. The end of 19999 is the last index of 20000 frames, and 2049 rows follow from
// 4096 / 2 + 1.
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

// Writes one file for each kind of refusal, then runs a table of command lines against the exit
// code and a piece of the message.
TEST(HostAnalyze, BadOptionsAndFilesExitWithAMessage) {
  std::vector<std::vector<long double>> samples;
  const std::string wav = Temp().File("ok.wav");
  ASSERT_TRUE(wine_test::WriteBytes(wav, FileBytes({Kind::Wav16, 1, 44100, 3000}, &samples)));
  const std::string notWave = Temp().File("text.wav");
  // The extension is accepted but the content is not, while song.mp3 below is turned down for its
  // extension.
  ASSERT_TRUE(wine_test::WriteBytes(notWave, Bytes(100, 'x')));
  const std::string mp3 = Temp().File("song.mp3");
  ASSERT_TRUE(wine_test::WriteBytes(mp3, Bytes(100, 0)));
  const std::string empty = Temp().File("empty.i16");
  ASSERT_TRUE(wine_test::WriteBytes(empty, Bytes()));
  const std::string noFolder = Temp().File("no_such_folder") + "\\out.csv";
  // Samples the plug-in does not decode: the scan must not pass them off
  // as silence. The reasons are the plug-in's.
  const std::string odd = Temp().File("odd12.wav");
  ASSERT_TRUE(wine_test::WriteBytes(odd, wine_test::WaveFile(2, 44100, 12, Bytes(4 * 3000, 0x40))));
  const std::string alaw = Temp().File("alaw.wav");
  ASSERT_TRUE(wine_test::WriteBytes(alaw, wine_test::WaveFile(1, 8000, 8, Bytes(3000, 0xD5), {}, {}, 6)));
  const std::string extAlaw = Temp().File("extensible_alaw.wav");
  // The tag of this file only says extensible, so the expected message can name A-law only if the
  // code inside the GUID is read.
  ASSERT_TRUE(wine_test::WriteBytes(extAlaw, ExtensibleWave(3, 8000, 8, 6, Bytes(3 * 3000, 0xD5))));
  const std::string extUnknown = Temp().File("extensible_unknown.wav");
  // The code says plain integer samples and only the end of the GUID is different, so a reader
  // that looked at the code alone would decode it.
  ASSERT_TRUE(wine_test::WriteBytes(extUnknown, ExtensibleWave(3, 44100, 16, 1, Bytes(6 * 3000, 0x40), false)));
  const std::string ten = Temp().File("ten.wav");
  ASSERT_TRUE(wine_test::WriteBytes(ten, wine_test::WaveFile(10, 44100, 16, Bytes(20 * 3000, 0x40))));
  Bytes noData = wine_test::WaveFile(2, 44100, 16, Bytes());
  // With no samples the file ends in the data chunk's 8-byte head, its name and size, and cutting
  // it leaves the format chunk as the last one.
  noData.resize(noData.size() - 8);
  const std::string headerOnly = Temp().File("no_data.wav");
  ASSERT_TRUE(wine_test::WriteBytes(headerOnly, noData));
  // Several refused files share this name. None of them may create it, which is checked once after
  // the loop.
  const std::string refusedCsv = Temp().File("refused.csv");
  struct Row {
    std::vector<std::string> args;
    DWORD exitCode;
    const char* message;
  };
  // Exit code 2 stands for a command line that cannot be carried out and 1 for trouble with a
  // file; --raw on a .wav counts as the latter. The ok.wav file has 3000 frames, so a start of
  // 2999 is already its last index and leaves nothing to scan, whether or not --end is given.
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
      {{"analyze", wav, "--csv", wav}, 2, "is the file analysed"},
      {{"analyze", Temp().File("missing.wav")}, 1, "missing.wav: cannot be opened: no such file"},
      {{"analyze", notWave}, 1, "text.wav: not a RIFF WAVE file"},
      {{"analyze", mp3}, 1, "song.mp3: not a file VekReader reads (.wav, .i08, .i16, .i32, .f32 or .f64)"},
      {{"analyze", empty, "--raw", "1,8000"}, 1, "empty.i16: an empty file"},
      {{"analyze", wav, "--raw", "1,8000"}, 1, "--raw is for headerless files"},
      {{"analyze", wav, "--csv", noFolder}, 1, "cannot write"},
      {{"analyze", odd, "--csv", refusedCsv}, 1, "odd12.wav: 12-bit integer samples, which VekReader does not decode"},
      {{"analyze", alaw, "--csv", refusedCsv}, 1, "alaw.wav: A-law samples, which VekReader does not decode"},
      {{"analyze", extAlaw}, 1, "extensible_alaw.wav: A-law samples, which VekReader does not decode"},
      {{"analyze", extUnknown, "--window", "hann"}, 1,
       "extensible_unknown.wav: extensible-format samples, which VekReader does not decode"},
      {{"analyze", ten, "--csv", refusedCsv}, 1, "ten.wav: 10 channels, more than 8"},
      {{"analyze", headerOnly}, 1, "no_data.wav: no data chunk"},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const std::string& arg : row.args) joined += arg + " ";
    const Outcome outcome = RunHost(row.args);
    // These are EXPECT checks so that one wrong row does not hide the rows after it.
    EXPECT_EQ(outcome.exitCode, row.exitCode) << joined << "\n" << outcome.err;
    // The message may appear anywhere in the error text, so a row can give just the part that
    // matters and leave out paths.
    EXPECT_NE(outcome.err.find(row.message), std::string::npos)
        << joined << ": got \"" << outcome.err << "\", expected \"" << row.message << "\"";
    EXPECT_TRUE(outcome.out.empty()) << joined << ": no CSV after a failure";
  }
  // The call returns this value when the file does not exist, so even an empty CSV left behind
  // would fail.
  EXPECT_EQ(GetFileAttributesA(refusedCsv.c_str()), INVALID_FILE_ATTRIBUTES) << "a CSV of a refused file";
  // 44 bytes of header and 3000 samples of 2 bytes make 6044. Opening the file for output would
  // have emptied it, so the clash must be noticed before anything is opened for writing.
  EXPECT_EQ(wine_test::ReadBytes(wav).size(), 44u + 2 * 3000) << "--csv over the analysed file wrote it";
}

// Help that was asked for is a success, so it must come on standard output with exit code 0. The
// last phrase searched for is the header that ExpectedHeader gives for one channel, so a renamed
// column has to be changed in the help as well.
TEST(HostAnalyze, HelpDescribesTheCommand) {
  const Outcome outcome = RunHost({"--help"});
  EXPECT_EQ(outcome.exitCode, 0u);
  for (const char* word : {"vekhost analyze FILE", "--raw CH,RATE", "--window none|hamming|hann|bartlett|blackman",
                           "--overlap 25|50|75", "--csv OUT", "bin,frequency_hz,ch0_magnitude,ch0_db"})
    EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

}  // namespace
