// The warning a refused open or add shows, put together in one place:
//
//   HEADLINE
//
//   PATH:
//   REASON
//
// HEADLINE is the case's own text where it has one ("No RIFF Wave File",
// the channel and sample-rate limits) and otherwise "Unable to open the
// file" or "Unable to add the file". REASON is one line without a final
// full stop, so the text after the last newline is always the reason.
//
//   const vek::SourceVerdict verdict = vek::InspectSource(path);
//   if (verdict.check != vek::kSourceOk)
//     Warn(RefusalText(SourceRefusal(verdict, LoadMode::kOpen, "no such file"), path));
//
// Portable: the system's own reason for a file that does not open is the
// caller's to find.
#pragma once

#include <cstdint>
#include <string>

#include "nav/file_loading.h"
#include "source/refusal.h"

// The headlines shown to the user, and the caption of their box.
extern const char kMsgNoRiffWave[];
extern const char kMsgOpenTooManyChannels[];
extern const char kMsgAddTooManyChannels[];
extern const char kMsgDifferentRates[];
extern const char kMsgCannotOpen[];
extern const char kMsgCannotAdd[];
extern const char kWarningCaption[];

// Most channels open at once.
constexpr int kMaxOpenChannels = 8;

struct FileRefusal {
  const char* headline;
  std::string reason;
};

// The whole text of the warning: headline, a blank line, the path and ':',
// and the reason. Line breaks inside the reason become blanks.
std::string RefusalText(const FileRefusal& refusal, const char* path);

// A refusal without a headline of its own: "Unable to open the file" or
// "Unable to add the file".
FileRefusal PlainRefusal(LoadMode mode, std::string reason);

// What the source checks found (verdict.check other than kSourceOk). For
// kSourceCannotOpen a non-empty systemReason follows "cannot be opened: ".
FileRefusal SourceRefusal(const vek::SourceVerdict& verdict, LoadMode mode,
                          const std::string& systemReason = std::string());

// A file of `channels` channels over the channel limit: on its own when
// opened, with the `openChannels` already open when added.
FileRefusal ChannelLimitRefusal(LoadMode mode, int channels, int openChannels);

// An added file whose sample rate is not that of the open files.
FileRefusal RateRefusal(int rate, int openRate);

// A layout the record cannot hold: a sample rate beyond an int, or more
// than vek::kMaxFrames frames.
FileRefusal SampleRateTooHigh(LoadMode mode, uint32_t sampleRate);
FileRefusal TooManyFrames(LoadMode mode);

// Data that gives too little to show: an opened file needs one whole frame
// and a second byte, an added file two whole frames. lastFrame and
// dataBytes as the record's layout gives them.
FileRefusal TooShort(LoadMode mode, int64_t lastFrame, int64_t dataBytes);

// The peak pass measured nothing of the file.
FileRefusal SamplesNotRead(LoadMode mode);
