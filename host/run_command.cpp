// vekhost run: the plug-in driven by the options, in the order given.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
  bool PluginHolds(const std::string& path);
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
      pluginPath_ = PluginPath(step.text);
      return kExitOk;
    case Action::kRate:
      session_.SetSampleRate(static_cast<int>(step.number));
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
      return kExitOk;
    case Action::kFill:
      session_.SetFillByte(static_cast<uint8_t>(step.number));
      return kExitOk;
    case Action::kRealtime:
      realtime_ = true;
      return kExitOk;
    case Action::kDebugLog: {
      const std::string path = HostPath(step.text);
      if (!debug_.Start(path)) return Fail(kExitFailure, "cannot write debug log " + path);
      OutputDebugStringA("vekhost: capturing debugger output\n");
      return kExitOk;
    }
    case Action::kHostLog: {
      const std::string path = HostPath(step.text);
      if (!session_.Log().Open(path)) return Fail(kExitFailure, "cannot write host log " + path);
      return kExitOk;
    }
    case Action::kDisplayState: {
      const int code = EnsurePlugin();
      if (code != kExitOk) return code;
      session_.Log().Line("call SetDisplayState code=%d", static_cast<int>(step.number));
      plugin_.ops().setDisplayState(plugin_.get(), static_cast<int>(step.number));
      return kExitOk;
    }
    case Action::kOpen:
      return Open(HostPath(step.text));
    case Action::kLoadPreset:
      return LoadPreset(HostPath(step.text));
    case Action::kSavePreset:
      return SavePreset(HostPath(step.text));
    case Action::kRender:
      return Render(step.number, step.out.empty() ? std::string() : HostPath(step.out));
    case Action::kScreenshot:
      return Screenshot(HostPath(step.text));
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
  processor_.reset(new Processor(session_, plugin_));
  if (answerer_) answerer_->IgnoreWindow(EditorWindow(plugin_));
  return kExitOk;
}

int Runner::Open(const std::string& path) {
  const int code = EnsurePlugin();
  if (code != kExitOk) return code;
  session_.Log().Line("call OpenFileByName path=\"%s\"", OneLine(path).c_str());
  // Whether the plug-in takes the file is its own business; the host only
  // looks afterwards, so that a refused file does not go on as if opened.
  plugin_.ops().openFileByName(plugin_.get(), 0, path.c_str(), 0);
  PumpMessagesFor(0);
  if (!PluginHolds(path)) return Fail(kExitFailure, NotOpenedMessage(path));
  std::printf("open: %s (output pins now %d)\n", path.c_str(), session_.OutputPins());
  return kExitOk;
}

// OpenFileByName answers nothing: what the plug-in saves as its state is
// what the host can see of the files it holds.
bool Runner::PluginHolds(const std::string& path) {
  session_.BeginPresetSave();
  session_.Log().Line("call SaveState purpose=\"see what is open\"");
  plugin_.ops().saveState(plugin_.get());
  return StateNamesFile(session_.SavedPreset(), path);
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
  if (!LoadPresetFile(session_, plugin_, path, bytes, error)) return Fail(kExitFailure, error);
  PumpMessagesFor(0);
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
  std::printf("scan: frames %lld to %lld\n", static_cast<long long>(first),
              static_cast<long long>(last));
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
  return RunHostWindow(session_, plugin_, *processor_);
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
  bool gui = false;
  for (const RunStep& step : steps) gui = gui || step.action == Action::kGui;
  Runner runner(!gui);
  return runner.Run(steps);
}

}  // namespace host
