// vekhost tone: a short demo recording, without any other tool.
#include <cstdio>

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
  tone.isFloat = options.bits == "32f";
  tone.bits = tone.isFloat ? 32 : options.bits == "8" ? 8 : 16;
  const std::string path = HostPath(options.out);
  // Refused before anything is written: a recording too long for one WAVE
  // file would otherwise leave gigabytes behind a failed header.
  if (!ToneFitsOneFile(tone)) return Fail(kExitUsage, "tone: the recording is too long for one file");
  if (!WriteTone(path, tone)) return Fail(kExitFailure, "cannot write " + path);
  std::printf("tone: %g s, %d Hz, %d channels, %s bits -> %s\n", tone.seconds, tone.sampleRate,
              tone.channels, options.bits.c_str(), path.c_str());
  return kExitOk;
}

}  // namespace host
