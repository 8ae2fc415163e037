/*
 * Turns each case of a refused load into a headline and a one-line reason, and joins the two with
 * the path into the warning's text. PlainRefusal picks the headline from the load mode alone,
 * while SourceRefusal and the channel and rate limits may use one of their own. Nothing here shows
 * a box or keeps state: a caller builds a FileRefusal first and hands it to RefusalText last.
 */
#include "nav/refusal_message.h"

#include <utility>

#include "source/source_file.h"

// FileRefusal holds only a pointer to its headline, so these texts must live as long as the
// program.
const char kMsgNoRiffWave[] = "No RIFF Wave File";
// The 8 is written out in this text and the next, so a change of kMaxOpenChannels must change
// both.
const char kMsgOpenTooManyChannels[] = "Unable to open files with\nmore than 8 channels";
const char kMsgAddTooManyChannels[] = "Unable to handle more than\n8 channels.";
const char kMsgDifferentRates[] = "Unable to add files with\ndifferent sample rates.";
const char kMsgCannotOpen[] = "Unable to open the file";
const char kMsgCannotAdd[] = "Unable to add the file";
const char kWarningCaption[] = "Warning!";

namespace {

const char* PlainHeadline(LoadMode mode) {
  return mode == LoadMode::kAdd ? kMsgCannotAdd : kMsgCannotOpen;
}

// The header checks that have always said "No RIFF Wave File": a header
// that is not read, a format block of no channels, no block align or fewer
// than 8 bits, and a data chunk of no bytes.
bool IsNoRiffWave(const vek::SourceVerdict& v) {
  switch (v.check) {
    case vek::kSourceNotRiffWave:
    case vek::kSourceBadFormatBlock: return true;
    // Under this same check a wave whose data chunk does hold bytes keeps the plain headline.
    case vek::kSourceNoSampleData: return v.type == vek::kTypeWave && v.format.dataSize == 0;
    default: return false;
  }
}

std::string Channels(int n) { return std::to_string(n) + (n == 1 ? " channel" : " channels"); }

}  // namespace

std::string RefusalText(const FileRefusal& refusal, const char* path) {
  // The last line is the reason, whatever a system message brought along.
  std::string reason = refusal.reason;
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  return std::string(refusal.headline) + "\n\n" + (path ? path : "") + ":\n" + reason;
}

FileRefusal PlainRefusal(LoadMode mode, std::string reason) {
  return {PlainHeadline(mode), std::move(reason)};
}

FileRefusal SourceRefusal(const vek::SourceVerdict& verdict, LoadMode mode,
                          const std::string& systemReason) {
  std::string reason = vek::RefusalReason(verdict);
  // WhyNotOpened gives an empty text when the file opens after all; the reason then ends without a
  // dangling colon.
  if (verdict.check == vek::kSourceCannotOpen && !systemReason.empty()) reason += ": " + systemReason;
  return {IsNoRiffWave(verdict) ? kMsgNoRiffWave : PlainHeadline(mode), reason};
}

FileRefusal ChannelLimitRefusal(LoadMode mode, int channels, int openChannels) {
  if (mode == LoadMode::kOpen)
    return {kMsgOpenTooManyChannels, vek::ChannelsRefusal(channels, kMaxOpenChannels)};
  // Adding 6 channels to 4 open ones reads "6 channels and 4 open, more than 8".
  return {kMsgAddTooManyChannels, Channels(channels) + " and " + std::to_string(openChannels) +
                                      " open, more than " + std::to_string(kMaxOpenChannels)};
}

FileRefusal RateRefusal(int rate, int openRate) {
  return {kMsgDifferentRates, std::to_string(rate) + " Hz, not the " + std::to_string(openRate) +
                                  " Hz of the open files"};
}

// The rate stays unsigned because one beyond INT_MAX would print as a negative number from an int.
FileRefusal SampleRateTooHigh(LoadMode mode, uint32_t sampleRate) {
  return PlainRefusal(mode, "a sample rate of " + std::to_string(sampleRate) +
                                " Hz, more than VekReader plays");
}

FileRefusal TooManyFrames(LoadMode mode) {
  return PlainRefusal(mode, "more than " + std::to_string(vek::kMaxFrames) +
                                " frames, the most VekReader holds");
}

FileRefusal TooShort(LoadMode mode, int64_t lastFrame, int64_t dataBytes) {
  // lastFrame is an index: below 0 there is no whole frame, and 0 means exactly one.
  if (lastFrame < 0) return PlainRefusal(mode, "less than one frame of samples");
  if (mode == LoadMode::kAdd)
    return PlainRefusal(mode, "only 1 frame of samples, fewer than the 2 an added file needs");
  // With dataStart and dataEnd both 0 the caller passes 1, which gives "only 1 byte of samples".
  return PlainRefusal(mode, "only " + std::to_string(dataBytes) + (dataBytes == 1 ? " byte" : " bytes") +
                                " of samples");
}

FileRefusal SamplesNotRead(LoadMode mode) {
  return PlainRefusal(mode, "its samples could not be read");
}
