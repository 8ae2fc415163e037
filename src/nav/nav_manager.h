// The coordinator between the main dialog and the views: it owns the stack
// of waveform views (one per open channel), the spectrum view and the
// overview bar, holds the record of the file opened last, and keeps every
// view on one cursor, selection, time range, amplitude range and scale by
// applying each change to all of them, then bringing the overview bar and
// the spectrum view up to date.
//
//   NavManager nav(dialogWindow, host, waveArea, spectrumArea);  // view 0 + spectrum + overview
//   nav.OpenFile("take1.wav", nullptr, vek::ScanSettingsFromLists(4096, 0, 0.5));
//   nav.ZoomInX(true);
//   nav.SetCursorPosition(1000, true);
//   int frames = nav.GetViewEnd() - nav.GetViewStart() + 1;
//
// Not a window. Everything runs on the dialog's thread except FillChannel,
// which the host's processing thread calls through Process.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "nav/file_loading.h"
#include "nav/refusal_message.h"
#include "nav/stack_layout.h"
#include "spectrum/scan_settings.h"
#include "wave/playback.h"

class HostProtocol;
class WaveNav;
class FFTNav;
class TrackerNav;

class NavManager {
 public:
  // dialogWindow: the main dialog, parent of every view and receiver of
  // their messages; host: the plug-in's side of the host (may be none).
  NavManager(HWND dialogWindow, HostProtocol* host, const RECT& waveArea,
             const RECT& spectrumArea);
  ~NavManager();
  NavManager(const NavManager&) = delete;
  NavManager& operator=(const NavManager&) = delete;

  // ---- Queries (0 while nothing is loaded) ---------------------------------
  int GetChannelCount() const;
  int GetCursorFrame() const;
  int GetSelectionEnd() const;
  int GetViewStart() const;
  int GetViewEnd() const;
  double GetViewStartExact() const;
  double GetViewEndExact() const;
  double GetAmplitudeTop() const;
  double GetAmplitudeBottom() const;
  int GetSampleRate() const;
  double GetFrequencyMin() const;
  double GetFrequencyMax() const;
  int GetLogScale() const;
  bool AllCollapsed() const;
  bool IsOnSplitter(int x, int y) const;
  bool GetChannelFile(int viewNumber, char* text, int size, int* channelIndex,
                      int* channelCount) const;
  bool IsLoaded() const { return loaded != 0; }
  // A load or a scan runs its modal loop: the records stay as they are.
  bool InModalWork() const { return loading || scanning; }
  bool IsStreaming() const { return streaming.load() != 0; }
  int GetAutoScan() const { return autoScan; }
  void ToggleAutoScan() { autoScan = autoScan ? 0 : 1; }
  int StackHeight() const;

  // The views in number order, the spectrum view and the overview bar.
  const std::vector<std::unique_ptr<WaveNav>>& Views() const { return views; }
  WaveNav* FirstView() const { return views.empty() ? nullptr : views.front().get(); }
  WaveNav* LastView() const { return views.empty() ? nullptr : views.back().get(); }
  WaveNav* ViewNumber(int number) const;
  int ViewCount() const;
  FFTNav* Spectrum() const { return spectrum.get(); }
  TrackerNav* Overview() const { return overview.get(); }
  double DataMaximum() const { return dataMaximum; }
  double DataMinimum() const { return dataMinimum; }

  // ---- View operations (applied to every view) -------------------------------
  int SetViewStart(int frame, bool refresh);
  int SetViewEnd(int frame, bool refresh);
  int ZoomToFrames(int first, int last, bool refresh);
  int ZoomToAmplitudes(double lower, double upper, bool refresh);
  int ZoomInX(bool refresh);
  int ZoomOutX(bool refresh);
  int ZoomFullX(bool refresh);
  int ZoomInY(bool refresh);
  int ZoomOutY(bool refresh);
  int ZoomFullY(bool refresh);
  int ShowAmplitudeBand(double lower, double upper, bool refresh);
  int SetView(int start, int end, double bottom, double top, bool refresh);
  void PanOthers(int senderViewNumber, int pixelShift, double amplitudeShift);
  void SetTimeScale(int scale);
  void SetAmplitudeScale(int scale);
  void SetRealTimeScroll(bool on);
  void SetLivePaint(bool on);
  void SetBackground(bool black);

  // ---- Cursor and selection -------------------------------------------------
  int SetCursorPosition(int frame, bool collapse);
  int SetSelectionEnd(int frame);
  int SetSelection(int start, int end);

  // ---- Spectrum settings ------------------------------------------------------
  int SetWindowType(int type);
  int SetFftSize(int size);
  int SetOverlap(double overlap);
  int SetLogScale(int on);
  int SetFreqMin(double frequency, bool show);
  int SetFreqMax(double frequency, bool show);
  int SetFreqRange(double low, double high);
  int FreqZoomFull();
  int FreqZoomIn();
  int FreqZoomOut();
  int RequestScan(int first, int last, bool forced);
  int CheckAutoScan();

  // ---- Streaming ----------------------------------------------------------------
  // On: one player per open file, sized for the host's frames per cycle,
  // and the views show the play position.
  void SetStreaming(bool on, int framesPerCycle);
  // Processing thread: fills one pin from the player of the file of the
  // view with that number; the file is read once for all of its pins.
  // Pin 0 begins a cycle: every pin of it plays from the same position.
  void FillChannel(int viewNumber, const vek::OutputPin& pin);
  const vek::Playback& Players() const { return playback; }
  // The views take over the play position and show it.
  void StreamingTick(int collapse);

  // ---- Files -----------------------------------------------------------------------
  // rawParameters: {channel count, sample rate} for raw files, or null;
  // scan: the spectrum view's settings once the file is open.
  // OpenFile and AddFile: LoadFile in its two modes, true when loaded.
  LoadResult LoadFile(const char* path, const int* rawParameters, LoadMode mode,
                      const vek::ScanSettings& scan);
  bool OpenFile(const char* path, const int* rawParameters, const vek::ScanSettings& scan);
  bool AddFile(const char* path, const int* rawParameters, const vek::ScanSettings& scan);
  int CloseAll();
  void ChannelAction(int value, int action);

  // ---- Layout -----------------------------------------------------------------------
  void Layout(const RECT& waveArea, const RECT& spectrumArea, bool spectrumRedraw);
  void AddView(int newCount, bool relayout, bool black);
  bool RemoveLastView(int remaining, bool relayout);
  void ToggleCollapse(int viewNumber);
  void UpdateMaximizeButton();
  void RemoveChannel(int remaining, int removed, int totalLength);

  // Destroys the views, closes the streams (the dialog's destructor).
  void Teardown();
  // Deletes the views that were closed since the last call. A closed view
  // leaves the stack at once but is deleted only later, from the dialog's
  // message loop: the close may come from the view's own handler.
  void DeleteClosedViews();

 private:
  // A file checked for a load, before anything of the manager changes.
  struct Candidate {
    vek::SourceFile record;
    int64_t lastFrame = 0;
  };
  // A wave area this high or lower gives room back to the spectrum after
  // a change of the stack.
  static constexpr int kSmallWaveArea = 320;

  LoadResult CheckFile(const char* path, const int* rawParameters, LoadMode mode,
                       Candidate* out) const;
  bool FinishAdding(int lastFrame, double keptMaximum, double keptMinimum,
                    const vek::ScanSettings& scan);
  bool FinishOpening(const vek::ScanSettings& scan);
  bool RunLoader();
  // Shows the refusal's warning, owned by the dialog: one box per refusal.
  void Warn(const FileRefusal& refusal, const char* path) const;
  LoadResult Refuse(const FileRefusal& refusal, const char* path) const;
  void RebuildSpectrumAndOverview(const vek::ScanSettings& scan);
  void ApplyButtonColours();
  std::vector<COLORREF> OverviewColours() const;
  std::vector<vek::SourceFile> ValidRecords() const;
  void PlaceStackViews(const RECT& area);
  std::vector<vek::StackSlot> Slots() const;
  void ApplyPlace(WaveNav* view, const vek::ViewPlace& place);
  void RetireView(std::unique_ptr<WaveNav> view);
  void RefreshAll(bool recompute);
  void OverviewSync(bool repaint);
  void CreateSpectrumAndOverview();
  void SendToDialog(UINT message, WPARAM w = 0, LPARAM l = 0) const;
  HWND DialogWindow() const;
  // Calls op for every view in number order; true when any call returned true.
  template <typename Op>
  bool ForEachView(Op op);
  template <typename Change>
  int ChangeEveryView(bool refresh, Change change);
  template <typename Change>
  int ChangeSpectrumSetting(Change change);
  // The first view's record while a file is loaded, else none.
  const vek::SourceFile* FirstRecord() const;
  // While the host streams, the next cycle plays from the views' cursor
  // (a move by the user).
  void PlayFromCursor();
  // The views' cursor becomes the play position, once the processing
  // thread has moved it and taken up every move asked for.
  void FollowPlayPosition();

  HWND dialogWindow;
  HostProtocol* host;
  bool loading = false;   // the load dialog runs: no other open may start
  bool scanning = false;  // the scan dialog runs: the spectrum's records stay
  int loaded = 0;
  vek::SourceFile source;    // the record of the file loaded last
  RECT waveArea;
  RECT spectrumArea;
  std::vector<std::unique_ptr<WaveNav>> views;  // in view-number order
  std::unique_ptr<FFTNav> spectrum;
  std::unique_ptr<TrackerNav> overview;
  std::atomic<uint8_t> streaming{0};
  vek::Playback playback;
  uint8_t realTimeScroll = 0;
  int autoScan = 0;
  double defaultTop = 32768.0;
  double defaultBottom = -32768.0;
  double dataMaximum = 0.0;
  double dataMinimum = 0.0;
  std::vector<double> channelMaxima;
  std::vector<double> channelMinima;
  std::vector<std::unique_ptr<WaveNav>> closedViews;  // hidden, awaiting deletion
};
