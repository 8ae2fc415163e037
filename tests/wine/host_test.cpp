// vekhost.exe run as a separate process on the real VekReader.dll: its
// command line, exit status and messages, the files it writes (WAVE and raw
// renders, presets, PNG screenshots, tones), its host log and debug log,
// and its window driven by posted messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host/debug_capture.h"
#include "host/dialog_answerer.h"
#include "host/host_session.h"
#include "host/open_check.h"
#include "source/refusal.h"
#include "wine/host_process.h"
#include "wine/wine_support.h"

namespace {

using wine_test::HostExe;
using wine_test::HostProcess;
using wine_test::ReadBytes;
using wine_test::ReadText;
using wine_test::Temp;
using wine_test::WriteBytes;
using Outcome = wine_test::HostOutcome;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Index of the first line at or after `from` that starts with prefix, or -1.
int FindLine(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
  return -1;
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
uint32_t U32Big(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) << 24 | bytes[offset + 1] << 16 |
         bytes[offset + 2] << 8 | bytes[offset + 3];
}

Outcome RunHost(const std::vector<std::string>& args) {
  HostProcess process(args);
  EXPECT_TRUE(process.started()) << "cannot start " << HostExe();
  Outcome outcome = process.Wait();
  EXPECT_TRUE(outcome.finished) << "vekhost did not end (waiting for a person?)\n" << outcome.err;
  return outcome;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += arg + " ";
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Names in any script: UTF-8 in the tests, wide for the file system.
bool ExistsUtf8(const std::string& path) {
  return GetFileAttributesW(wine_test::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteUtf8Named(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(wine_test::WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return CloseHandle(file) && ok;
}

void DeleteUtf8Named(const std::string& path) { DeleteFileW(wine_test::WideFromUtf8(path).c_str()); }

// The name in the system's 8-bit code page, as the plug-in gets it; empty
// when the code page cannot hold it.
std::string InCodePage(const std::string& utf8) {
  const std::wstring wide = wine_test::WideFromUtf8(utf8);
  char text[1024] = "";
  BOOL stoodIn = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, text, sizeof text,
                                         nullptr, GetACP() == CP_UTF8 ? nullptr : &stoodIn);
  return length > 0 && !stoodIn ? std::string(text) : std::string();
}

// The Unix name Wine gives a Windows path (UTF-8), or empty outside Wine.
std::string UnixPath(const std::string& utf8) {
  using UnixNameFn = char*(__cdecl*)(const wchar_t*);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const auto unixName = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (!unixName) return std::string();
  char* name = unixName(wine_test::WideFromUtf8(utf8).c_str());
  if (!name) return std::string();
  const std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

std::string Uppercased(std::string text) {
  CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// Command line

TEST(HostCommandLine, InfoReportsNameKindInfoWordsAndPins) {
  const Outcome outcome = RunHost({"info", "--pins", "3"});
  EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
  for (const char* line : {"name: VekReader\n", "kind: 95\n", "info word 0: 0\n",
                           "info word 4: 0\n", "info word 16: 1\n", "effect name: VekReader\n",
                           "input pins: 0\n", "output pins: 3\n", "output 0: Out[0]\n",
                           "output 2: Out[2]\n"})
    EXPECT_TRUE(Contains(outcome.out, line)) << "missing \"" << line << "\" in\n" << outcome.out;
  EXPECT_FALSE(Contains(outcome.out, "output 3:")) << outcome.out;
}

TEST(HostCommandLine, HelpNamesEveryCommandAndOption) {
  const Outcome outcome = RunHost({"--help"});
  EXPECT_EQ(outcome.exitCode, 0u);
  for (const char* word :
       {"vekhost info", "vekhost run", "vekhost tone", "--plugin", "--rate", "--block", "--type",
        "--pins", "--open", "--load-preset", "--save-preset", "--render", "--out", "--realtime",
        "--debug-log", "--host-log", "--screenshot", "--gui", "--seconds", "--channels", "--bits",
        "8|16|24|32|32f|64f", "the plug-in did not open PATH", "nothing restored", "code page"})
    EXPECT_TRUE(Contains(outcome.out, word)) << word;
}

// Everything the host cannot do ends with a message and a non-zero status;
// nothing of it waits for a person.
TEST(HostCommandLine, FailuresExitWithAMessage) {
  const std::string missingDll = Temp().File("missing.dll");
  const std::string notADll = Temp().File("not_a_library.dll");
  ASSERT_TRUE(WriteBytes(notADll, "just text", 9));
  const std::string noFolder = Temp().File("no_such_folder") + "\\";
  struct Row {
    std::vector<std::string> args;
    DWORD exitCode;
    const char* message;
  };
  const Row rows[] = {
      // arguments                                                 exit message
      {{"run", "--bogus"}, 2, "unknown option --bogus"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{}, 2, "usage:"},
      {{"run", "--type", "f16"}, 2, "bad value for --type"},
      {{"run", "--block", "0"}, 2, "bad value for --block"},
      {{"run", "--rate", "fast"}, 2, "bad value for --rate"},
      {{"run", "--render"}, 2, "--render needs a value"},
      {{"run", "--render", "100", "--out"}, 2, "--out needs a value"},
      {{"run", "--out", "x.wav"}, 2, "--out belongs right after --render"},
      {{"run", "--render", "10", "--plugin", missingDll}, 2, "--plugin must come before"},
      {{"tone"}, 2, "tone needs an output path"},
      {{"tone", "x.wav", "--bits", "12"}, 2, "bad value for --bits"},
      {{"tone", "x.wav", "--bits", "64"}, 2, "bad value for --bits"},
      {{"tone", Temp().File("huge.wav"), "--seconds", "3600", "--rate", "384000", "--channels", "8",
        "--bits", "32f"},
       2, "too long for one file"},
      // 2^61 frames of 8 bytes: a 64-bit product of exactly 2^64 wraps to 0.
      {{"run", "--render", "2305843009213693952", "--out", Temp().File("huge_render.wav")}, 2,
       "is too long for one file"},
      {{"run", "--plugin", missingDll}, 1, "cannot load plug-in"},
      {{"info", "--plugin", missingDll}, 1, "cannot load plug-in"},
      {{"run", "--plugin", notADll}, 1, "cannot load plug-in"},
      {{"run", "--plugin", "kernel32.dll"}, 1, "has no export GetInfoEffect"},
      {{"info", "--plugin", "kernel32.dll"}, 1, "has no export GetInfoEffect"},
      {{"run", "--render", "100", "--out", noFolder + "x.wav"}, 1, "cannot write"},
      {{"run", "--type", "i8", "--render", "100", "--out", noFolder + "x.raw"}, 1, "cannot write"},
      {{"run", "--save-preset", noFolder + "p.vpreset"}, 1, "cannot write preset"},
      {{"run", "--load-preset", Temp().File("missing.vpreset")}, 1, "cannot read preset"},
      {{"run", "--host-log", noFolder + "h.log"}, 1, "cannot write host log"},
      {{"run", "--debug-log", noFolder + "d.log"}, 1, "cannot write debug log"},
      {{"run", "--screenshot", noFolder + "s.png"}, 1, "cannot write"},
      {{"tone", noFolder + "t.wav"}, 1, "cannot write"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = RunHost(row.args);
    EXPECT_EQ(outcome.exitCode, row.exitCode) << Joined(row.args) << "\n" << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, row.message))
        << Joined(row.args) << ": expected \"" << row.message << "\", got\n" << outcome.err;
  }
}

// Renders

struct WaveFile {
  uint16_t formatTag = 0, channels = 0, bitsPerSample = 0;
  uint32_t sampleRate = 0;
  std::vector<uint8_t> data;
  std::string problem;  // empty when the file is well-formed
};

WaveFile ParseWave(const std::vector<uint8_t>& bytes) {
  WaveFile wave;
  if (bytes.size() < 12 || std::memcmp(&bytes[0], "RIFF", 4) || std::memcmp(&bytes[8], "WAVE", 4)) {
    wave.problem = "no RIFF WAVE header";
    return wave;
  }
  if (U32(bytes, 4) != bytes.size() - 8) wave.problem = "RIFF size is not the file size - 8";
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = U32(bytes, at + 4);
    if (at + 8 + size > bytes.size()) {
      wave.problem = "chunk runs past the end";
      break;
    }
    if (!std::memcmp(&bytes[at], "fmt ", 4) && size >= 16) {
      wave.formatTag = U16(bytes, at + 8);
      wave.channels = U16(bytes, at + 10);
      wave.sampleRate = U32(bytes, at + 12);
      const uint32_t byteRate = U32(bytes, at + 16);
      const uint16_t blockAlign = U16(bytes, at + 20);
      wave.bitsPerSample = U16(bytes, at + 22);
      if (blockAlign != wave.channels * wave.bitsPerSample / 8) wave.problem = "bad block align";
      if (byteRate != wave.sampleRate * blockAlign) wave.problem = "bad byte rate";
      haveFormat = true;
    } else if (!std::memcmp(&bytes[at], "data", 4)) {
      wave.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + size);
      haveData = true;
    }
    at += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData) wave.problem = "fmt or data chunk missing";
  return wave;
}

// With nothing open the plug-in leaves the buffers as the host gave them:
// the file holds the fill byte, pins × frames samples of the chosen type.
TEST(HostRender, FileOfEveryTypeHasTheRightSizeAndContent) {
  struct Row {
    const char* type;
    int pins, frames, block, rate, fill;
    int formatTag;  // 0: raw bytes
    int width;
    bool realtime;
  };
  static const Row kRows[] = {
      // type  pins frames block rate  fill formatTag width realtime
      {"f32", 2, 1000, 256, 44100, 0x00, 3, 4, false},
      {"f64", 1, 777, 100, 48000, 0x5A, 3, 8, false},
      {"i32", 3, 512, 512, 22050, 0x11, 1, 4, false},
      {"i16", 2, 1001, 256, 8000, 0x7F, 1, 2, true},
      {"i8", 2, 1000, 300, 44100, 0xA5, 0, 1, false},
      {"f32", 1, 0, 256, 44100, 0x00, 3, 4, false},
  };
  for (const Row& row : kRows) {
    const std::string out = Temp().File(std::string("render_") + row.type + "_" +
                                        std::to_string(row.frames) + (row.formatTag ? ".wav" : ".raw"));
    std::vector<std::string> args = {"run", "--type", row.type, "--pins", std::to_string(row.pins),
                                     "--block", std::to_string(row.block), "--rate",
                                     std::to_string(row.rate), "--fill", std::to_string(row.fill)};
    if (row.realtime) args.push_back("--realtime");
    for (const std::string& arg : {std::string("--render"), std::to_string(row.frames),
                                   std::string("--out"), out})
      args.push_back(arg);
    const Outcome outcome = RunHost(args);
    ASSERT_EQ(outcome.exitCode, 0u) << row.type << "\n" << outcome.err;
    const std::vector<uint8_t> bytes = ReadBytes(out);
    const size_t dataBytes = static_cast<size_t>(row.pins) * row.frames * row.width;
    std::vector<uint8_t> data = bytes;
    if (row.formatTag) {
      const WaveFile wave = ParseWave(bytes);
      ASSERT_EQ(wave.problem, "") << row.type;
      EXPECT_EQ(wave.formatTag, row.formatTag) << row.type;
      EXPECT_EQ(wave.channels, row.pins) << row.type;
      EXPECT_EQ(wave.sampleRate, static_cast<uint32_t>(row.rate)) << row.type;
      EXPECT_EQ(wave.bitsPerSample, row.width * 8) << row.type;
      data = wave.data;
    }
    ASSERT_EQ(data.size(), dataBytes) << row.type << " " << row.frames << " frames";
    size_t unlike = 0;
    for (uint8_t byte : data) unlike += byte != row.fill;
    EXPECT_EQ(unlike, 0u) << row.type << ": bytes other than the fill byte";
  }
}

// The cycles of a render, in the host log: Start asks for the block record
// and announces itself before the first Process; the last cycle is short.
TEST(HostRender, HostLogShowsTheStartSequenceAndTheCycles) {
  const std::string log = Temp().File("render_host.log");
  const Outcome outcome = RunHost({"run", "--host-log", log, "--block", "256", "--pins", "2",
                                   "--render", "1000"});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<std::string> lines = Lines(ReadText(log));
  const int start = FindLine(lines, "call Start");
  ASSERT_GE(start, 0) << ReadText(log);
  const int block = FindLine(lines, "opcode=9 ", start);
  const int starting = FindLine(lines, "opcode=142 ", start);
  const int firstCycle = FindLine(lines, "process ", start);
  const int stop = FindLine(lines, "call Stop", start);
  ASSERT_GE(block, 0) << "no opcode 9 after Start";
  ASSERT_GE(starting, 0) << "no opcode 142 after Start";
  EXPECT_LT(block, starting);
  EXPECT_LT(starting, firstCycle);
  EXPECT_LT(firstCycle, stop);
  EXPECT_TRUE(Contains(lines[block], "a=0 ")) << lines[block];
  EXPECT_TRUE(Contains(lines[block], "thread=ui")) << lines[block];
  std::vector<std::string> cycles;
  for (int i = firstCycle; i >= 0 && i < stop; i = FindLine(lines, "process ", i + 1))
    if (i < stop) cycles.push_back(lines[i]);
  EXPECT_EQ(cycles, (std::vector<std::string>{
                        "process frames=256 pins=2", "process frames=256 pins=2",
                        "process frames=256 pins=2", "process frames=232 pins=2"}));
}

// An opened recording plays into the pins as numbers, not rescaled: a
// 16-bit tone comes back sample for sample in every buffer type.
TEST(HostRender, OpenedRecordingPlaysItsSamples) {
  const std::string tone = Temp().File("played_tone.wav");
  ASSERT_EQ(RunHost({"tone", tone, "--seconds", "0.1", "--channels", "2", "--bits", "16"}).exitCode,
            0u);
  const WaveFile source = ParseWave(ReadBytes(tone));
  ASSERT_EQ(source.problem, "");
  const int frames = 1000;  // four cycles of 256, the last one short
  ASSERT_GE(source.data.size(), static_cast<size_t>(frames) * 4);
  struct Row {
    const char* type;
    int width;
  };
  static const Row kRows[] = {{"f32", 4}, {"f64", 8}, {"i32", 4}, {"i16", 2}};
  for (const Row& row : kRows) {
    const std::string out = Temp().File(std::string("played_") + row.type + ".wav");
    const Outcome outcome = RunHost({"run", "--type", row.type, "--block", "256", "--open", tone,
                                     "--render", std::to_string(frames), "--out", out});
    ASSERT_EQ(outcome.exitCode, 0u) << row.type << "\n" << outcome.err;
    const WaveFile played = ParseWave(ReadBytes(out));
    ASSERT_EQ(played.problem, "") << row.type;
    ASSERT_EQ(played.channels, 2) << row.type;
    ASSERT_EQ(played.data.size(), static_cast<size_t>(frames) * 2 * row.width) << row.type;
    int wrong = 0;
    for (int i = 0; i < frames * 2 && wrong < 5; ++i) {
      const int16_t expected = static_cast<int16_t>(U16(source.data, i * 2));
      const uint8_t* sample = &played.data[static_cast<size_t>(i) * row.width];
      double got;
      if (row.width == 2) {
        got = static_cast<int16_t>(sample[0] | sample[1] << 8);
      } else if (std::string(row.type) == "i32") {
        int32_t v;
        std::memcpy(&v, sample, 4);
        got = v;
      } else if (row.width == 4) {
        float v;
        std::memcpy(&v, sample, 4);
        got = v;
      } else {
        std::memcpy(&got, sample, 8);
      }
      if (got != expected) {
        ++wrong;
        ADD_FAILURE() << row.type << " sample " << i << " (frame " << i / 2 << ", channel "
                      << i % 2 << "): got " << got << ", expected " << expected;
      }
    }
  }
}

// Without --pins the host gives the plug-in as many pins as the opened
// file shows channels, and every channel plays; a --pins given on purpose
// is kept, noted, and the plug-in then leaves the buffers alone.
TEST(HostRender, PinsFollowTheOpenedFile) {
  struct Row {
    int channels;
    int pins;  // --pins, or -1 for none
    int expectedPins;
    bool note;
  };
  static const Row kRows[] = {
      // channels pins expected note
      {1, -1, 1, false},
      {2, -1, 2, false},
      {6, -1, 6, false},
      {8, -1, 8, false},
      {6, 2, 2, true},
      {1, 1, 1, false},
  };
  const int frames = 1000;
  const uint8_t fill = 0x5A;
  for (const Row& row : kRows) {
    const std::string name = std::to_string(row.channels) + "ch_pins" + std::to_string(row.pins);
    SCOPED_TRACE(name);
    const std::string tone = Temp().File("pins_" + name + ".wav");
    const std::string channels = std::to_string(row.channels);
    ASSERT_EQ(RunHost({"tone", tone, "--seconds", "0.1", "--channels", channels}).exitCode, 0u);
    const WaveFile source = ParseWave(ReadBytes(tone));
    ASSERT_EQ(source.problem, "");
    const std::string out = Temp().File("pins_" + name + "_render.wav");
    std::vector<std::string> args = {"run", "--type", "i16", "--block", "256", "--fill", std::to_string(fill)};
    if (row.pins >= 0) args.insert(args.end(), {"--pins", std::to_string(row.pins)});
    args.insert(args.end(), {"--open", tone, "--render", std::to_string(frames), "--out", out});
    const Outcome outcome = RunHost(args);
    ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
    const std::string pinsNow = "(output pins now " + std::to_string(row.expectedPins) + ")";
    EXPECT_TRUE(Contains(outcome.out, pinsNow)) << outcome.out;
    EXPECT_EQ(Contains(outcome.err, "but the plug-in shows " + channels + " channel"), row.note)
        << outcome.err;
    const WaveFile played = ParseWave(ReadBytes(out));
    ASSERT_EQ(played.problem, "");
    ASSERT_EQ(played.channels, row.expectedPins);
    const size_t bytes = static_cast<size_t>(frames) * row.expectedPins * 2;
    ASSERT_EQ(played.data.size(), bytes);
    if (row.expectedPins == row.channels) {
      // Interleaved pins in channel order: the file's own bytes.
      EXPECT_TRUE(std::equal(played.data.begin(), played.data.end(), source.data.begin()))
          << "the render is not the recording";
    } else {
      EXPECT_EQ(std::count(played.data.begin(), played.data.end(), fill), static_cast<long>(bytes))
          << "the plug-in wrote into pins that do not match its channels";
    }
  }
}

// Without --rate the host answers the opened file's sample rate (a raw
// file plays at 44100 Hz); a --rate given on purpose, before or after the
// open, is kept and a mismatch is noted. The render's header tells the
// rate the host ran at.
TEST(HostRender, RateFollowsTheOpenedFile) {
  const std::string wav48 = Temp().File("rate48000.wav"), wav22 = Temp().File("rate22050.wav");
  ASSERT_EQ(RunHost({"tone", wav48, "--seconds", "0.1", "--rate", "48000"}).exitCode, 0u);
  ASSERT_EQ(RunHost({"tone", wav22, "--seconds", "0.1", "--rate", "22050"}).exitCode, 0u);
  const std::string raw = Temp().File("rate.i16");
  const std::vector<uint8_t> samples(2000, 0x10);
  ASSERT_TRUE(WriteBytes(raw, samples.data(), samples.size()));
  struct Row {
    const char* what;
    std::vector<std::string> before, after;  // options around --open FILE
    std::string file;
    uint32_t expectedRate;
    const char* note;  // nullptr: no note
  };
  const Row rows[] = {
      // what                 before              after               file   rate   note
      {"48 kHz file", {}, {}, wav48, 48000, nullptr},
      {"22.05 kHz file", {}, {}, wav22, 22050, nullptr},
      {"--rate differs", {"--rate", "44100"}, {}, wav48, 44100, "--rate 44100 is not the 48000 Hz of "},
      {"--rate agrees", {"--rate", "48000"}, {}, wav48, 48000, nullptr},
      {"--rate after the open", {}, {"--rate", "96000"}, wav22, 96000, "--rate 96000 is not the 22050 Hz of "},
      {"raw file", {}, {}, raw, 44100, nullptr},
      {"raw file, --rate", {"--rate", "8000"}, {}, raw, 8000, nullptr},
  };
  int serial = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string out = Temp().File("rate_render" + std::to_string(++serial) + ".wav");
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), row.before.begin(), row.before.end());
    args.insert(args.end(), {"--open", row.file});
    args.insert(args.end(), row.after.begin(), row.after.end());
    args.insert(args.end(), {"--render", "100", "--out", out});
    const Outcome outcome = RunHost(args);
    ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
    const WaveFile played = ParseWave(ReadBytes(out));
    ASSERT_EQ(played.problem, "");
    EXPECT_EQ(played.sampleRate, row.expectedRate);
    if (row.note)
      EXPECT_TRUE(Contains(outcome.err, std::string("vekhost: note: ") + row.note + row.file)) << outcome.err;
    else
      EXPECT_FALSE(Contains(outcome.err, "note:")) << outcome.err;
  }
}

// Presets

TEST(HostPreset, SaveWithNothingOpenWritesTheThreeListValues) {
  const std::string preset = Temp().File("empty.vpreset");
  const Outcome outcome = RunHost({"run", "--save-preset", preset});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<uint8_t> bytes = ReadBytes(preset);
  ASSERT_EQ(bytes.size(), 12u);
  const uint32_t window = U32(bytes, 0), fft = U32(bytes, 4), overlap = U32(bytes, 8);
  EXPECT_LE(window, 4u);
  EXPECT_TRUE(fft >= 64 && fft <= 32768 && (fft & (fft - 1)) == 0) << fft;
  EXPECT_TRUE(overlap == 25 || overlap == 50 || overlap == 75) << overlap;
}

// A preset record as the plug-in saves it: the lower-case path padded to
// 262 bytes, the channel mask, the channel count and the marker.
std::vector<uint8_t> PresetRecord(std::string path, uint32_t mask, uint32_t channels, bool last) {
  CharLowerBuffA(&path[0], static_cast<DWORD>(path.size()));
  std::vector<uint8_t> record(262, 0);
  std::memcpy(record.data(), path.data(), path.size());
  const uint32_t words[3] = {mask, channels, last ? 0xABCDEFu : 0u};
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(words);
  record.insert(record.end(), raw, raw + sizeof words);
  return record;
}

std::vector<uint8_t> PresetOf(const int32_t (&values)[3], const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> preset(reinterpret_cast<const uint8_t*>(values),
                              reinterpret_cast<const uint8_t*>(values) + sizeof values);
  for (const std::vector<uint8_t>& record : records) preset.insert(preset.end(), record.begin(), record.end());
  return preset;
}

// Restoring a preset and saving again gives the same bytes (the list
// values too, none of them the lists' first), with any number of output
// pins; the restore reads nothing but the preset.
TEST(HostPreset, LoadThenSaveGivesTheSameBytes) {
  const std::string tone = Temp().File("restored_tone.wav");
  ASSERT_EQ(RunHost({"tone", tone, "--seconds", "0.2"}).exitCode, 0u);
  const int32_t values[3] = {3, 2048, 25};
  const std::vector<uint8_t> preset = PresetOf(values, {PresetRecord(tone, 3, 2, true)});
  const std::string in = Temp().File("in.vpreset");
  ASSERT_TRUE(WriteBytes(in, preset.data(), preset.size()));
  for (const char* pins : {"0", "2"}) {
    const std::string out = Temp().File(std::string("out") + pins + ".vpreset");
    const Outcome outcome =
        RunHost({"run", "--pins", pins, "--load-preset", in, "--save-preset", out});
    ASSERT_EQ(outcome.exitCode, 0u) << pins << " pins\n" << outcome.err;
    EXPECT_TRUE(Contains(outcome.out, "(output pins now 2)")) << outcome.out;
    EXPECT_EQ(ReadBytes(out), preset) << pins << " pins";
  }
}

// A preset after which the plug-in holds none of the files it names ends
// the run with exit status 1, and no later step runs: a preset of list
// values only, an empty or garbage file, a file gone, and a file that was
// open before the preset and stays open.
TEST(HostPreset, PresetThatRestoresNothingEndsTheRun) {
  const std::string tone = Temp().File("before_preset.wav");
  ASSERT_EQ(RunHost({"tone", tone, "--seconds", "0.2"}).exitCode, 0u);
  const int32_t values[3] = {1, 1024, 50};
  const std::string gone = Temp().File("gone_since.wav");
  std::string goneLowered = gone;
  CharLowerBuffA(&goneLowered[0], static_cast<DWORD>(goneLowered.size()));
  const std::string goneReason =
      "none of the files it names opened (" + goneLowered + ": cannot be opened: no such file)";
  const std::string text = "no preset, only some words that happen to be in a file";
  struct Row {
    const char* what;
    std::vector<uint8_t> preset;
    bool openFirst;      // --open the tone before the preset
    std::string reason;  // after "nothing restored from PATH: "
  };
  const Row rows[] = {
      // what                  preset                                              open  reason
      {"list values only", PresetOf(values, {}), false, "it names no file"},
      {"list values, a file open", PresetOf(values, {}), true, "it names no file"},
      {"an empty file", {}, false, "it names no file"},
      {"words", std::vector<uint8_t>(text.begin(), text.end()), false, "it names no file"},
      {"a file gone", PresetOf(values, {PresetRecord(gone, 1, 1, true)}), false, goneReason},
      {"a file gone, another open", PresetOf(values, {PresetRecord(gone, 1, 1, true)}), true, goneReason},
  };
  int serial = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string preset = Temp().File("nothing" + std::to_string(++serial) + ".vpreset");
    ASSERT_TRUE(WriteBytes(preset, row.preset.data(), row.preset.size()));
    const std::string saved = preset + ".saved";
    std::vector<std::string> args = {"run"};
    if (row.openFirst) args.insert(args.end(), {"--open", tone});
    args.insert(args.end(), {"--load-preset", preset, "--save-preset", saved});
    const Outcome outcome = RunHost(args);
    EXPECT_EQ(outcome.exitCode, 1u) << outcome.err;
    const std::string message = "vekhost: nothing restored from " + preset + ": " + row.reason;
    EXPECT_TRUE(Contains(outcome.err, message)) << "expected \"" << message << "\", got\n" << outcome.err;
    EXPECT_FALSE(Contains(outcome.out, "preset loaded")) << outcome.out;
    EXPECT_FALSE(Exists(saved)) << "a step after the preset ran";
  }
}

// A preset with an open file restores that file: saved again in a new run
// it gives the same bytes, with the lower-case path in its record.
TEST(HostPreset, PresetWithAFileRoundTrips) {
  const std::string tone = Temp().File("Preset_Tone.wav");
  ASSERT_EQ(RunHost({"tone", tone, "--seconds", "0.2"}).exitCode, 0u);
  const std::string first = Temp().File("with_file.vpreset");
  const std::string second = Temp().File("with_file_again.vpreset");
  Outcome outcome = RunHost({"run", "--open", tone, "--save-preset", first});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<uint8_t> saved = ReadBytes(first);
  ASSERT_EQ(saved.size(), 12u + 274u);
  std::string lowered = tone;
  CharLowerBuffA(&lowered[0], static_cast<DWORD>(lowered.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[12])), lowered);
  outcome = RunHost({"run", "--load-preset", first, "--save-preset", second});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  EXPECT_EQ(ReadBytes(second), saved);
}

// Logs

TEST(HostLogs, DebugLogCapturesDebuggerOutput) {
  const std::string debugLog = Temp().File("debug.log");
  const Outcome outcome = RunHost({"run", "--debug-log", debugLog, "--render", "512"});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<std::string> lines = Lines(ReadText(debugLog));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "vekhost: capturing debugger output");
}

TEST(HostLogs, HostLogHasOneLinePerRequest) {
  const std::string log = Temp().File("requests.log");
  const Outcome outcome = RunHost({"run", "--host-log", log, "--save-preset",
                                   Temp().File("requests.vpreset")});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<std::string> lines = Lines(ReadText(log));
  int writes = 0;
  for (const std::string& line : lines) {
    if (line.compare(0, 7, "opcode=") != 0) continue;
    EXPECT_TRUE(Contains(line, " a=") && Contains(line, " b=0x") && Contains(line, " answer="))
        << line;
    writes += line.compare(0, 10, "opcode=13 ") == 0;
  }
  EXPECT_EQ(writes, 3) << ReadText(log);
  EXPECT_GE(FindLine(lines, "call SaveState"), 0);
  EXPECT_EQ(lines.back(), "call Destroy");
}

// Opening a file the plug-in cannot take ends the run by itself with the
// reason, and every message box the plug-in shows is answered and reported
// in both places.
TEST(HostDialogs, RunWithARefusedFileEndsByItself) {
  const std::string log = Temp().File("refused.log");
  const Outcome outcome =
      RunHost({"run", "--host-log", log, "--open", Temp().File("no_such_recording.wav")});
  EXPECT_EQ(outcome.exitCode, 1u) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "the plug-in did not open")) << outcome.err;
  const std::string hostLog = ReadText(log);
  EXPECT_TRUE(Contains(hostLog, "call OpenFileByName path=")) << hostLog;
  const bool boxReported = Contains(outcome.err, "message box");
  EXPECT_EQ(boxReported, Contains(hostLog, "messagebox caption=")) << outcome.err << hostLog;
}

// Screenshots

// Inflates a zlib stream made of stored blocks only; false for anything else.
// The zlib stream of the image data, inflated (checks the Adler-32 too).
bool Inflate(const std::vector<uint8_t>& z, std::vector<uint8_t>& out, size_t expected) {
  out.resize(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK) return false;
  out.resize(size);
  return true;
}

uint32_t Crc(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

TEST(HostScreenshot, PngOfTheEditorWindow) {
  const std::string png = Temp().File("editor.png");
  const Outcome outcome = RunHost({"run", "--screenshot", png});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<uint8_t> bytes = ReadBytes(png);
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GT(bytes.size(), 8u);
  ASSERT_EQ(std::memcmp(bytes.data(), kSignature, 8), 0);
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> zlib;
  bool ended = false;
  for (size_t at = 8; at + 12 <= bytes.size() && !ended;) {
    const uint32_t length = U32Big(bytes, at);
    ASSERT_LE(at + 12 + length, bytes.size());
    const std::string type(bytes.begin() + at + 4, bytes.begin() + at + 8);
    EXPECT_EQ(U32Big(bytes, at + 8 + length), Crc(&bytes[at + 4], length + 4)) << type << " CRC";
    if (type == "IHDR") {
      width = U32Big(bytes, at + 8);
      height = U32Big(bytes, at + 12);
      EXPECT_EQ(bytes[at + 16], 8) << "bit depth";
      EXPECT_EQ(bytes[at + 17], 2) << "RGB";
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
    }
    ended = type == "IEND";
    at += 12 + length;
  }
  EXPECT_TRUE(ended);
  ASSERT_GT(width, 0u);
  ASSERT_GT(height, 0u);
  EXPECT_TRUE(Contains(outcome.out, "screenshot: " + std::to_string(width) + "x" +
                                        std::to_string(height)))
      << outcome.out;
  std::vector<uint8_t> raw;
  ASSERT_TRUE(Inflate(zlib, raw, static_cast<size_t>(height) * (1 + 3 * width)));
  ASSERT_EQ(raw.size(), static_cast<size_t>(height) * (1 + 3 * width));
  // The dialog's face and its controls: more than one colour.
  std::vector<uint32_t> colours;
  for (uint32_t y = 0; y < height && colours.size() < 3; ++y) {
    const uint8_t* row = &raw[y * (1 + 3 * width)];
    EXPECT_EQ(row[0], 0) << "filter of row " << y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t colour = row[1 + 3 * x] << 16 | row[2 + 3 * x] << 8 | row[3 + 3 * x];
      bool known = false;
      for (uint32_t c : colours) known |= c == colour;
      if (!known) colours.push_back(colour);
    }
  }
  EXPECT_GE(colours.size(), 2u) << "a blank picture";
}

// Tones

TEST(HostTone, RecordingOfEveryWidth) {
  struct Row {
    const char* bits;
    int channels, rate;
    double seconds;
    int formatTag, width;
  };
  static const Row kRows[] = {
      // bits channels rate  seconds tag width
      {"8", 3, 8000, 0.5, 1, 1},
      {"16", 2, 44100, 0.25, 1, 2},
      {"24", 2, 48000, 0.25, 1, 3},
      {"24", 1, 8001, 1.0, 1, 3},  // an odd data size needs a pad byte
      {"32", 6, 22050, 0.2, 1, 4},
      {"32f", 1, 22050, 1.0, 3, 4},
      {"64f", 8, 96000, 0.1, 3, 8},
      {"8", 1, 8001, 1.0, 1, 1},  // an odd data size needs a pad byte
  };
  for (const Row& row : kRows) {
    const std::string out = Temp().File(std::string("tone") + row.bits + "_" +
                                        std::to_string(row.rate) + ".wav");
    const Outcome outcome =
        RunHost({"tone", out, "--seconds", std::to_string(row.seconds), "--rate",
                 std::to_string(row.rate), "--channels", std::to_string(row.channels), "--bits",
                 row.bits});
    ASSERT_EQ(outcome.exitCode, 0u) << row.bits << "\n" << outcome.err;
    const WaveFile wave = ParseWave(ReadBytes(out));
    ASSERT_EQ(wave.problem, "") << row.bits;
    EXPECT_EQ(wave.formatTag, row.formatTag) << row.bits;
    EXPECT_EQ(wave.channels, row.channels) << row.bits;
    EXPECT_EQ(wave.sampleRate, static_cast<uint32_t>(row.rate)) << row.bits;
    EXPECT_EQ(wave.bitsPerSample, row.width * 8) << row.bits;
    const size_t frames = static_cast<size_t>(row.seconds * row.rate);
    ASSERT_EQ(wave.data.size(), frames * row.channels * row.width) << row.bits;
    // Not silence: the first channel swings both ways.
    double low = 0, high = 0;
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t* sample = &wave.data[i * row.channels * row.width];
      double v;
      if (row.formatTag == 3 && row.width == 8) {
        std::memcpy(&v, sample, 8);
      } else if (row.formatTag == 3) {
        float f;
        std::memcpy(&f, sample, 4);
        v = f;
      } else if (row.width == 1) {
        v = (sample[0] - 128) / 127.0;
      } else {
        // Little-endian signed integers of 2, 3 or 4 bytes, at full scale.
        uint32_t bits = 0;
        for (int b = 0; b < row.width; ++b) bits |= static_cast<uint32_t>(sample[b]) << (8 * b);
        const int shift = 32 - 8 * row.width;
        v = static_cast<int32_t>(bits << shift) / 2147483648.0;
      }
      low = v < low ? v : low;
      high = v > high ? v : high;
    }
    EXPECT_LT(low, -0.4) << row.bits;
    EXPECT_GT(high, 0.4) << row.bits;
    EXPECT_LE(high, 1.0) << row.bits;
  }
}

// The window of an interactive run, driven by posted messages like a user
// pressing its buttons.

struct WindowSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindHostWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (process == search->process && std::strcmp(name, "VekHostFrame") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindDialogChild(HWND window, LPARAM param) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "#32770") == 0) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

TEST(HostWindow, StartStopAndCloseByItsButtons) {
  const std::string log = Temp().File("gui.log");
  HostProcess process({"run", "--host-log", log, "--gui"});
  ASSERT_TRUE(process.started());
  WindowSearch search = {process.id(), nullptr};
  for (int tries = 0; tries < 400 && !search.found; ++tries) {
    EnumWindows(&FindHostWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  ASSERT_NE(search.found, nullptr) << "no host window";
  // The host shows its window first and then takes the editor into it.
  HWND editor = nullptr;
  for (int tries = 0; tries < 200 && !editor; ++tries) {
    EnumChildWindows(search.found, &FindDialogChild, reinterpret_cast<LPARAM>(&editor));
    if (!editor) Sleep(50);
  }
  EXPECT_NE(editor, nullptr) << "the editor is not inside the host window";
  EXPECT_EQ(GetParent(editor), search.found);
  for (int id : {101, 102, 101, 102}) {
    HWND button = GetDlgItem(search.found, id);
    ASSERT_NE(button, nullptr) << "button " << id;
    PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  PostMessageA(search.found, WM_CLOSE, 0, 0);
  const Outcome outcome = process.Wait();
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
  const std::vector<std::string> lines = Lines(ReadText(log));
  int starts = 0, stops = 0;
  for (const std::string& line : lines) {
    starts += line == "call Start";
    stops += line == "call Stop";
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(stops, 2);
  const int start = FindLine(lines, "call Start");
  EXPECT_GE(FindLine(lines, "opcode=9 ", start), 0);
  EXPECT_EQ(lines.empty() ? "" : lines.back(), "call Destroy");
}

// Clicks and a close that arrive while the host waits for its processing
// thread to stop are still taken, one after the other in the order given:
// long cycles (half a second each, paced) keep the host inside that wait
// while the later messages arrive.
TEST(HostWindow, ClicksDuringAStopAreTakenInOrder) {
  const std::string log = Temp().File("gui_during_stop.log");
  HostProcess process({"run", "--host-log", log, "--block", "22050", "--gui"});
  ASSERT_TRUE(process.started());
  WindowSearch search = {process.id(), nullptr};
  for (int tries = 0; tries < 400 && !search.found; ++tries) {
    EnumWindows(&FindHostWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  ASSERT_NE(search.found, nullptr) << "no host window";
  auto click = [&](int id) {
    PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.found, id)));
  };
  click(101);
  Sleep(200);  // the first cycle has run; the thread sleeps until the next
  click(102);
  Sleep(100);  // the host now waits for the thread
  click(101);
  click(102);
  PostMessageA(search.found, WM_CLOSE, 0, 0);
  const Outcome outcome = process.Wait();
  ASSERT_TRUE(outcome.finished) << "the host did not end after its window was closed";
  EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
  std::vector<std::string> calls;
  for (const std::string& line : Lines(ReadText(log)))
    if (line == "call Start" || line == "call Stop") calls.push_back(line);
  EXPECT_EQ(calls, (std::vector<std::string>{"call Start", "call Stop", "call Start", "call Stop"}))
      << ReadText(log);
}

// The window tells the plug-in whether its editor is seen, as a host
// showing the editor does: live (code 1) once shown, off (code 0) while it
// is minimized and when it closes. A --display-state given before --gui
// stays in force: the window then gives no code of its own.
TEST(HostWindow, TellsThePlugInWhetherItsEditorIsSeen) {
  struct Row {
    const char* name;
    std::vector<std::string> before;  // options before --gui
    bool minimize;                    // minimized and restored once
    std::vector<int> codes;           // SetDisplayState calls, in order
  };
  const Row rows[] = {
      // name                     before                    minimize codes
      {"shown, then closed", {}, false, {1, 0}},
      {"minimized and restored", {}, true, {1, 0, 1, 0}},
      {"a code given", {"--display-state", "3"}, true, {3}},
      {"an off code given", {"--display-state", "0"}, false, {0}},
  };
  int serial = 0;
  for (const Row& row : rows) {
    const std::string log = Temp().File("gui_display" + std::to_string(++serial) + ".log");
    std::vector<std::string> args = {"run", "--host-log", log};
    args.insert(args.end(), row.before.begin(), row.before.end());
    args.push_back("--gui");
    HostProcess process(args);
    ASSERT_TRUE(process.started()) << row.name;
    WindowSearch search = {process.id(), nullptr};
    for (int tries = 0; tries < 400 && !(search.found && IsWindowVisible(search.found)); ++tries) {
      if (!search.found) EnumWindows(&FindHostWindow, reinterpret_cast<LPARAM>(&search));
      Sleep(50);
    }
    ASSERT_NE(search.found, nullptr) << row.name << ": no host window";
    ASSERT_TRUE(IsWindowVisible(search.found)) << row.name;
    if (row.minimize) {
      ShowWindow(search.found, SW_MINIMIZE);
      EXPECT_TRUE(IsIconic(search.found)) << row.name;
      ShowWindow(search.found, SW_RESTORE);
      EXPECT_FALSE(IsIconic(search.found)) << row.name;
    }
    PostMessageA(search.found, WM_CLOSE, 0, 0);
    const Outcome outcome = process.Wait();
    ASSERT_TRUE(outcome.finished) << row.name;
    EXPECT_EQ(outcome.exitCode, 0u) << row.name << ": " << outcome.err;
    const std::vector<std::string> lines = Lines(ReadText(log));
    const std::string call = "call SetDisplayState code=";
    std::vector<int> codes;
    int last = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      if (lines[i].compare(0, call.size(), call) != 0) continue;
      codes.push_back(std::atoi(lines[i].c_str() + call.size()));
      last = i;
    }
    EXPECT_EQ(codes, row.codes) << row.name << "\n" << ReadText(log);
    EXPECT_LT(last, FindLine(lines, "call Destroy")) << row.name << ": told after the plug-in went";
  }
}

// The host's parts in-process: the answers of HostCallback, the dialog
// answerer and the debugger-output capture, linked from host/.

intptr_t Address(void* p) { return reinterpret_cast<intptr_t>(p); }

TEST(HostAnswers, EveryOpcodeAsTheInterfaceAsks) {
  host::HostSession session;
  session.SetSampleRate(48000);
  session.SetBlockFrames(333);
  session.SetOutputPins(2);
  uint8_t record[zel::kBlockRecordSize] = {};
  struct Row {
    const char* name;
    int opcode, a;
    intptr_t b;
    int answer;
    int pinsAfter;
  };
  const Row rows[] = {
      // name                   opcode a   b                answer pins
      {"input count", 129, 0, 0, 0, 2},
      {"output count", 130, 0, 0, 2, 2},
      {"set pins", 2, 5, 0, 1, 5},
      {"update pins", 3, 4, 0, 1, 4},
      {"pins out of range", 3, -1, 0, 0, 4},
      {"remove pin 3", 20, 3, 0, 1, 3},
      {"remove a pin not there", 20, 3, 0, 0, 3},
      {"remove pin -1", 20, -1, 0, 0, 3},
      {"output count again", 130, 0, 0, 3, 3},
      {"sample rate", 11, 0, 1, 48000, 3},
      {"sample rate on restore", 11, 1, 1, 48000, 3},
      {"block record", 9, 0, Address(record), 1, 3},
      {"block record without record", 9, 0, 0, 0, 3},
      {"modal dialog before", 128, 0, 0, 0, 3},
      {"modal dialog after", 128, 1, 0, 0, 3},
      {"starting", 142, 0, 0, 0, 3},
      {"unknown opcode", 77, 1, 2, 0, 3},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(host::HostSession::Callback(nullptr, row.opcode, row.a, row.b), row.answer)
        << row.name;
    EXPECT_EQ(session.OutputPins(), row.pinsAfter) << row.name;
  }
  int32_t frames;
  std::memcpy(&frames, record + zel::kBlockRecordFramesOffset, 4);
  EXPECT_EQ(frames, 333);
  for (int i = 0; i < zel::kBlockRecordSize; ++i) {
    if (i < 16 || i >= 20) {
      EXPECT_EQ(record[i], 0) << "record byte " << i;
    }
  }
}

TEST(HostAnswers, PresetBytesAreKeptAndHandedBackThenZeros) {
  host::HostSession session;
  session.BeginPresetSave();
  const int32_t values[3] = {1, 512, 75};
  for (const int32_t& value : values)
    EXPECT_EQ(host::HostSession::Callback(nullptr, 13, 4, Address(const_cast<int32_t*>(&value))), 1);
  EXPECT_EQ(host::HostSession::Callback(nullptr, 13, 4, 0), 0) << "no bytes to append";
  ASSERT_EQ(session.SavedPreset().size(), 12u);
  EXPECT_EQ(std::memcmp(session.SavedPreset().data(), values, 12), 0);

  std::vector<uint8_t> preset(session.SavedPreset());
  preset.push_back(0xEE);  // 13 bytes: one more than three values
  session.BeginPresetRestore(preset);
  struct Row {
    int count;
    int answer;       // preset bytes copied
    uint8_t first;    // first byte now in the destination
    uint8_t last;     // last byte now in the destination
  };
  const Row rows[] = {
      // count answer first last
      {4, 4, 1, 0},
      {4, 4, 0, 0},      // 512 = 00 02 00 00
      {2, 2, 75, 0},
      {4, 3, 0, 0},      // 00 00 EE, then one zero
      {262, 0, 0, 0},    // past the end: all zeros
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> destination(row.count, 0xCC);
    EXPECT_EQ(host::HostSession::Callback(nullptr, 14, row.count, Address(destination.data())),
              row.answer)
        << row.count;
    EXPECT_EQ(destination.front(), row.first) << row.count;
    EXPECT_EQ(destination.back(), row.last) << row.count;
  }
}

struct LockProbe {
  host::HostSession* session;
  HANDLE acquired;
};

DWORD WINAPI TakeProcessingLock(void* param) {
  auto* probe = static_cast<LockProbe*>(param);
  probe->session->ProcessingLock().Enter();
  SetEvent(probe->acquired);
  probe->session->ProcessingLock().Leave();
  return 0;
}

// Between 131 and 132 the processing thread cannot take its lock; a 132
// without a 131 releases nothing.
TEST(HostAnswers, OpcodesOneThirtyOneAndTwoHoldTheProcessingLock) {
  host::HostSession session;
  EXPECT_EQ(host::HostSession::Callback(nullptr, 132, 0, 0), 0);  // unbalanced: ignored
  EXPECT_EQ(host::HostSession::Callback(nullptr, 131, 0, 0), 0);
  LockProbe probe = {&session, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, &TakeProcessingLock, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(probe.acquired, 300), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the processing thread got the lock inside the bracket";
  EXPECT_EQ(host::HostSession::Callback(nullptr, 132, 0, 0), 0);
  EXPECT_EQ(WaitForSingleObject(probe.acquired, 10000), static_cast<DWORD>(WAIT_OBJECT_0))
      << "the lock stayed held after 132";
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(probe.acquired);
}

std::string TempLog(const char* name) { return Temp().File(name); }

// A message box is answered OK and reported; another dialog is only
// reported (it ends itself, here by its own timer).
INT_PTR CALLBACK SelfEndingDialog(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetWindowTextA(dialog, "Loading");
    SetTimer(dialog, 1, 50, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) {
    EndDialog(dialog, 7);
    return TRUE;
  }
  return FALSE;
}

TEST(HostDialogs, MessageBoxesAnsweredOtherDialogsReported) {
  const std::string path = TempLog("answerer.log");
  {
    host::LineLog log;
    ASSERT_TRUE(log.Open(path));
    host::DialogAnswerer answerer(log);
    EXPECT_EQ(MessageBoxA(nullptr, "File not found\nsecond line", "Warning!", MB_OK | MB_ICONWARNING),
              IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Out", "VekReader", MB_OK), IDOK);
    // A dialog template in memory: no resources needed.
    struct {
      DLGTEMPLATE header;
      WORD menu, windowClass, title;
    } dialogTemplate = {};
    dialogTemplate.header.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialogTemplate.header.cx = 100;
    dialogTemplate.header.cy = 40;
    EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &dialogTemplate.header, nullptr,
                                      &SelfEndingDialog, 0),
              7);
    EXPECT_EQ(answerer.AnsweredBoxes(), 2);
  }
  const std::vector<std::string> lines = Lines(ReadText(path));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "messagebox caption=\"Warning!\" text=\"File not found\\nsecond line\" answer=OK",
                       "messagebox caption=\"VekReader\" text=\"Out\" answer=OK",
                       "dialog caption=\"Loading\""}));
}

DWORD WINAPI TraceFromAnotherThread(void*) {
  OutputDebugStringA("from the processing thread\n");
  return 0;
}

TEST(HostLogs, CaptureTakesEveryThreadsLinesAsTheyCame) {
  const std::string path = TempLog("capture.log");
  {
    host::DebugCapture capture;
    ASSERT_TRUE(capture.Start(path));
    OutputDebugStringA("first line\n");
    OutputDebugStringA("no newline");
    HANDLE thread = CreateThread(nullptr, 0, &TraceFromAnotherThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    OutputDebugStringW(L"wide text\n");
    const std::string longLine(5000, 'x');
    OutputDebugStringA(longLine.c_str());
  }
  OutputDebugStringA("after the capture\n");  // not captured any more
  const std::vector<std::string> lines = Lines(ReadText(path));
  ASSERT_EQ(lines.size(), 5u) << ReadText(path);
  EXPECT_EQ(lines[0], "first line");
  EXPECT_EQ(lines[1], "no newline");
  EXPECT_EQ(lines[2], "from the processing thread");
  EXPECT_EQ(lines[3], "wide text");
  EXPECT_EQ(lines[4], std::string(5000, 'x'));
}

// Peak caches written by opening through the host

// Interleaved little-endian samples of type T, drawn from a fixed generator.
template <typename T>
std::vector<uint8_t> NoiseSamples(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes;
  uint32_t state = seed;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    T value;
    if constexpr (std::is_floating_point_v<T>) {
      value = static_cast<T>((static_cast<int32_t>(state) >> 8) / 65536.0);  // never -0 or NaN
    } else {
      value = static_cast<T>(state >> (32 - 8 * sizeof(T)));
    }
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
  }
  return bytes;
}

// The cache as a block-by-block min/max over 128 frames would give it:
// whole frames only; a block holding only part of a frame gives zeros.
template <typename T>
std::vector<uint8_t> MinMaxOver128Frames(const std::vector<uint8_t>& data, int channels,
                                         bool minimumFirst) {
  const size_t frameBytes = sizeof(T) * channels, blockBytes = 128 * frameBytes;
  std::vector<uint8_t> cache;
  for (size_t block = 0; block < data.size(); block += blockBytes) {
    const size_t frames = std::min(blockBytes, data.size() - block) / frameBytes;
    for (int c = 0; c < channels; ++c) {
      T low{}, high{};
      for (size_t f = 0; f < frames; ++f) {
        T v;
        std::memcpy(&v, &data[block + f * frameBytes + c * sizeof(T)], sizeof v);
        if (f == 0 || v < low) low = v;
        if (f == 0 || v > high) high = v;
      }
      const T pair[2] = {minimumFirst ? low : high, minimumFirst ? high : low};
      const uint8_t* raw = reinterpret_cast<const uint8_t*>(pair);
      cache.insert(cache.end(), raw, raw + sizeof pair);
    }
  }
  return cache;
}

// A 44100 Hz WAVE file (32-bit samples as floats), with a LIST chunk
// before "data" and a cue chunk after it when asked.
std::vector<uint8_t> RiffWave(int channels, int bits, const std::vector<uint8_t>& data,
                              bool extraChunks) {
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 6, 0, 0, 0, 'I', 'N', 'F', 'O', 'x', 'y'};
  const std::vector<uint8_t> tail = {'c', 'u', 'e', ' ', 4, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  return wine_test::WaveFile(static_cast<uint16_t>(channels), 44100, static_cast<uint16_t>(bits), data,
                             extraChunks ? list : std::vector<uint8_t>(),
                             extraChunks ? tail : std::vector<uint8_t>(), bits == 32 ? 3 : 1);
}

TEST(HostPeakCache, OpeningWritesMinMaxOfEvery128Frames) {
  enum Kind { kU8, kI16, kI32, kF32, kF64 };
  struct Row {
    const char* name;  // file name; its extension picks the type
    Kind kind;
    int channels;      // raw files open as mono through the host
    size_t frames;
    size_t extraBytes;  // a trailing part of a frame
    bool extraChunks;   // chunks before and after "data"
  };
  static const Row kRows[] = {
      // name             kind  ch  frames extra chunks
      {"u8_mono.wav", kU8, 1, 1000, 0, false},
      {"u8_stereo.wav", kU8, 2, 640, 1, true},
      {"i16_stereo.wav", kI16, 2, 1000, 0, true},
      {"i16_six.wav", kI16, 6, 129, 4, false},
      {"f32_stereo.wav", kF32, 2, 300, 0, true},
      {"f32_mono.wav", kF32, 1, 128, 0, false},
      {"raw.i08", kU8, 1, 700, 0, false},
      {"raw.i16", kI16, 1, 1280, 1, false},
      {"raw.i32", kI32, 1, 300, 3, false},
      {"raw.f32", kF32, 1, 257, 0, false},
      {"raw.f64", kF64, 1, 128 * 3 + 5, 7, false},
  };
  uint32_t seed = 7;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const size_t count = row.frames * row.channels;
    std::vector<uint8_t> data;
    switch (row.kind) {
      case kU8: data = NoiseSamples<uint8_t>(count, ++seed); break;
      case kI16: data = NoiseSamples<int16_t>(count, ++seed); break;
      case kI32: data = NoiseSamples<int32_t>(count, ++seed); break;
      case kF32: data = NoiseSamples<float>(count, ++seed); break;
      case kF64: data = NoiseSamples<double>(count, ++seed); break;
    }
    data.resize(data.size() + row.extraBytes, 0x5A);
    const std::string name = row.name;
    const bool wave = name.substr(name.size() - 4) == ".wav";
    const int bits = row.kind == kU8 ? 8 : row.kind == kI16 ? 16 : 32;
    const std::string path = Temp().File("peaks_" + name);
    const std::vector<uint8_t> file = wave ? RiffWave(row.channels, bits, data, row.extraChunks) : data;
    ASSERT_TRUE(WriteBytes(path, file.data(), file.size()));

    const Outcome outcome = RunHost({"run", "--open", path});
    ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
    EXPECT_EQ(outcome.err.find("message box"), std::string::npos) << outcome.err;

    std::vector<uint8_t> want;
    switch (row.kind) {
      case kU8: want = MinMaxOver128Frames<uint8_t>(data, row.channels, wave); break;
      case kI16: want = MinMaxOver128Frames<int16_t>(data, row.channels, wave); break;
      case kI32: want = MinMaxOver128Frames<int32_t>(data, row.channels, wave); break;
      case kF32: want = MinMaxOver128Frames<float>(data, row.channels, wave); break;
      case kF64: want = MinMaxOver128Frames<double>(data, row.channels, wave); break;
    }
    const std::string cache = path.substr(0, path.size() - 4) + ".vpk";
    const std::vector<uint8_t> got = ReadBytes(cache);
    ASSERT_EQ(got.size(), want.size());
    size_t firstDifference = 0;
    while (firstDifference < got.size() && got[firstDifference] == want[firstDifference]) ++firstDifference;
    EXPECT_EQ(firstDifference, got.size()) << "first differing cache byte";
  }
}

// Opening files: whether the plug-in took the file, and why not.

std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// A header whose format block says what the row asks, over `frames` frames
// (frames of one byte per sample and channel at least, so that a format of
// 0 channels still has data behind it).
std::vector<uint8_t> WaveOf(int channels, int bits, size_t frames) {
  const size_t frameBytes = static_cast<size_t>(channels > 0 ? channels : 1) * (bits / 8 > 0 ? bits / 8 : 1);
  return RiffWave(channels, bits, std::vector<uint8_t>(frames * frameBytes, 0x11), false);
}

// Only "RIFF", "WAVE" and the format chunk: the walk meets the end of the
// file before any data chunk.
std::vector<uint8_t> WaveWithoutData() {
  std::vector<uint8_t> wave = WaveOf(2, 16, 0);
  wave.resize(wave.size() - 8);
  return wave;
}

// A header of any format tag over `frames` frames of zeros-and-ones.
std::vector<uint8_t> WaveTagged(uint16_t tag, int channels, int bits, size_t frames) {
  const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8 > 0 ? bits / 8 : 1);
  return wine_test::WaveFile(static_cast<uint16_t>(channels), 44100, static_cast<uint16_t>(bits),
                             std::vector<uint8_t>(frames * frameBytes, 0x11), {}, {}, tag);
}

// The host's own reading of a file, for when the plug-in says nothing: the
// path as the system sees it, then the header through the plug-in's own
// reader, in the plug-in's words.
TEST(HostOpenCheck, ReasonFromThePathAndTheHeader) {
  const std::string folder = Temp().File("folder.wav");
  const std::string tooLong = std::string(300, 'n') + ".wav";  // past what the system's calls take
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  struct Row {
    const char* name;  // nullptr: the folder above
    bool write;        // false: the file does not exist
    std::vector<uint8_t> bytes;
    const char* reason;  // "" when the host sees nothing wrong
  };
  const Row rows[] = {
      // name              write bytes                       reason
      {"absent.wav", false, {}, "cannot be opened: no such file"},
      {nullptr, false, {}, "cannot be opened: a folder, not a file"},
      {"take.mp3", true, Text("ID3 and more"), "not a file VekReader reads (.wav, .i08"},
      {"no_extension", true, WaveOf(2, 16, 10), "not a file VekReader reads"},
      {"text.wav", true, Text("just some text, not a header"), "not a RIFF WAVE file"},
      {"short.wav", true, Text("RIFF"), "not a RIFF WAVE file"},
      {"no_data.wav", true, WaveWithoutData(), "no data chunk"},
      {"empty_data.wav", true, WaveOf(2, 16, 0), "no samples (its data chunk is empty)"},
      {"zero_channels.wav", true, WaveOf(0, 16, 10), "a format of 0 channels"},
      {"ten_channels.wav", true, WaveOf(10, 16, 10), "10 channels, more than 8"},
      {"b12.wav", true, WaveOf(1, 12, 10), "12-bit integer samples, which VekReader does not decode"},
      {"b64.wav", true, WaveOf(1, 64, 10), "64-bit integer samples, which VekReader does not decode"},
      {"alaw.wav", true, WaveTagged(6, 1, 8, 10), "A-law samples, which VekReader does not decode"},
      {"mp3.wav", true, WaveTagged(0x55, 2, 16, 10), "MPEG layer 3 samples, which VekReader does not decode"},
      {"empty.f32", true, {}, "an empty file"},
      {"one_byte.i16", true, {0x01}, "only 1 byte, less than the plug-in plays"},
      {"three_bytes.i32", true, {1, 2, 3}, "only 3 bytes, less than the plug-in plays"},
      {"b24.wav", true, WaveOf(2, 24, 10), ""},
      {"f64.wav", true, WaveTagged(3, 1, 64, 10), ""},
      {"good16.wav", true, WaveOf(2, 16, 10), ""},
      {"good8.WAV", true, WaveOf(1, 8, 3), ""},
      {"good32.wav", true, WaveOf(8, 32, 2), ""},
      {"good.i16", true, {1, 2, 3, 4}, ""},
      {"two_bytes.i08", true, {1, 2}, ""},
      {tooLong.c_str(), false, {}, "cannot be opened: "},
  };
  for (const Row& row : rows) {
    const std::string path = row.name ? Temp().File(std::string("check_") + row.name) : folder;
    if (row.write) {
      ASSERT_TRUE(WriteBytes(path, row.bytes.data(), row.bytes.size())) << path;
    }
    const std::string reason = host::RefusalReason(path);
    if (*row.reason == '\0')
      EXPECT_EQ(reason, "") << path;
    else
      EXPECT_EQ(reason.compare(0, std::strlen(row.reason), row.reason), 0)
          << path << ": got \"" << reason << "\", expected \"" << row.reason << "...\"";
  }
}

// The reason of the plug-in's refusal box is its last line, after the
// headline, a blank line and the file's "PATH:" line; a box of another
// kind or of the older form without a reason line gives none, and the
// message then falls back to the host's own reading.
TEST(HostOpenCheck, ReasonFromThePluginsWarning) {
  struct Row {
    const char* caption;
    const char* text;
    const char* reason;
  };
  static const Row kRows[] = {
      // caption    text                                                              reason
      {"Warning!", "No RIFF Wave File\n\nZ:\\a.wav:\nno data chunk", "no data chunk"},
      {"Warning!", "Unable to open the file\n\nZ:\\a.wav:\ncannot be opened: no such file",
       "cannot be opened: no such file"},
      {"Warning!", "Unable to open files with\nmore than 8 channels\n\nZ:\\t.wav:\n10 channels, more than 8",
       "10 channels, more than 8"},
      {"Warning!", "No RIFF Wave File\r\n\r\nZ:\\a.wav:\r\nno data chunk", "no data chunk"},
      {"Warning!", "No RIFF Wave File", ""},
      {"Warning!", "Unable to open files with\nmore than 8 channels", ""},
      {"Warning!", "", ""},
      {"Out", "No RIFF Wave File\n\nZ:\\a.wav:\nno data chunk", ""},
  };
  for (const Row& row : kRows)
    EXPECT_EQ(host::PluginReason(row.caption, row.text), row.reason) << row.text;

  const std::string absent = Temp().File("never_written.wav");
  EXPECT_EQ(host::NotOpenedMessage(absent, "no data chunk"),
            "the plug-in did not open " + absent + ": no data chunk");
  EXPECT_EQ(host::NotOpenedMessage(absent, ""),
            "the plug-in did not open " + absent + ": cannot be opened: no such file");
}

// The saved state: three list values, then 274-byte records (path, mask,
// channel count, marker), the last one marked 0xABCDEF.
std::vector<uint8_t> StateWith(const std::vector<std::string>& paths, bool markLast = true) {
  std::vector<uint8_t> state(12, 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<uint8_t> record(274, 0);
    std::memcpy(record.data(), paths[i].data(), paths[i].size());
    record[262] = 3;
    record[266] = 2;
    const uint32_t marker = markLast && i + 1 == paths.size() ? 0xABCDEF : 0;
    std::memcpy(&record[270], &marker, 4);
    state.insert(state.end(), record.begin(), record.end());
  }
  return state;
}

TEST(HostOpenCheck, StateNamesTheFilesOfItsRecords) {
  std::vector<uint8_t> cutShort = StateWith({"z:\\tmp\\a.wav"});
  cutShort.pop_back();
  std::vector<uint8_t> pastTheLast = StateWith({"z:\\tmp\\a.wav"});
  const std::vector<uint8_t> more = StateWith({"z:\\tmp\\b.wav"});
  pastTheLast.insert(pastTheLast.end(), more.begin() + 12, more.end());
  struct Row {
    const char* what;
    std::vector<uint8_t> state;
    const char* path;
    bool named;
  };
  const Row rows[] = {
      // what                       state                                             path             named
      {"nothing open", StateWith({}), "z:\\tmp\\a.wav", false},
      {"the file, lower case", StateWith({"z:\\tmp\\a.wav"}), "Z:\\TMP\\A.wav", true},
      {"another file", StateWith({"z:\\tmp\\a.wav"}), "z:\\tmp\\b.wav", false},
      {"a longer name", StateWith({"z:\\tmp\\a.wav"}), "z:\\tmp\\a.wa", false},
      {"the second record", StateWith({"z:\\tmp\\a.wav", "z:\\tmp\\b.wav"}), "z:\\tmp\\b.wav", true},
      {"a record cut short", cutShort, "z:\\tmp\\a.wav", false},
      {"after the last record", pastTheLast, "z:\\tmp\\b.wav", false},
      {"an empty state", {}, "z:\\tmp\\a.wav", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(host::NamesFile(host::StateRecords(row.state), row.path), row.named) << row.what;
}

// The channels that have views, as the host sizes its pins: the set bits
// of every record's mask below its channel count, up to the last record.
TEST(HostOpenCheck, ShownChannelsCountEveryRecordsMask) {
  const int32_t values[3] = {0, 4096, 50};
  std::vector<uint8_t> pastTheLast = PresetOf(values, {PresetRecord("z:\\a.wav", 3, 2, true)});
  const std::vector<uint8_t> more = PresetRecord("z:\\b.wav", 1, 1, true);
  pastTheLast.insert(pastTheLast.end(), more.begin(), more.end());
  struct Row {
    const char* what;
    std::vector<uint8_t> state;
    int records, shown;
  };
  const Row rows[] = {
      // what                       state                                                       records shown
      {"nothing open", PresetOf(values, {}), 0, 0},
      {"a stereo file", PresetOf(values, {PresetRecord("z:\\a.wav", 3, 2, true)}), 1, 2},
      {"four channels, two shown", PresetOf(values, {PresetRecord("z:\\a.wav", 5, 4, true)}), 1, 2},
      {"bits past the count", PresetOf(values, {PresetRecord("z:\\a.wav", 0xFF, 2, true)}), 1, 2},
      {"two files",
       PresetOf(values, {PresetRecord("z:\\a.wav", 0x3F, 6, false), PresetRecord("z:\\b.wav", 1, 1, true)}), 2, 7},
      {"a record after the last", pastTheLast, 1, 2},
      {"an empty path ends the list",
       PresetOf(values, {PresetRecord("", 3, 2, false), PresetRecord("z:\\b.wav", 1, 1, true)}), 0, 0},
  };
  for (const Row& row : rows) {
    const std::vector<host::StateRecord> records = host::StateRecords(row.state);
    EXPECT_EQ(static_cast<int>(records.size()), row.records) << row.what;
    EXPECT_EQ(host::ShownChannels(records), row.shown) << row.what;
  }
}

// A file the plug-in does not take ends the run at once: exit 1 with the
// reason, and none of the later steps writes a render or a preset that
// would look like the file's. A good file still goes on and exits 0.
TEST(HostOpen, RefusedFileEndsTheRunWithTheReason) {
  // The longest path the plug-in's state holds whole: 260 characters.
  const std::string longest = std::string(260 - Temp().File("open_").size() - 4, 'n') + ".wav";
  struct Row {
    const char* name;
    bool write;
    std::vector<uint8_t> bytes;
    const char* reason;  // the plug-in's, nullptr: the plug-in opens it
  };
  const Row rows[] = {
      // name            write bytes                                   reason
      {"gone.wav", false, {}, "cannot be opened: no such file"},
      {"words.wav", true, Text("RIFX and then some words that are not a header"), "not a RIFF WAVE file"},
      {"no_data.wav", true, WaveWithoutData(), "no data chunk"},
      {"alaw.wav", true, WaveTagged(6, 2, 8, 4410), "A-law samples, which VekReader does not decode"},
      {"ten.wav", true, WaveOf(10, 16, 441), "10 channels, more than 8"},
      {"deep.wav", true, WaveOf(2, 24, 4410), nullptr},
      {"fine.wav", true, WaveOf(2, 16, 4410), nullptr},
      {longest.c_str(), true, WaveOf(2, 16, 4410), nullptr},
  };
  int serial = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Temp().File(std::string("open_") + row.name);
    if (row.write) {
      ASSERT_TRUE(WriteBytes(path, row.bytes.data(), row.bytes.size()));
    }
    const std::string stem = Temp().File("opened" + std::to_string(++serial));
    const std::string render = stem + ".wav", preset = stem + ".vpreset";
    const Outcome outcome = RunHost({"run", "--open", path, "--render", "100", "--out", render,
                                     "--save-preset", preset});
    if (!row.reason) {
      EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
      EXPECT_TRUE(Contains(outcome.out, "open: " + path + " (output pins now 2)")) << outcome.out;
      EXPECT_FALSE(Contains(outcome.err, "did not open")) << outcome.err;
      EXPECT_TRUE(Exists(render));
      EXPECT_TRUE(Exists(preset));
      continue;
    }
    EXPECT_EQ(outcome.exitCode, 1u) << outcome.err;
    // The reason is the plug-in's: the last line of its box, after the path
    // (the host prints the text escaped: a backslash doubled, "\\n" for a
    // line break).
    std::string escapedPath;
    for (char c : path) escapedPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string box = escapedPath + ":\\n" + row.reason + "\" (answered OK)\n";
    EXPECT_TRUE(Contains(outcome.err, "vekhost: message box \"Warning!\": \"") && Contains(outcome.err, box))
        << "expected a box ending \"" << box << "\", got\n" << outcome.err;
    const std::string message = "vekhost: the plug-in did not open " + path + ": " + row.reason + "\n";
    EXPECT_TRUE(Contains(outcome.err, message)) << "expected \"" << message << "\", got\n" << outcome.err;
    EXPECT_FALSE(Contains(outcome.out, "open:")) << outcome.out;
    EXPECT_FALSE(Exists(render)) << "a render after a refused open";
    EXPECT_FALSE(Exists(preset)) << "a preset after a refused open";
  }
}

// An --out that names a recording or a preset of the same command line,
// in any spelling that reaches the same file, ends the run with exit
// status 2 before any step: the input keeps its bytes and no log, render
// or preset is written.
TEST(HostOutputs, OutNamingAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string tone = Temp().File("kept_tone.wav");
  ASSERT_EQ(RunHost({"tone", tone, "--seconds", "0.1"}).exitCode, 0u);
  const std::vector<uint8_t> toneBytes = ReadBytes(tone);
  const std::string preset = Temp().File("kept.vpreset");
  const int32_t values[3] = {0, 4096, 50};
  ASSERT_TRUE(WriteBytes(preset, values, sizeof values));
  const std::string newPreset = Temp().File("written_later.vpreset");
  const std::string unixTone = UnixPath(tone);
  ASSERT_FALSE(unixTone.empty()) << "no Unix name for " << tone;
  const std::string folder = tone.substr(0, tone.find_last_of('\\'));
  const std::string dotted = folder + "\\.\\" + tone.substr(folder.size() + 1);
  struct Row {
    const char* what;
    std::vector<std::string> args;  // after "run --host-log LOG"
    const char* input;              // what the message names, nullptr: not refused
  };
  const Row rows[] = {
      // what                         arguments                                                 input
      {"the recording", {"--open", tone, "--render", "10", "--out", tone}, "the recording of --open"},
      {"in capitals", {"--open", tone, "--render", "10", "--out", Uppercased(tone)}, "the recording of --open"},
      {"as a Unix path", {"--open", unixTone, "--render", "10", "--out", tone}, "the recording of --open"},
      {"through a dot", {"--open", tone, "--render", "10", "--out", dotted}, "the recording of --open"},
      {"render first", {"--render", "10", "--out", tone, "--open", tone}, "the recording of --open"},
      {"the preset loaded", {"--load-preset", preset, "--render", "10", "--out", Uppercased(preset)},
       "the preset of --load-preset"},
      {"the preset saved", {"--render", "10", "--out", newPreset, "--save-preset", newPreset},
       "the preset of --save-preset"},
      {"another file", {"--open", tone, "--render", "10", "--out", tone + ".out.wav"}, nullptr},
  };
  int serial = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string log = Temp().File("outputs" + std::to_string(++serial) + ".log");
    std::vector<std::string> args = {"run", "--host-log", log};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome outcome = RunHost(args);
    if (!row.input) {
      EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
      EXPECT_TRUE(Exists(tone + ".out.wav"));
      continue;
    }
    EXPECT_EQ(outcome.exitCode, 2u) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, std::string("is ") + row.input)) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "the render would overwrite it")) << outcome.err;
    EXPECT_FALSE(Exists(log)) << "the host log was written";
    EXPECT_FALSE(Exists(newPreset)) << "the preset was written";
    EXPECT_EQ(ReadBytes(tone), toneBytes) << "the recording changed";
    EXPECT_EQ(ReadBytes(preset).size(), sizeof values) << "the preset changed";
  }
}

// Names in any script, given as Windows or as Unix paths, reach the plug-in
// whole in the system's 8-bit code page; a name that code page cannot hold
// ends the run with exit status 2 before anything is written.
TEST(HostPaths, NamesOfAnyScriptAsWindowsAndUnixPaths) {
  const std::string folder = Temp().File("");  // ends with the separator
  const std::string unixFolder = UnixPath(folder.substr(0, folder.size() - 1)) + "/";
  ASSERT_NE(unixFolder, "/");
  const std::string plain = Temp().File("plain_for_names.wav");
  ASSERT_EQ(RunHost({"tone", plain, "--seconds", "0.1"}).exitCode, 0u);
  struct Row {
    const char* name;  // UTF-8
    bool unixPaths;
  };
  static const Row kRows[] = {
      // name                        Unix
      {"t\xC3\xABst caf\xC3\xA9.wav", true},    // tëst café.wav
      {"t\xC3\xABst caf\xC3\xA9.wav", false},
      {"\xC3\x9F\xC3\xB8 \xC2\xB5.wav", true},  // ßø µ.wav
      {"\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.wav", true},  // тест.wav
      {"\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.wav", false},
      {"\xE6\xBC\xA2\xE5\xAD\x97.wav", true},  // 漢字.wav
  };
  int serial = 0;
  for (const Row& row : kRows) {
    const std::string stem = std::to_string(++serial) + "_";
    const std::string recording = folder + stem + row.name;
    const std::string rendered = folder + stem + "out_" + row.name;
    SCOPED_TRACE(recording + (row.unixPaths ? " (Unix paths)" : " (Windows paths)"));
    const std::string cache = recording.substr(0, recording.size() - 4) + ".vpk";
    const std::string given = row.unixPaths ? unixFolder + stem + row.name : recording;
    const std::string givenOut = row.unixPaths ? unixFolder + stem + "out_" + row.name : rendered;
    const std::string inCodePage = InCodePage(recording);
    // The host writes the recording itself, through the same conversion.
    const Outcome made = RunHost({"tone", given, "--seconds", "0.1"});
    if (inCodePage.empty()) {
      EXPECT_EQ(made.exitCode, 2u) << made.err;
      EXPECT_TRUE(Contains(made.err, "code page")) << made.err;
      EXPECT_FALSE(ExistsUtf8(recording));
      ASSERT_TRUE(WriteUtf8Named(recording, ReadBytes(plain)));
      const Outcome run = RunHost({"run", "--open", given, "--render", "10", "--out", givenOut});
      EXPECT_EQ(run.exitCode, 2u) << run.err;
      EXPECT_TRUE(Contains(run.err, "code page")) << run.err;
      EXPECT_FALSE(ExistsUtf8(rendered)) << "a render of a name the plug-in cannot take";
      DeleteUtf8Named(recording);
      continue;
    }
    ASSERT_EQ(made.exitCode, 0u) << made.err;
    EXPECT_TRUE(ExistsUtf8(recording));
    const Outcome run = RunHost({"run", "--open", given, "--render", "10", "--out", givenOut});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_TRUE(Contains(run.out, "open: " + inCodePage + " (output pins now 2)")) << run.out;
    EXPECT_TRUE(ExistsUtf8(rendered));
    // The folder's own clean-up lists names in the code page only.
    for (const std::string& file : {recording, rendered, cache}) DeleteUtf8Named(file);
  }
}

// --scan of a stretch that starts at or past the last frame of the open
// file ends with exit status 1 and says why; an end past the last frame
// stops there; with nothing open there is nothing to scan.
TEST(HostScanRange, StretchOutsideTheFileEndsTheRun) {
  const std::string tone = Temp().File("scan_range.wav");  // frames 0 to 44099
  ASSERT_EQ(RunHost({"tone", tone, "--seconds", "1"}).exitCode, 0u);
  struct Row {
    bool open;
    const char *first, *last;
    DWORD exitCode;
    const char* message;  // in standard output for 0, standard error otherwise
  };
  static const Row kRows[] = {
      // open first    last     exit message
      {true, "0", "1000", 0, "scan: frames 0 to 1000\n"},
      {true, "44098", "50000", 0, "scan: frames 44098 to 50000 (stopped at the last frame, 44099)\n"},
      {true, "44099", "50000", 1, "--scan 44099 50000 lies outside "},
      {true, "50000", "60000", 1, "--scan 50000 60000 lies outside "},
      {false, "0", "1000", 1, "the plug-in ran no scan of frames 0 to 1000: no file is open"},
  };
  int serial = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.first) + " " + row.last);
    std::vector<std::string> args = {"run"};
    if (row.open) args.insert(args.end(), {"--open", tone});
    const std::string png = Temp().File("scan_range" + std::to_string(++serial) + ".png");
    args.insert(args.end(), {"--scan", row.first, row.last, "--screenshot", png});
    const Outcome outcome = RunHost(args);
    EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.err;
    EXPECT_TRUE(Contains(row.exitCode == 0 ? outcome.out : outcome.err, row.message))
        << outcome.out << outcome.err;
    if (row.exitCode == 0) continue;
    if (row.open) {
      EXPECT_TRUE(Contains(outcome.err, tone + ", whose frames are 0 to 44099")) << outcome.err;
    }
    EXPECT_FALSE(Exists(png)) << "a step after the refused scan ran";
  }
}

}  // namespace
