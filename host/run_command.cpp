// vekhost run: the plug-in driven by the options, in the order given.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio_file.h"
#include "command_line.h"
#include "commands.h"
#include "debug_capture.h"
#include "dialog_answerer.h"
#include "host_session.h"
#include "host_window.h"
#include "open_check.h"
#include "paths.h"
#include "plugin_host.h"
#include "png_file.h"
#include "preset_file.h"
#include "processor.h"
#include "screenshot.h"

namespace host {
namespace {

// Of the editor, dialog 16000.
constexpr int kSelectionStartField = 1002;
constexpr int kSelectionStopField = 1007;
constexpr int kLogScaleBox = 1013;
constexpr UINT kFftScanRequest = 32818;  // wParam first frame, lParam last frame
constexpr char kScanDialogCaption[] = "Scanning ...";

// What typing a number and moving on to the next field does: the text, then
// the field's lost-focus notice to its dialog.
bool TypeIntoField(HWND dialog, int id, int64_t value) {
  HWND field = GetDlgItem(dialog, id);
  if (!field) return false;
  SetWindowTextA(field, std::to_string(value).c_str());
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(field));
  return true;
}

// An automatic check box toggles itself on a click and tells its dialog.
void ClickButton(HWND dialog, HWND button) {
  const LRESULT state = SendMessageA(button, BM_GETCHECK, 0, 0);
  SendMessageA(button, BM_SETCHECK, state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

constexpr int kDefaultRawRate = 44100;  // what the plug-in plays a raw file at

constexpr char kNoDisplayMessage[] =
    "the plug-in could not create its editor window: there is no display (no X display, "
    "and the Wine prefix does not use the null display driver); run in the build's "
    "headless prefix: source scripts/wine-env.sh";

// Whether this process can make a window at all.
bool WindowsCanBeCreated() {
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!probe) return false;
  DestroyWindow(probe);
  return true;
}

// Turns every path of the steps into the host path the plug-in gets.
bool ResolvePaths(std::vector<RunStep>& steps, std::string& error) {
  for (RunStep& step : steps) {
    switch (step.action) {
      case Action::kPlugin:
        if (!ToPluginPath(step.text, step.text, error)) return false;
        break;
      case Action::kDebugLog:
      case Action::kHostLog:
      case Action::kOpen:
      case Action::kLoadPreset:
      case Action::kSavePreset:
      case Action::kScreenshot:
        if (!ToHostPath(step.text, step.text, error)) return false;
        break;
      case Action::kRender:
        if (!step.out.empty() && !ToHostPath(step.out, step.out, error)) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

const char* InputName(Action action) {
  switch (action) {
    case Action::kOpen: return "the recording of --open";
    case Action::kLoadPreset: return "the preset of --load-preset";
    case Action::kSavePreset: return "the preset of --save-preset";
    default: return nullptr;
  }
}

// A render's --out may not name a recording or a preset of the same
// command line, wherever they stand in it.
bool CheckOutputs(const std::vector<RunStep>& steps, std::string& error) {
  for (const RunStep& render : steps) {
    if (render.action != Action::kRender || render.out.empty()) continue;
    for (const RunStep& step : steps) {
      const char* name = InputName(step.action);
      if (name && SamePath(render.out, step.text)) {
        error = "--out " + render.out + " is " + name + " (" + step.text + "); the render would overwrite it";
        return false;
      }
    }
  }
  return true;
}

// Writes each cycle's pins interleaved into the output file. The file's
// channel count is the pin count at the start; pins added later are left
// out, pins removed later are written as zeros.
class RenderSink : public CycleSink {
 public:
  RenderSink(AudioFileWriter& writer, int channels, int width)
      : writer_(writer), channels_(channels), width_(width) {}

  void OnCycle(const PinBuffers& buffers, int pins, int frames) override {
    interleaved_.assign(static_cast<size_t>(frames) * channels_ * width_, 0);
    const int present = pins < channels_ ? pins : channels_;
    for (int c = 0; c < present; ++c) {
      const uint8_t* in = buffers.Data(c);
      uint8_t* out = &interleaved_[static_cast<size_t>(c) * width_];
      for (int f = 0; f < frames; ++f, in += width_, out += channels_ * width_)
        std::memcpy(out, in, width_);
    }
    if (pins != channels_) pinsChanged_ = true;
    writer_.Append(interleaved_.data(), interleaved_.size());
  }

  bool PinsChanged() const { return pinsChanged_; }

 private:
  AudioFileWriter& writer_;
  int channels_;
  int width_;
  std::vector<uint8_t> interleaved_;
  bool pinsChanged_ = false;
};

class Runner {
 public:
  explicit Runner(bool unattended) : unattended_(unattended) {}
  int Run(const std::vector<RunStep>& steps);

 private:
  int Apply(const RunStep& step);
  int EnsurePlugin();
  int Open(const std::string& path);
  std::vector<StateRecord> OpenFiles();
  std::string ReasonShownSince(size_t boxesBefore) const;
  size_t BoxesShown() const { return answerer_ ? answerer_->Boxes().size() : 0; }
  void AdoptOpenedFiles(const std::vector<StateRecord>& open, const std::string& firstName);
  void NoteRateMismatch() const;
  void NotePinsMismatch() const;
  int Render(int64_t frames, const std::string& out);
  int Screenshot(const std::string& path);
  int SavePreset(const std::string& path);
  int LoadPreset(const std::string& path);
  int Gui();
  int Scan(int64_t first, int64_t last);
  int TickLogScale();
  void Finish();

  bool unattended_;
  HostSession session_;
  DebugCapture debug_;
  std::string pluginPath_ = ExeDirectory() + "\\VekReader.dll";
  bool realtime_ = false;
  // --rate and --pins given so far: a value given on purpose is kept when
  // a file opens, one not given follows the file.
  bool rateGiven_ = false;
  bool pinsGiven_ = false;
  // A --display-state given before --gui stays in force in the window.
  bool displayStateGiven_ = false;
  // What the files open now ask for: the first one's path and sample rate
  // (0 for a raw file), the channels that have views (-1: nothing open).
  std::string firstFile_;
  int fileRate_ = 0;
  int shownChannels_ = -1;
  PluginLibrary library_;
  PluginInstance plugin_;
  std::unique_ptr<Processor> processor_;
  std::unique_ptr<DialogAnswerer> answerer_;
};

int Runner::Run(const std::vector<RunStep>& steps) {
  // The answerer's hook lives on this thread, the plug-in's UI thread.
  if (unattended_) answerer_.reset(new DialogAnswerer(session_.Log()));
  for (const RunStep& step : steps) {
    const int code = Apply(step);
    if (code != kExitOk) {
      Finish();
      return code;
    }
  }
  // A run without any step that needs the plug-in still loads and creates
  // it once: the smallest check that a library works with this host.
  const int code = EnsurePlugin();
  Finish();
  return code;
}

int Runner::Apply(const RunStep& step) {
  switch (step.action) {
    case Action::kPlugin:
      pluginPath_ = step.text;
      return kExitOk;
    case Action::kRate:
      session_.SetSampleRate(static_cast<int>(step.number));
      rateGiven_ = true;
      NoteRateMismatch();
      return kExitOk;
    case Action::kBlock:
      session_.SetBlockFrames(static_cast<int>(step.number));
      return kExitOk;
    case Action::kType:
      session_.SetSampleType(*FindSampleType(step.text));
      return kExitOk;
    case Action::kPins:
      session_.SetOutputPins(static_cast<int>(step.number));
      session_.Log().Line("note pins=%d", static_cast<int>(step.number));
      pinsGiven_ = true;
      NotePinsMismatch();
      return kExitOk;
    case Action::kFill:
      session_.SetFillByte(static_cast<uint8_t>(step.number));
      return kExitOk;
    case Action::kRealtime:
      realtime_ = true;
      return kExitOk;
    case Action::kDebugLog:
      if (!debug_.Start(step.text)) return Fail(kExitFailure, "cannot write debug log " + step.text);
      OutputDebugStringA("vekhost: capturing debugger output\n");
      return kExitOk;
    case Action::kHostLog:
      if (!session_.Log().Open(step.text)) return Fail(kExitFailure, "cannot write host log " + step.text);
      return kExitOk;
    case Action::kDisplayState: {
      const int code = EnsurePlugin();
      if (code != kExitOk) return code;
      session_.Log().Line("call SetDisplayState code=%d", static_cast<int>(step.number));
      plugin_.ops().setDisplayState(plugin_.get(), static_cast<int>(step.number));
      displayStateGiven_ = true;
      return kExitOk;
    }
    case Action::kOpen:
      return Open(step.text);
    case Action::kLoadPreset:
      return LoadPreset(step.text);
    case Action::kSavePreset:
      return SavePreset(step.text);
    case Action::kRender:
      return Render(step.number, step.out);
    case Action::kScreenshot:
      return Screenshot(step.text);
    case Action::kGui:
      return Gui();
    case Action::kScan:
      return Scan(step.number, step.last);
    case Action::kLogScale:
      return TickLogScale();
  }
  return kExitOk;
}

int Runner::EnsurePlugin() {
  if (plugin_) return kExitOk;
  std::string error;
  if (!library_.Load(pluginPath_, error)) return Fail(kExitFailure, error);
  session_.Log().Line("call LoadEffect plugin=\"%s\"", OneLine(pluginPath_).c_str());
  if (!plugin_.Create(library_, &HostSession::Callback, error)) return Fail(kExitFailure, error);
  // Without a display no window can be made, the plug-in's editor neither;
  // everything the plug-in does happens in that editor.
  if (!EditorWindow(plugin_) && !WindowsCanBeCreated()) return Fail(kExitFailure, kNoDisplayMessage);
  processor_.reset(new Processor(session_, plugin_));
  if (answerer_) answerer_->IgnoreWindow(EditorWindow(plugin_));
  return kExitOk;
}

int Runner::Open(const std::string& path) {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  const size_t boxesBefore = BoxesShown();
  session_.Log().Line("call OpenFileByName path=\"%s\"", OneLine(path).c_str());
  // Whether the plug-in takes the file is its own business; the host only
  // looks afterwards, so that a refused file does not go on as if opened.
  plugin_.ops().openFileByName(plugin_.get(), 0, path.c_str(), 0);
  PumpMessagesFor(0);
  const std::vector<StateRecord> open = OpenFiles();
  if (!NamesFile(open, path))
    return Fail(kExitFailure, NotOpenedMessage(path, ReasonShownSince(boxesBefore)));
  // The open replaced what was open: the first record is this file.
  AdoptOpenedFiles(open, path);
  std::printf("open: %s (output pins now %d)\n", path.c_str(), session_.OutputPins());
  return kExitOk;
}

// OpenFileByName answers nothing: what the plug-in saves as its state is
// what the host can see of the files it holds.
std::vector<StateRecord> Runner::OpenFiles() {
  session_.BeginPresetSave();
  session_.Log().Line("call SaveState purpose=\"see what is open\"");
  plugin_.ops().saveState(plugin_.get());
  return StateRecords(session_.SavedPreset());
}

// The reason of the last refusal box the plug-in showed since then.
std::string Runner::ReasonShownSince(size_t boxesBefore) const {
  if (!answerer_) return std::string();
  const std::vector<ShownBox>& boxes = answerer_->Boxes();
  for (size_t i = boxes.size(); i > boxesBefore; --i) {
    const std::string reason = PluginReason(boxes[i - 1].caption, boxes[i - 1].text);
    if (!reason.empty()) return reason;
  }
  return std::string();
}

// A host gives the plug-in as many output pins as it fills and answers
// the sample rate of what it plays: the first file's (a raw file plays at
// 44100 Hz), unless --rate or --pins said otherwise.
void Runner::AdoptOpenedFiles(const std::vector<StateRecord>& open, const std::string& firstName) {
  if (open.empty()) return;
  firstFile_ = firstName;
  fileRate_ = WaveSampleRate(firstFile_);
  shownChannels_ = ShownChannels(open);
  if (!rateGiven_) {
    const int rate = fileRate_ > 0 ? fileRate_ : kDefaultRawRate;
    session_.SetSampleRate(rate);
    session_.Log().Line("note rate=%d", rate);
  }
  NoteRateMismatch();
  if (!pinsGiven_ && shownChannels_ != session_.OutputPins()) {
    session_.SetOutputPins(shownChannels_);
    session_.Log().Line("note pins=%d", shownChannels_);
  }
  NotePinsMismatch();
}

void Runner::NoteRateMismatch() const {
  if (fileRate_ <= 0 || fileRate_ == session_.SampleRate()) return;
  std::fprintf(stderr, "vekhost: note: --rate %d is not the %d Hz of %s; the host answers %d Hz as asked\n",
               session_.SampleRate(), fileRate_, firstFile_.c_str(), session_.SampleRate());
  std::fflush(stderr);
}

void Runner::NotePinsMismatch() const {
  if (shownChannels_ < 0 || shownChannels_ == session_.OutputPins()) return;
  std::fprintf(stderr,
               "vekhost: note: --pins %d, but the plug-in shows %d channel%s; it leaves the "
               "buffers alone until the counts match\n",
               session_.OutputPins(), shownChannels_, shownChannels_ == 1 ? "" : "s");
  std::fflush(stderr);
}

int Runner::Render(int64_t frames, const std::string& out) {
  int code = EnsurePlugin();
  if (code != kExitOk) return code;
  const SampleType& type = session_.Type();
  const int channels = session_.OutputPins();
  const AudioFormat format{type.waveTag, channels, session_.SampleRate(), type.width * 8};
  AudioFileWriter writer;
  std::unique_ptr<RenderSink> sink;
  if (!out.empty()) {
    // Compared by division: frames up to the option's limit times the frame
    // size would wrap a 64-bit product.
    const uint64_t frameBytes = static_cast<uint64_t>(channels) * type.width;
    if (frameBytes > 0 && static_cast<uint64_t>(frames) > MaxWaveDataBytes(format) / frameBytes)
      return Fail(kExitUsage, "--render " + std::to_string(frames) + " is too long for one file");
    if (!writer.Open(out, format)) return Fail(kExitFailure, "cannot write " + out);
    sink.reset(new RenderSink(writer, channels, type.width));
  }

  session_.Log().Line("call Start");
  plugin_.ops().start(plugin_.get());
  if (!processor_->Begin(frames, realtime_, sink.get())) {
    plugin_.ops().stop(plugin_.get());
    return Fail(kExitFailure, "cannot start the processing thread");
  }
  processor_->WaitPumping();
  session_.Log().Line("call Stop");
  plugin_.ops().stop(plugin_.get());

  if (sink && sink->PinsChanged())
    std::fprintf(stderr, "vekhost: the pin count changed during the render; the file keeps %d\n",
                 channels);
  if (!out.empty() && !writer.Finish()) return Fail(kExitFailure, "cannot write " + out);
  std::printf("rendered: %lld frames in %lld cycles, %d pins, %s%s%s\n",
              static_cast<long long>(processor_->FramesDone()),
              static_cast<long long>(processor_->Cycles()), channels, type.name,
              out.empty() ? "" : " -> ", out.c_str());
  return kExitOk;
}

int Runner::Screenshot(const std::string& path) {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  HWND editor = EditorWindow(plugin_);
  if (!editor || !IsWindow(editor)) return Fail(kExitFailure, "the plug-in has no editor window");
  const bool wasVisible = IsWindowVisible(editor) != FALSE;
  ShowWindow(editor, SW_SHOWNORMAL);
  UpdateWindow(editor);
  PumpMessagesFor(300);
  Picture picture;
  const bool captured = CaptureWindow(editor, picture);
  if (!wasVisible) ShowWindow(editor, SW_HIDE);
  if (!captured) return Fail(kExitFailure, "cannot capture the editor window");
  if (!WritePng(path, picture.width, picture.height, picture.rgb))
    return Fail(kExitFailure, "cannot write " + path);
  std::printf("screenshot: %dx%d -> %s\n", picture.width, picture.height, path.c_str());
  return kExitOk;
}

int Runner::SavePreset(const std::string& path) {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  size_t bytes = 0;
  std::string error;
  if (!SavePresetFile(session_, plugin_, path, bytes, error)) return Fail(kExitFailure, error);
  std::printf("preset saved: %u bytes -> %s\n", static_cast<unsigned>(bytes), path.c_str());
  return kExitOk;
}

int Runner::LoadPreset(const std::string& path) {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  size_t bytes = 0;
  std::string error;
  std::vector<uint8_t> preset;
  const size_t boxesBefore = BoxesShown();
  if (!LoadPresetFile(session_, plugin_, path, bytes, error, &preset)) return Fail(kExitFailure, error);
  PumpMessagesFor(0);
  // Restored is what the plug-in now holds of the files the preset names;
  // a file that was open before and stays open does not count.
  const std::vector<StateRecord> named = StateRecords(preset);
  const std::vector<StateRecord> open = OpenFiles();
  bool restored = false;
  for (const StateRecord& record : open) restored = restored || NamesFile(named, record.path);
  if (!restored) {
    if (named.empty()) return Fail(kExitFailure, "nothing restored from " + path + ": it names no file");
    std::string reason = ReasonShownSince(boxesBefore);
    if (reason.empty()) reason = RefusalReason(named.front().path);
    return Fail(kExitFailure, "nothing restored from " + path + ": none of the files it names opened (" +
                                  named.front().path + (reason.empty() ? "" : ": " + reason) + ")");
  }
  AdoptOpenedFiles(open, open.front().path);
  std::printf("preset loaded: %u bytes from %s (output pins now %d)\n",
              static_cast<unsigned>(bytes), path.c_str(), session_.OutputPins());
  return kExitOk;
}

// The selection is typed into the editor's Selection fields and confirmed
// as leaving each field confirms it; then the editor gets the request a
// waveform view sends for its "FFT Scan" item. The scan dialog runs inside
// that send and ends by itself.
int Runner::Scan(int64_t first, int64_t last) {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  HWND editor = EditorWindow(plugin_);
  if (!editor || !IsWindow(editor)) return Fail(kExitFailure, "the plug-in has no editor window");
  // The plug-in scans frames before the end of each file and runs an empty
  // scan of a stretch past it: refused here, with the file's length.
  const std::vector<StateRecord> open = OpenFiles();
  const std::string range = std::to_string(first) + " " + std::to_string(last);
  if (open.empty())
    return Fail(kExitFailure, "the plug-in ran no scan of frames " + std::to_string(first) + " to " +
                                  std::to_string(last) + ": no file is open (--open or --load-preset one first)");
  int64_t lastFrame = -1;
  for (const StateRecord& record : open) lastFrame = std::max(lastFrame, LastFrameOf(record));
  if (lastFrame >= 0 && first >= lastFrame) {
    const std::string files = open.size() > 1         ? std::string("the open files")
                              : NamesFile(open, firstFile_) ? firstFile_
                                                            : open.front().path;
    return Fail(kExitFailure, "--scan " + range + " lies outside " + files + ", whose frames are 0 to " +
                                  std::to_string(lastFrame));
  }
  if (!TypeIntoField(editor, kSelectionStartField, first) ||
      !TypeIntoField(editor, kSelectionStopField, last))
    return Fail(kExitFailure, "the editor has no Selection fields");
  PumpMessagesFor(0);
  const int dialogsBefore = answerer_ ? answerer_->DialogsSeen(kScanDialogCaption) : 0;
  session_.Log().Line("send FFTScan first=%lld last=%lld", static_cast<long long>(first),
                      static_cast<long long>(last));
  SendMessageA(editor, kFftScanRequest, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
  PumpMessagesFor(0);
  if (answerer_ && answerer_->DialogsSeen(kScanDialogCaption) == dialogsBefore)
    return Fail(kExitFailure, "the plug-in ran no scan of frames " + std::to_string(first) + " to " +
                                  std::to_string(last) + " (is a file open, and is it long enough?)");
  std::printf("scan: frames %lld to %lld%s\n", static_cast<long long>(first),
              static_cast<long long>(last),
              lastFrame >= 0 && last > lastFrame
                  ? (" (stopped at the last frame, " + std::to_string(lastFrame) + ")").c_str()
                  : "");
  return kExitOk;
}

// A click on the "LogScale" box, unless it is ticked already.
int Runner::TickLogScale() {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  HWND editor = EditorWindow(plugin_);
  HWND box = editor ? GetDlgItem(editor, kLogScaleBox) : nullptr;
  if (!box) return Fail(kExitFailure, "the editor has no LogScale box");
  if (SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    session_.Log().Line("click LogScale");
    ClickButton(editor, box);
    PumpMessagesFor(0);
  }
  if (SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED)
    return Fail(kExitFailure, "the LogScale box did not tick");
  std::printf("log scale: on\n");
  return kExitOk;
}

int Runner::Gui() {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  return RunHostWindow(session_, plugin_, *processor_, !displayStateGiven_);
}

void Runner::Finish() {
  if (processor_) {
    processor_->RequestStop();
    processor_->WaitPumping();
  }
  processor_.reset();
  if (plugin_) session_.Log().Line("call Destroy");
  plugin_.Destroy();
  library_.Unload();
  answerer_.reset();
  debug_.Stop();
  std::fflush(stdout);
}

}  // namespace

int RunCommand(const std::vector<std::string>& args) {
  std::vector<RunStep> steps;
  std::string error;
  if (!ParseRunOptions(args, steps, error)) return Fail(kExitUsage, error);
  // Before any step runs: a path that cannot be handed over, or a render
  // that would overwrite an input, must not leave half a run behind.
  if (!ResolvePaths(steps, error) || !CheckOutputs(steps, error)) return Fail(kExitUsage, error);
  bool gui = false;
  for (const RunStep& step : steps) gui = gui || step.action == Action::kGui;
  Runner runner(!gui);
  return runner.Run(steps);
}

}  // namespace host
