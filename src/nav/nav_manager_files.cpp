// NavManager: opening and adding files. Every check that needs no peak
// pass comes before what is open is closed, so that a refused file leaves
// the open one as it was; only the pass itself can fail after the close.
// Every refusal of a file says why, in one warning (refusal_message.h).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "nav/host_protocol.h"
#include "nav/nav_manager.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "source/dlg_load.h"
#include "source/peak_cache.h"
#include "source/refusal.h"
#include "source/sample_codec.h"
#include "toolkit/handles.h"
#include "toolkit/module.h"
#include "wave/wave_nav.h"

namespace {

// The system's message for an error, as one line without a full stop.
std::string SystemMessage(DWORD error) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && std::strchr(" .\r\n", message.back())) message.pop_back();
  if (message.empty()) return "error " + std::to_string(error);
  message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  return message;
}

std::string ErrorReason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return "no such file";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another program";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "not a valid file name";
    default: return SystemMessage(error);
  }
}

// Why a path does not open for reading, as the system sees it, opening it
// the way the record's streams do; empty when it opens after all.
std::string WhyNotOpened(const char* path) {
  if (!*path) return "no file name";
  if (std::strlen(path) > vek::kMaxPathLength)
    return "the path is longer than " + std::to_string(vek::kMaxPathLength) + " characters";
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return "a folder, not a file";
  const tk::KernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ErrorReason(GetLastError());
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return "a device, not a file";
  return std::string();
}

FileRefusal CannotOpen(LoadMode mode, const char* path) {
  vek::SourceVerdict verdict;
  verdict.check = vek::kSourceCannotOpen;
  return SourceRefusal(verdict, mode, WhyNotOpened(path));
}

}  // namespace

bool NavManager::OpenFile(const char* path, const int* raw, const vek::ScanSettings& scan) {
  return LoadFile(path, raw, LoadMode::kOpen, scan) == LoadResult::kLoaded;
}

bool NavManager::AddFile(const char* path, const int* raw, const vek::ScanSettings& scan) {
  return LoadFile(path, raw, LoadMode::kAdd, scan) == LoadResult::kLoaded;
}

LoadResult NavManager::LoadFile(const char* path, const int* raw, LoadMode mode,
                                const vek::ScanSettings& scan) {
  tk::ModuleStateScope moduleState;
  if (InModalWork() || (host && host->IsBeingDestroyed())) return LoadResult::kBusy;
  if (mode == LoadMode::kAdd && !loaded) return LoadResult::kRefused;

  Candidate candidate;
  const LoadResult checked = CheckFile(path, raw, mode, &candidate);
  if (checked != LoadResult::kLoaded) return checked;

  if (mode == LoadMode::kOpen) CloseAll();
  source = candidate.record;
  const double keptMaximum = dataMaximum;
  const double keptMinimum = dataMinimum;
  if (mode == LoadMode::kOpen) loaded = 1;

  const bool measured = RunLoader();
  if (mode == LoadMode::kAdd) {
    if (measured && FinishAdding(static_cast<int>(candidate.lastFrame), keptMaximum, keptMinimum, scan))
      return LoadResult::kLoaded;
    return Refuse(SamplesNotRead(mode), path);
  }
  if (!measured || !FinishOpening(scan)) {
    // What was open is gone already: say why the views stay empty.
    CloseAll();
    Warn(SamplesNotRead(mode), path);
    return LoadResult::kFailed;
  }
  return LoadResult::kLoaded;
}

LoadResult NavManager::CheckFile(const char* path, const int* raw, LoadMode mode,
                                 Candidate* out) const {
  if (!path) return LoadResult::kRefused;  // nothing to name in a warning
  // The file opens, has one of the six extensions, and for ".wav" a header
  // and samples that are read.
  const vek::SourceVerdict verdict = vek::InspectSource(path);
  if (verdict.check == vek::kSourceCannotOpen) return Refuse(CannotOpen(mode, path), path);
  if (verdict.check != vek::kSourceOk) return Refuse(SourceRefusal(verdict, mode), path);
  char cachePath[vek::kPathFieldSize] = {};
  if (!vek::MakePeakPath(path, cachePath))
    return Refuse(PlainRefusal(mode, "no name for its peak cache file"), path);
  std::shared_ptr<const vek::ByteStream> stream = vek::OpenFileStream(path);
  if (!stream) return Refuse(CannotOpen(mode, path), path);

  // A fresh record; an added file keeps the cursor and selection.
  vek::SourceFile& record = out->record;
  record.type = verdict.type;
  std::memcpy(record.peakPath, cachePath, sizeof cachePath);
  if (!vek::SetPathField(record.audioPath, path)) return Refuse(CannotOpen(mode, path), path);
  record.audioStream = stream;
  const bool adding = mode == LoadMode::kAdd;
  record.cursor = adding && FirstView() ? FirstView()->Record().cursor : 0;
  record.selectionEnd = adding && FirstView() ? FirstView()->Record().selectionEnd : 0;

  const int openChannels = GetChannelCount();
  auto overLimit = [&](int channels) {
    return adding ? channels + openChannels > kMaxOpenChannels : channels > kMaxOpenChannels;
  };

  if (record.type == vek::kTypeWave) {
    // The header once more, from the stream the views will read.
    vek::SourceVerdict wave = verdict;
    wave.check = vek::CheckWave(*stream, &wave.format, &wave.fault);
    if (wave.check != vek::kSourceOk) return Refuse(SourceRefusal(wave, mode), path);
    if (overLimit(wave.format.channels))
      return Refuse(ChannelLimitRefusal(mode, wave.format.channels, openChannels), path);
    // Data beyond what the record's fields can hold.
    if (!vek::SetWaveLayout(record, &wave.format))
      return Refuse(wave.format.sampleRate > INT_MAX ? SampleRateTooHigh(mode, wave.format.sampleRate)
                                                     : TooManyFrames(mode),
                    path);
  } else {
    const int channels = raw && raw[0] > 0 ? raw[0] : vek::kDefaultRawChannels;
    const int rate = raw && raw[1] > 0 ? raw[1] : vek::kDefaultRawSampleRate;
    if (overLimit(channels)) return Refuse(ChannelLimitRefusal(mode, channels, openChannels), path);
    if (!vek::SetRawLayout(record, stream->Size(), channels, rate))
      return Refuse(TooManyFrames(mode), path);
  }
  // An opened file needs a sample to show and a last byte beyond offset 0;
  // an added one two whole frames.
  const int64_t lastFrame = vek::LastFrame(record);
  const bool tooShort = adding ? lastFrame <= 0 : record.dataEnd <= 0 || lastFrame < 0;
  if (record.channelCount <= 0 || tooShort)
    return Refuse(TooShort(mode, lastFrame, record.dataEnd - record.dataStart + 1), path);
  if (!adding) {
    record.viewStart = 0;
    record.viewEnd = static_cast<int>(lastFrame);
    record.viewStartExact = 0.0;
    record.viewEndExact = static_cast<double>(lastFrame);
  }
  record.amplitudeTop = defaultTop;
  record.amplitudeBottom = defaultBottom;
  if (adding && record.sampleRate != GetSampleRate())
    return Refuse(RateRefusal(record.sampleRate, GetSampleRate()), path);
  out->lastFrame = lastFrame;
  return LoadResult::kLoaded;
}

bool NavManager::RunLoader() {
  vek::PeakCacheJob job;
  job.record = &source;
  job.dataMaximum = &dataMaximum;
  job.dataMinimum = &dataMinimum;
  job.channelMaxima = &channelMaxima;
  job.channelMinima = &channelMinima;
  channelMaxima.clear();
  channelMinima.clear();
  vek::DlgLoad loader;
  loader.SetJob(&job);
  // The load dialog has no owner, so nothing else would keep the main
  // dialog from taking another open, or a close, while the loader thread
  // reads this record: it is disabled meanwhile, and LoadFile refuses to
  // run again inside the load.
  HWND mainDialog = dialogWindow;
  const bool disabled = mainDialog && IsWindowEnabled(mainDialog);
  if (disabled) EnableWindow(mainDialog, FALSE);
  // Enabled again before the load dialog hides, or the platform activates
  // another program's window and the editor drops behind the host.
  if (disabled) loader.SetWindowToEnable(mainDialog);
  ModalWork work(host);
  loading = true;
  loader.DoModal(IDD_LOAD, nullptr);
  loading = false;
  if (disabled) EnableWindow(mainDialog, TRUE);  // also when the dialog never came up
  return !channelMaxima.empty() && !channelMinima.empty();
}
bool NavManager::FinishAdding(int lastFrame, double keptMaximum, double keptMinimum,
                              const vek::ScanSettings& scan) {
  dataMaximum = std::max(keptMaximum, dataMaximum);
  dataMinimum = std::min(keptMinimum, dataMinimum);
  if (source.channelCount <= 0 || source.dataEnd <= 0 || lastFrame <= 0 || channelMaxima.empty() ||
      channelMinima.empty())
    return false;

  int total = lastFrame;
  for (const auto& v : views) total = std::max(total, v->GetLastFrame());
  const bool black = FirstView() ? FirstView()->IsBlackBackground() : true;
  const size_t oldCount = views.size();
  const int newCount = ViewCount() + source.channelCount;
  for (int c = 0; c < source.channelCount; ++c) AddView(newCount, c == 0, black);

  const vek::SourceFile& first = FirstView()->Record();
  source.viewStart = first.viewStart;
  source.viewEnd = first.viewEnd;
  source.viewStartExact = first.viewStartExact;
  source.viewEndExact = first.viewEndExact;
  source.amplitudeTop = first.amplitudeTop;
  source.amplitudeBottom = first.amplitudeBottom;
  source.totalLength = total;

  for (size_t i = oldCount; i < views.size(); ++i) {
    const int channel = static_cast<int>(i - oldCount);
    WaveNav* v = views[i].get();
    source.channelIndex = channel;
    v->AttachSource(&source);
    v->SetChannelMaximum(channelMaxima[channel]);
    v->SetChannelMinimum(channelMinima[channel]);
  }
  for (size_t i = 0; i < oldCount; ++i) {
    WaveNav* v = views[i].get();
    v->SetTotalLength(total);
    v->SetRealTimeScroll(realTimeScroll != 0);
    v->Refresh(true);
  }
  for (const auto& v : views) v->SetRealTimeScroll(realTimeScroll != 0);

  RebuildSpectrumAndOverview(scan);
  if (waveArea.bottom - waveArea.top <= kSmallWaveArea) {
    SendToDialog(vek::MGR_RESETSPLIT);
    UpdateMaximizeButton();
  }
  return true;
}

bool NavManager::FinishOpening(const vek::ScanSettings& scan) {
  if (dataMaximum == dataMinimum) {
    // A constant v is shown inside (0.8 v, 1.25 v): for a negative v the
    // larger of the two is 0.8 v, and the top must stay above the bottom.
    const double v = dataMaximum;
    dataMaximum = v != 0.0 ? std::max(1.25 * v, 0.8 * v) : 1.0;
    dataMinimum = v != 0.0 ? std::min(1.25 * v, 0.8 * v) : -1.0;
  }
  source.amplitudeTop = dataMaximum;
  source.amplitudeBottom = dataMinimum;
  // Data shorter than one frame gives views without a sample: no open.
  if (source.channelCount <= 0 || source.dataEnd <= 0 || vek::LastFrame(source) < 0 ||
      channelMaxima.empty() || channelMinima.empty()) {
    CloseAll();
    return false;
  }

  const int wanted = source.channelCount;
  int n = ViewCount();
  if (n < wanted) {
    for (int i = n; i < wanted; ++i) AddView(wanted, i == n, FirstView() ? FirstView()->IsBlackBackground() : true);
  } else {
    while (n > wanted) {
      LastView()->DetachSource();
      RemoveLastView(n - 1, n - 1 == wanted);
      --n;
    }
  }

  int total = 0;
  bool expanded = false;
  for (size_t i = 0; i < views.size(); ++i) {
    const int channel = static_cast<int>(i);
    WaveNav* v = views[i].get();
    v->DetachSource();
    source.channelIndex = channel;
    v->AttachSource(&source);
    if (v->IsCollapsed()) {
      v->ToggleCollapsed(true, true);
      expanded = true;
    }
    v->SetChannelMaximum(channelMaxima[channel]);
    v->SetChannelMinimum(channelMinima[channel]);
    total = std::max(total, v->GetLastFrame());
  }
  source.totalLength = total;
  for (const auto& v : views) {
    v->SetTotalLength(total);
    v->SetRealTimeScroll(realTimeScroll != 0);
  }
  // Expanded views are taller than the places they had: the stack is laid
  // out again so that none overlaps its neighbour.
  if (expanded) PlaceStackViews(waveArea);

  RebuildSpectrumAndOverview(scan);
  SendToDialog(vek::MGR_RESETSPLIT);
  UpdateMaximizeButton();
  channelMaxima.clear();
  channelMinima.clear();
  return true;
}

