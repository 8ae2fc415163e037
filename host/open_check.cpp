/*
 * Tells whether the plug-in holds a file, and finds a reason when it does not. StateRecords
 * unpacks the saved state into records, which the lookups by name, channel and last frame then
 * work on. For a file that was not taken, NotOpenedMessage prefers the text PluginReason got from
 * the dialog and otherwise calls RefusalReason. That one checks the path, then the header, then
 * the layout, and stops at the first problem. No state is kept between calls.
 */
#include "open_check.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "source/byte_stream.h"
#include "source/refusal.h"
#include "source/source_file.h"
#include "source/wave_format.h"

namespace host {
namespace {

constexpr size_t kListValuesBytes = 12;  // window, FFT size, overlap
constexpr size_t kPathField = 262;
// The mask is at offset 262 of a record, the channel count at 266 and the marker at 270.
constexpr size_t kRecordBytes = kPathField + 12;  // path, mask, channel count, marker
constexpr uint32_t kLastRecordMarker = 0xABCDEF;

constexpr char kWarningCaption[] = "Warning!";

// The bytes EF CD AB 00 give 0xABCDEF. The top byte is made unsigned before the shift, since 24
// places could push it into the sign bit of an int.
uint32_t LittleU32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string SystemMessage(DWORD code) {
  char text[256] = "";
  // Inserts are ignored because no arguments are passed for messages that contain %1 and the like.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  std::string message = text;
  // System messages end with a full stop and a line break; both go, so the text fits into a longer
  // sentence.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Why a path does not open for reading, in the system's words; empty when
// it names a file.
std::string PathProblem(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Read at once, before another system call can replace the code.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
    return SystemMessage(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder, not a file";
  if (path.size() > vek::kMaxPathLength)
    return "a path of " + std::to_string(path.size()) + " characters, longer than the " +
           std::to_string(vek::kMaxPathLength) + " the plug-in holds";
  return std::string();
}

// A raw file plays from two bytes and one whole sample on.
std::string RawProblem(uint64_t length, int sampleBytes) {
  // Both limits count: one byte is too short even for 8-bit samples, and two bytes are too short
  // for a 3-byte sample.
  if (length >= 2 && length >= static_cast<uint64_t>(sampleBytes)) return std::string();
  return length == 1 ? "only 1 byte, less than the plug-in plays"
                     : "only " + std::to_string(length) + " bytes, less than the plug-in plays";
}

// The record laid out as the plug-in lays out its file: a WAV by its
// header, a raw file by its length and the given channel count.
bool LayOut(const std::string& path, int rawChannels, vek::SourceFile& record) {
  record.type = vek::TypeFromExtension(path.c_str());
  if (record.type == vek::kTypeNone) return false;
  // The stream stays in the record after the return; RefusalReason asks it for the file's size.
  record.audioStream = vek::OpenFileStream(path.c_str());
  if (!record.audioStream) return false;
  if (record.type != vek::kTypeWave)
    return vek::SetRawLayout(record, record.audioStream->Size(), rawChannels, vek::kDefaultRawSampleRate);
  vek::WaveFormat format;
  return vek::CheckWave(*record.audioStream, &format) == vek::kSourceOk &&
         vek::SetWaveLayout(record, &format);
}

}  // namespace

std::vector<StateRecord> StateRecords(const std::vector<uint8_t>& state) {
  std::vector<StateRecord> records;
  // A record is read when all its 274 bytes are there: a state of 286 bytes holds one, a state of
  // 285 none.
  for (size_t at = kListValuesBytes; at + kRecordBytes <= state.size(); at += kRecordBytes) {
    const char* field = reinterpret_cast<const char*>(&state[at]);
    StateRecord record;
    // The length is bounded by the field, so a path that fills all 262 bytes without a zero does
    // not run on into the mask.
    record.path.assign(field, strnlen(field, kPathField));
    if (record.path.empty()) break;
    record.mask = LittleU32(&state[at + kPathField]);
    record.channelCount = static_cast<int>(LittleU32(&state[at + kPathField + 4]));
    records.push_back(record);
    // Tested after the record is stored, because the marked record is itself part of the list.
    if (LittleU32(&state[at + kRecordBytes - 4]) == kLastRecordMarker) break;
  }
  return records;
}

bool NamesFile(const std::vector<StateRecord>& records, const std::string& path) {
  for (const StateRecord& record : records)
    if (lstrcmpiA(record.path.c_str(), path.c_str()) == 0) return true;
  return false;
}

// Mask bits at or above the channel count are left out: mask 7 with two channels counts 2. The
// limit of 32 keeps the shift within the mask, whatever count the state gives.
int ShownChannels(const std::vector<StateRecord>& records) {
  int shown = 0;
  for (const StateRecord& record : records)
    for (int c = 0; c < record.channelCount && c < 32; ++c) shown += (record.mask >> c) & 1;
  return shown;
}

int64_t LastFrameOf(const StateRecord& record) {
  vek::SourceFile laidOut;
  return LayOut(record.path, record.channelCount, laidOut) ? vek::LastFrame(laidOut) : -1;
}

int WaveSampleRate(const std::string& path) {
  if (vek::TypeFromExtension(path.c_str()) != vek::kTypeWave) return 0;
  vek::WaveFormat format;
  if (vek::ReadWaveHeader(path.c_str(), &format) != vek::kSourceOk) return 0;
  // A header can hold a rate too large for an int; it is reported as 0, like a header that does
  // not parse.
  return format.sampleRate <= INT32_MAX ? static_cast<int>(format.sampleRate) : 0;
}

std::string PluginReason(const std::string& caption, const std::string& text) {
  if (caption != kWarningCaption) return std::string();
  std::string body = text;
  // With the carriage returns gone, both kinds of line ending pass the same tests below.
  body.erase(std::remove(body.begin(), body.end(), '\r'), body.end());
  // HEADLINE, a blank line, "PATH:", REASON: the line before the reason
  // names the file and ends with a colon.
  const size_t last = body.rfind('\n');
  // "Not opened\n\nc:\\a.wav:\nno data chunk" passes both tests and gives "no data chunk". The
  // test for 0 comes first because body[last - 1] needs a character before the line break.
  if (last == std::string::npos || last == 0 || body[last - 1] != ':') return std::string();
  if (body.find("\n\n") == std::string::npos) return std::string();
  return body.substr(last + 1);
}

std::string RefusalReason(const std::string& path) {
  const std::string pathProblem = PathProblem(path);
  if (!pathProblem.empty()) return "cannot be opened: " + pathProblem;
  const vek::SourceVerdict verdict = vek::InspectSource(path.c_str());
  if (verdict.check != vek::kSourceOk) return vek::RefusalReason(verdict);
  if (verdict.type == vek::kTypeWave && verdict.format.channels > kPluginMaxChannels)
    return vek::ChannelsRefusal(verdict.format.channels, kPluginMaxChannels);
  vek::SourceFile record;
  // Path, header and channel count have passed by now, so a layout that fails is put down to the
  // length.
  if (!LayOut(path, vek::kDefaultRawChannels, record))
    return "more than the " + std::to_string(vek::kMaxFrames) + " frames the plug-in holds";
  if (verdict.type != vek::kTypeWave)
    return RawProblem(record.audioStream->Size(), vek::BytesPerSample(record.type, nullptr));
  if (vek::LastFrame(record) < 0) return "less than one frame of samples";
  return std::string();
}

std::string NotOpenedMessage(const std::string& path, const std::string& pluginReason) {
  const std::string reason = pluginReason.empty() ? RefusalReason(path) : pluginReason;
  if (reason.empty())
    return "the plug-in did not open " + path + " (the host sees nothing wrong with its path or header)";
  return "the plug-in did not open " + path + ": " + reason;
}

}  // namespace host
