// The players filling on a processing thread of their own while the
// user-interface thread moves the cursor, ticks and changes the files, as
// the host and the plug-in do: every move is played, once, and every
// sample heard is silence or the sample of the file its pin shows, at the
// play position. Run under ThreadSanitizer too (the tsan preset).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/thread_support.h"
#include "source/source_file.h"
#include "wave/output_convert.h"
#include "wave/playback.h"

namespace {

constexpr int kBlock = 64;

// Files 0 to 52, channels 0 to 7, frames below 4999999: never 0.
int32_t SampleValue(int file, int frame, int channel) {
  return file * 40000000 + channel * 5000000 + frame + 1;
}

// What a sample value names.
struct Heard {
  int file, channel, frame;
};
Heard Decode(int32_t v) { return {v / 40000000, v % 40000000 / 5000000, v % 5000000 - 1}; }

// The channel records of a made-up raw 32-bit file, as its views hold them.
std::vector<vek::SourceFile> MadeUpFile(int file, int channels, int frames) {
  vek::SourceFile r;
  r.type = vek::kTypeI32;
  r.audioStream = std::make_shared<vek_test::MadeUpStream>(file, channels, frames, SampleValue);
  EXPECT_TRUE(vek::SetRawLayout(r, r.audioStream->Size(), channels, 44100));
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  std::vector<vek::SourceFile> records(static_cast<size_t>(channels), r);
  for (int c = 0; c < channels; ++c) records[static_cast<size_t>(c)].channelIndex = c;
  return records;
}

std::vector<const vek::SourceFile*> Pointers(const std::vector<vek::SourceFile>& records) {
  std::vector<const vek::SourceFile*> p;
  for (const auto& r : records) p.push_back(&r);
  return p;
}

// The host's pins of one cycle, 32-bit integers.
struct Pins {
  explicit Pins(size_t count) : samples(count, std::vector<int32_t>(kBlock)) {}
  vek::OutputPin Pin(size_t p) { return {samples[p].data(), vek::kOutputInt32, kBlock}; }
  std::vector<std::vector<int32_t>> samples;
};

// The frame every pin of a cycle played from, checking that each pin heard
// its own file and channel, frame after frame, or silence. -1 for a cycle
// of silence only; a fault is described in *fault (the first one kept).
int CheckCycle(const Pins& pins, const std::vector<vek::SourceFile>& views,
               const std::vector<int>& fileOfView, std::string* fault) {
  int start = -1;
  for (size_t p = 0; p < views.size(); ++p) {
    for (int k = 0; k < kBlock; ++k) {
      const int32_t v = pins.samples[p][static_cast<size_t>(k)];
      if (v == 0) continue;
      const Heard h = Decode(v);
      if (start < 0) start = h.frame - k;
      const bool right = h.file == fileOfView[p] && h.channel == views[p].channelIndex && h.frame == start + k;
      if (!right && fault->empty())
        *fault = "pin " + std::to_string(p) + " sample " + std::to_string(k) + " = " +
                 std::to_string(v) + ", cycle from " + std::to_string(start);
    }
  }
  return start;
}

TEST(PlaybackThreads, AMoveMadeWhileABlockIsReadIsPlayedNext) {
  std::vector<vek::SourceFile> views = MadeUpFile(0, 1, 10000);
  auto gate = std::make_shared<vek_test::GatedStream>(views[0].audioStream);
  views[0].audioStream = gate;
  views[0].cursor = views[0].selectionEnd = 100;
  vek::Playback playback;
  playback.Start(Pointers(views), kBlock);
  gate->HoldNextRead();
  Pins first(1), second(1);
  std::thread processing([&] {
    for (Pins* pins : {&first, &second}) {
      playback.BeginCycle();
      playback.Fill(views[0], pins->Pin(0));
    }
  });
  gate->WaitUntilHeld();
  // The user clicks while the processing thread reads the block at 100.
  playback.RequestPosition(7000);
  views[0].cursor = views[0].selectionEnd = 7000;
  int frame = -1;
  EXPECT_FALSE(playback.TakeNewPosition(&frame)) << "a tick meanwhile leaves the click on screen";
  gate->Release();
  processing.join();
  EXPECT_EQ(Decode(first.samples[0][0]).frame, 100);
  EXPECT_EQ(Decode(second.samples[0][0]).frame, 7000) << "the click wins over the block read meanwhile";
  ASSERT_TRUE(playback.TakeNewPosition(&frame));
  EXPECT_EQ(frame, 7000 + kBlock);
}

TEST(PlaybackThreads, EveryMoveIsPlayedOnceWhileCyclesRun) {
  std::vector<vek::SourceFile> views = MadeUpFile(0, 2, 4000000);
  const std::vector<int> fileOfView = {0, 0};
  vek::Playback playback;
  playback.Start(Pointers(views), kBlock);

  std::atomic<bool> stop{false};
  std::vector<int> cycleStarts;  // the processing thread's until it is joined
  std::string fault;
  std::thread processing([&] {
    Pins pins(2);
    while (!stop.load()) {
      playback.BeginCycle();
      for (size_t p = 0; p < 2; ++p) playback.Fill(views[p], pins.Pin(p));
      cycleStarts.push_back(CheckCycle(pins, views, fileOfView, &fault));
      std::this_thread::yield();
    }
  });

  // The user-interface thread: a move, written into the views as the
  // plug-in does, then ticks until the views get the play position back.
  // Moves alternate between two places inside a block, so that a block
  // going on from the one before never looks like a move.
  std::mt19937 random(21);
  std::vector<int> moves;
  std::string wrongTick;
  for (int i = 0; i < 1000 && wrongTick.empty(); ++i) {
    const int frame = std::uniform_int_distribution<int>(0, 40000)(random) * kBlock + (i % 2 ? 11 : 3);
    playback.RequestPosition(frame);
    for (auto& v : views) v.cursor = v.selectionEnd = frame;
    moves.push_back(frame);
    int shown = -1;
    while (!playback.TakeNewPosition(&shown)) std::this_thread::yield();
    if (shown < frame || (shown - frame) % kBlock != 0)
      wrongTick = "move to " + std::to_string(frame) + ", tick shows " + std::to_string(shown);
    for (auto& v : views) v.cursor = v.selectionEnd = shown;
  }
  stop.store(true);
  processing.join();
  EXPECT_EQ(wrongTick, "");
  EXPECT_EQ(fault, "");

  // Each cycle goes on from the one before or starts at the next move.
  size_t next = 0;
  int previous = -kBlock;
  for (size_t c = 0; c < cycleStarts.size(); ++c) {
    const int start = cycleStarts[c];
    if (next < moves.size() && start == moves[next])
      ++next;
    else
      ASSERT_EQ(start, previous + kBlock) << "cycle " << c << ", moves played so far " << next;
    previous = start;
  }
  EXPECT_EQ(next, moves.size()) << "every move was played";
}

// The plug-in's rules around a change of the files: the processing thread
// runs a cycle only under the host's lock, and writes silence while a
// change is under way; the user-interface thread marks a change under the
// lock, changes the views' records outside it, and restarts the players
// under it (the views first take the play position, so that playing goes
// on where it was).
struct HostModel {
  std::mutex lock;  // the host's processing lock
  bool changing = false;
  std::vector<vek::SourceFile> views;  // in view-number order
  std::vector<int> fileOfView;
  vek::Playback playback;

  void TakePlayPosition() {
    int frame = 0;
    if (!playback.TakeNewPosition(&frame)) return;
    for (auto& v : views) v.cursor = v.selectionEnd = frame;
  }
  template <typename Change>
  void ChangeViews(Change change) {
    {
      std::lock_guard<std::mutex> hold(lock);
      changing = true;
    }
    change();
    int total = 0;
    for (const auto& v : views) total = std::max(total, static_cast<int>(vek::LastFrame(v)));
    for (auto& v : views) v.totalLength = total;
    std::lock_guard<std::mutex> hold(lock);
    TakePlayPosition();
    playback.Stop();
    playback.Start(Pointers(views), kBlock);
    changing = false;
  }
};

TEST(PlaybackThreads, FilesOpenAddAndCloseBetweenCycles) {
  HostModel host;
  host.ChangeViews([&] {
    host.views = MadeUpFile(0, 2, 200000);
    host.fileOfView = {0, 0};
  });

  std::atomic<bool> stop{false};
  std::atomic<int> cycles{0};
  int silentCycles = 0;
  std::string fault;
  // Each change waits for a cycle of its own, however slowly the machine
  // schedules the processing thread (bounded: a thread that stopped filling
  // fails the count below instead of hanging).
  auto awaitCycleAfter = [&](int seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cycles.load() <= seen && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  };
  std::thread processing([&] {
    Pins pins(8);
    while (!stop.load()) {
      {
        std::lock_guard<std::mutex> hold(host.lock);
        if (host.changing) {
          ++silentCycles;
        } else {
          host.playback.BeginCycle();
          for (size_t p = 0; p < host.views.size(); ++p) host.playback.Fill(host.views[p], pins.Pin(p));
          CheckCycle(pins, host.views, host.fileOfView, &fault);
          ++cycles;
        }
      }
      std::this_thread::yield();
    }
  });

  awaitCycleAfter(0);
  std::mt19937 random(7);
  int nextFile = 1;
  for (int round = 0; round < 45; ++round) {
    const int cyclesBefore = cycles.load();
    const int channels = 1 + round % 3;
    const int frames = 50000 + 30000 * (round % 4);
    switch (round % 3) {
      case 0:  // another file opened: it plays from its start
        host.ChangeViews([&] {
          host.playback.RequestPosition(0);
          host.views = MadeUpFile(nextFile, channels, frames);
          host.fileOfView.assign(host.views.size(), nextFile);
        });
        break;
      case 1:  // a file added at the views' cursor
        host.ChangeViews([&] {
          for (vek::SourceFile r : MadeUpFile(nextFile, channels, frames)) {
            r.cursor = host.views[0].cursor;
            r.selectionEnd = host.views[0].selectionEnd;
            host.views.push_back(r);
            host.fileOfView.push_back(nextFile);
          }
        });
        break;
      default:  // the last view closed
        if (host.views.size() > 1)
          host.ChangeViews([&] {
            host.views.pop_back();
            host.fileOfView.pop_back();
          });
        break;
    }
    ++nextFile;
    // Clicks and ticks between the changes, outside the host's lock.
    for (int i = 0; i < 8; ++i) {
      const int frame = std::uniform_int_distribution<int>(0, host.views[0].totalLength)(random);
      host.playback.RequestPosition(frame);
      for (auto& v : host.views) v.cursor = v.selectionEnd = frame;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      host.TakePlayPosition();
    }
    awaitCycleAfter(cyclesBefore);
  }
  stop.store(true);
  processing.join();
  EXPECT_EQ(fault, "");
  EXPECT_GT(cycles.load(), 45);
}

}  // namespace
