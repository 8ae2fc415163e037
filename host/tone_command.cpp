// vekhost tone: a short demo recording, without any other tool.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio_file.h"
#include "command_line.h"
#include "commands.h"
#include "paths.h"

namespace host {

int ToneCommand(const std::vector<std::string>& args) {
  ToneOptions options;
  std::string error;
  if (!ParseToneOptions(args, options, error)) return Fail(kExitUsage, error);
  ToneSettings tone;
  tone.seconds = options.seconds;
  tone.sampleRate = static_cast<int>(options.rate);
  tone.channels = static_cast<int>(options.channels);
  tone.isFloat = options.bits.back() == 'f';
  tone.bits = std::atoi(options.bits.c_str());  // the digits before any "f"
  std::string path;
  if (!ToHostPath(options.out, path, error)) return Fail(kExitUsage, error);
  // Refused before anything is written: a recording too long for one WAVE
  // file would otherwise leave gigabytes behind a failed header.
  if (!ToneFitsOneFile(tone)) return Fail(kExitUsage, "tone: the recording is too long for one file");
  if (!WriteTone(path, tone)) return Fail(kExitFailure, "cannot write " + path);
  std::printf("tone: %g s, %d Hz, %d channels, %s bits -> %s\n", tone.seconds, tone.sampleRate,
              tone.channels, options.bits.c_str(), path.c_str());
  return kExitOk;
}

}  // namespace host
