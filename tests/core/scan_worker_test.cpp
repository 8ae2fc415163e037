// The scan as its dialog runs it: on a worker thread that talks to the
// dialog's thread only by messages (the first one sent and answered, the
// progress and the end posted) and by the stop event, the dialog reading
// the state only once the worker has ended. Run under ThreadSanitizer too
// (the tsan preset).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/thread_support.h"
#include "source/source_file.h"
#include "spectrum/scan_core.h"

namespace {

int32_t Tone(int, int frame, int channel) { return (frame * (channel + 3) * 7919) % 20001 - 10000; }

// Both channels of a made-up raw 32-bit stereo file read through `stream`.
std::vector<vek::SourceFile> StereoRecords(std::shared_ptr<const vek::ByteStream> stream) {
  vek::SourceFile r;
  r.type = vek::kTypeI32;
  r.audioStream = std::move(stream);
  EXPECT_TRUE(vek::SetRawLayout(r, r.audioStream->Size(), 2, 44100));
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  std::vector<vek::SourceFile> records = {r, r};
  records[1].channelIndex = 1;
  return records;
}

std::shared_ptr<const vek::ByteStream> ToneStream() {
  return std::make_shared<vek_test::MadeUpStream>(0, 2, 30000, Tone);
}

vek::ScanInputs InputsFor(const std::vector<vek::SourceFile>& records) {
  vek::ScanInputs in;
  in.startFrame = 0;
  in.endFrame = 20000;
  in.records = records.data();
  in.channelCount = static_cast<int32_t>(records.size());
  in.settings = vek::ScanSettingsFromLists(256, vek::WindowHann, 0.5);
  // One helper: the order of the progress messages is then the blocks'
  // order, the same on every run (the scan's own tests compare helper
  // counts).
  in.settings.threadCount = 1;
  return in;
}

enum class Kind { kInit, kUpdate, kEnd };
struct Message {
  Kind kind;
  int32_t value;
};

// The dialog and its worker. The worker's calls become messages in one
// queue; the first one waits for the dialog's answer, as a sent message
// does. The stop event resets when the worker sees it.
class ScanDialog final : public vek::ScanProgress {
 public:
  explicit ScanDialog(const vek::ScanInputs& inputs) : inputs_(inputs) {}
  ~ScanDialog() override { JoinWorker(); }

  void StartWorker() {
    worker_ = std::thread([this] {
      vek::RunFftScan(inputs_, *this, state);
      // Read before the post: once the end is out the dialog may go.
      if (!state.stopFlag) Post({Kind::kEnd, 0});
    });
  }
  // The dialog's thread: the next message, waiting for one.
  Message Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty(); });
    const Message m = queue_.front();
    queue_.pop_front();
    return m;
  }
  void AnswerInit() {
    std::lock_guard<std::mutex> lock(mutex_);
    answered_ = true;
    changed_.notify_all();
  }
  // The dialog's Stop: the flag cleared while the worker may read it, then
  // the event.
  void Stop() {
    state.stopFlag = false;
    stopEvent_.store(true);
  }
  void JoinWorker() {
    if (worker_.joinable()) worker_.join();
  }
  // Messages left once the worker has ended.
  std::deque<Message> Left() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_;
  }

  vek::ScanState state;

 private:
  void InitProgress(int32_t total) override {
    Post({Kind::kInit, total});
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return answered_; });
  }
  void UpdateProgress(int32_t framesDone) override { Post({Kind::kUpdate, framesDone}); }
  bool StopSignalled() override { return stopEvent_.exchange(false); }

  void Post(const Message& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(m);
    changed_.notify_all();
  }

  const vek::ScanInputs inputs_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  bool answered_ = false;
  std::atomic<bool> stopEvent_{false};
};

// The same scan on the test's own thread, without messages: what it
// reports and its spectra.
struct ScanHere final : vek::ScanProgress {
  explicit ScanHere(const vek::ScanInputs& in) { vek::RunFftScan(in, *this, state); }
  void InitProgress(int32_t frames) override { total = frames; }
  void UpdateProgress(int32_t framesDone) override { updates.push_back(framesDone); }
  bool StopSignalled() override { return false; }

  int32_t total = -1;
  std::vector<int32_t> updates;
  vek::ScanState state;
};

TEST(ScanWorker, TheDialogReadsTheResultOnceTheWorkerHasEnded) {
  const std::vector<vek::SourceFile> records = StereoRecords(ToneStream());
  ScanDialog dialog(InputsFor(records));
  dialog.StartWorker();
  int32_t total = -1;
  std::vector<int32_t> updates;
  for (Message m = dialog.Next(); m.kind != Kind::kEnd; m = dialog.Next()) {
    if (m.kind == Kind::kInit) {
      total = m.value;
      dialog.AnswerInit();
    } else {
      updates.push_back(m.value);
    }
  }
  dialog.JoinWorker();
  EXPECT_FALSE(dialog.state.stopFlag);
  const ScanHere here(InputsFor(records));
  ASSERT_EQ(here.state.result.size(), 2u);
  EXPECT_GT(here.updates.size(), 10u);
  EXPECT_EQ(total, here.total);
  EXPECT_EQ(updates, here.updates) << "every progress message, in order";
  EXPECT_EQ(dialog.state.result, here.state.result) << "the same spectra as on one thread";
  dialog.state.ReleaseBuffers();
}

TEST(ScanWorker, AStopWhileTheFirstMessageWaitsEndsTheScanBeforeItsFirstBlock) {
  const std::vector<vek::SourceFile> records = StereoRecords(ToneStream());
  ScanDialog dialog(InputsFor(records));
  dialog.StartWorker();
  ASSERT_EQ(dialog.Next().kind, Kind::kInit);
  dialog.Stop();
  dialog.AnswerInit();
  dialog.JoinWorker();
  EXPECT_TRUE(dialog.state.stopFlag) << "the scan saw the stop";
  EXPECT_TRUE(dialog.Left().empty()) << "no progress and no end after the stop";
  dialog.state.ReleaseBuffers();
}

TEST(ScanWorker, AStopWhileABlockIsReadEndsTheScanAfterThatBlock) {
  auto gate = std::make_shared<vek_test::GatedStream>(ToneStream());
  const std::vector<vek::SourceFile> records = StereoRecords(gate);
  ScanDialog dialog(InputsFor(records));
  gate->HoldNextRead();
  dialog.StartWorker();
  ASSERT_EQ(dialog.Next().kind, Kind::kInit);
  dialog.AnswerInit();
  gate->WaitUntilHeld();
  dialog.Stop();
  gate->Release();
  dialog.JoinWorker();
  EXPECT_TRUE(dialog.state.stopFlag);
  for (const Message& m : dialog.Left()) EXPECT_NE(m.kind, Kind::kEnd) << "a stopped scan posts no end";
  dialog.state.ReleaseBuffers();
}

}  // namespace
