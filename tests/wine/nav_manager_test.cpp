// The navigation manager inside a real plug-in object under Wine: opening
// and adding files under the channel and sample-rate limits (message boxes
// answered headlessly), the stack layout, channel actions, streaming.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "spectrum/fft_nav.h"
#include "toolkit/trace.h"
#include "tracker/tracker_nav.h"
#include "wave/output_convert.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;
using wine_test::kDefaultScan;

// Each test drives the NavManager of a live plug-in. The base SetUp has to run first, because
// Nav() is read from what it builds. Files come from the helpers below, and the message boxes the
// manager raises are collected in `boxes`, so a test can check both what was refused and what the
// user was told.
class NavTest : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    nav = Nav();
    ASSERT_NE(nav, nullptr);
  }

  // A raw 16-bit file of `frames` frames whose samples are f(frame, channel).
  std::string Raw16(const std::string& name, int channels, int frames,
                    int (*f)(int, int) = [](int i, int c) { return (i * 7 + c * 1000) % 20000; }) {
    // A raw file carries no header, so a test has to pass the same channel count to Open again.
    // The default pattern stays within 0 ... 19999 and shifts each channel by 1000, so the
    // channels of one file differ.
    return WriteFile(name, wine_test::SampleBytes(wine_test::Frames16(channels, frames, f)));
  }
  // A `value` of 0 or more fills the file with that constant. A negative one, like the default,
  // selects a sawtooth from -1500 to 1499 over the interleaved sample index: index 230 gives 2990
  // - 1500 = 1490 and index 231 gives 3 - 1500 = -1497. A negative constant therefore cannot be
  // asked for here, and the test that needs one builds its file itself.
  std::string Wav16(const std::string& name, int channels, uint32_t rate, int frames, int value = -1) {
    const auto samples = wine_test::Interleaved16(static_cast<size_t>(frames) * channels, [value](size_t index) {
      const int i = static_cast<int>(index);
      return value >= 0 ? value : (i * 13) % 3000 - 1500;
    });
    return WriteFile(name, wine_test::Wave16(channels, rate, samples));
  }

  NavManager* nav = nullptr;
};

TEST_F(NavTest, FreshManagerHasOneEmptyViewAndNothingLoaded) {
  EXPECT_EQ(nav->ViewCount(), 1);
  EXPECT_EQ(nav->GetChannelCount(), 0) << "one view exists, but nothing is loaded";
  EXPECT_EQ(nav->GetViewEnd(), 0);
  EXPECT_EQ(nav->GetFrequencyMax(), 0.0);
  ASSERT_NE(nav->Spectrum(), nullptr);
  ASSERT_NE(nav->Overview(), nullptr);
  HWND dialog = plugIn->Dialog().hwnd();
  EXPECT_EQ(GetParent(nav->FirstView()->hwnd()), dialog);
  EXPECT_EQ(GetDlgCtrlID(nav->FirstView()->hwnd()), 456123);
  EXPECT_EQ(GetDlgCtrlID(nav->Overview()->hwnd()), 12356);
  EXPECT_EQ(nav->ZoomInX(true), 0) << "range operations refuse while nothing is loaded";
  EXPECT_EQ(nav->CloseAll(), 0);
}

TEST_F(NavTest, OpenWritesThePeakCacheAndShowsTheWholeFile) {
  const std::string path = Raw16("tone.i16", 2, 1000);
  ASSERT_TRUE(Open(path, 2, 48000));
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_EQ(nav->GetViewStart(), 0);
  EXPECT_EQ(nav->GetViewEnd(), 999);
  EXPECT_EQ(nav->GetCursorFrame(), 0);
  EXPECT_EQ(nav->GetSampleRate(), 48000);
  // The top of the frequency range is half the sample rate: 48000 / 2.
  EXPECT_EQ(nav->GetFrequencyMax(), 24000.0);
  // 8 entries of 128 frames (the last one short), 2 channels x 2 values x 2 bytes.
  EXPECT_EQ(wine_test::ReadBytes(dir.File("tone.vpk")).size(), 8u * 8u);
  // totalLength holds the index of the last frame, not a count: 1000 frames give 999, the same
  // number GetViewEnd returns. Both views hold the length of the one file, and each reads the
  // channel of its own number.
  for (const auto& v : nav->Views()) {
    EXPECT_EQ(v->Record().totalLength, 999);
    EXPECT_EQ(v->Record().channelIndex, v->GetViewNumber());
  }
}

// Equal minimum and maximum would leave a range of no height. A constant v is widened to 0.8 v ...
// 1.25 v, so 100 gives 80 ... 125. Scaling cannot widen 0, so silence gets the fixed range -1 ...
// 1.
TEST_F(NavTest, ConstantAndSilentFilesGetAnOpenAmplitudeRange) {
  struct Row {
    int value;
    double bottom;
    double top;
  };
  const Row rows[] = {
      // value  bottom  top
      {100, 80.0, 125.0},
      {0, -1.0, 1.0},
  };
  for (const Row& row : rows) {
    const std::string path = Wav16("constant" + std::to_string(row.value) + ".wav", 1, 44100, 300, row.value);
    ASSERT_TRUE(Open(path)) << row.value;
    EXPECT_DOUBLE_EQ(nav->GetAmplitudeBottom(), row.bottom) << row.value;
    EXPECT_DOUBLE_EQ(nav->GetAmplitudeTop(), row.top) << row.value;
  }
}

// With six channels open, three more make 9 and break the limit of 8, while one more makes 7 and
// gets as far as the rate check. three22.wav breaks both rules, so the text of its box shows which
// check runs first.
TEST_F(NavTest, ChannelAndRateLimitsWarnAndKeepWhatIsOpen) {
  const std::string six = Raw16("six.i16", 6, 500);
  const std::string two = Wav16("two.wav", 2, 44100, 400);
  const std::string three = Wav16("three.wav", 3, 44100, 400);
  const std::string otherRate = Wav16("rate.wav", 1, 22050, 400);
  const std::string threeOtherRate = Wav16("three22.wav", 3, 22050, 400);

  ASSERT_TRUE(Open(six, 6, 44100));
  ASSERT_EQ(nav->GetChannelCount(), 6);
  EXPECT_FALSE(Add(three));
  EXPECT_EQ(nav->GetChannelCount(), 6);
  EXPECT_FALSE(Add(threeOtherRate)) << "the channel check comes first";
  EXPECT_FALSE(Add(otherRate));
  EXPECT_EQ(nav->GetChannelCount(), 6);
  const std::vector<std::string> expected = {
      "Unable to handle more than\n8 channels.\n\n" + three + ":\n3 channels and 6 open, more than 8",
      "Unable to handle more than\n8 channels.\n\n" + threeOtherRate + ":\n3 channels and 6 open, more than 8",
      "Unable to add files with\ndifferent sample rates.\n\n" + otherRate +
          ":\n22050 Hz, not the 44100 Hz of the open files"};
  EXPECT_EQ(boxes.Texts(), expected);
  for (const auto& box : boxes.boxes()) EXPECT_EQ(box.caption, "Warning!");

  // The limit applies to the new file alone when it replaces what is open.
  boxes.Clear();
  ASSERT_TRUE(Open(two));
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_TRUE(boxes.boxes().empty());
  // The rate passed for the raw file has to match the 44100 Hz of two.wav, or the add would be
  // refused for its rate.
  ASSERT_TRUE(Add(Raw16("mono.i16", 1, 900), 1, 44100));
  EXPECT_EQ(nav->GetChannelCount(), 3);
  EXPECT_EQ(nav->FirstView()->Record().totalLength, 899) << "the longest file sets the total";
}

// Every refusal that needs no peak pass comes before the open file is
// closed: it stays open, as it was, and one warning says why.
TEST_F(NavTest, RefusedOpensKeepWhatIsOpenAndSayWhy) {
  struct Row {
    const char* name;
    Bytes bytes;
    const char* headline;
    const char* reason;
  };
  std::vector<int16_t> some(200, 5);
  const Bytes data = wine_test::SampleBytes(some);
  // Each row is meant to fail for one reason. nine.wav holds 50 whole frames, so only its channel
  // count is wrong. 0x80000000 is 2147483648, one more than a signed 32-bit integer holds.
  // half_frame.wav has 2 bytes where a stereo 16-bit frame takes 4. odd.txt contains usable
  // samples, so it is the extension that refuses it.
  const Row rows[] = {
      // name  bytes  headline  reason
      {"nine.wav", wine_test::WaveFile(9, 44100, 16, Bytes(9 * 2 * 50, 1)),
       "Unable to open files with\nmore than 8 channels", "9 channels, more than 8"},
      // 4 bits in 1 channel (and so a block align of 0): the width is what is wrong.
      {"four_bits.wav", wine_test::WaveFile(1, 44100, 4, data), "No RIFF Wave File",
       "4 bits per sample, fewer than 8"},
      {"twelve.wav", wine_test::WaveFile(1, 44100, 12, data), "Unable to open the file",
       "12-bit integer samples, which VekReader does not decode"},
      {"notriff.wav", Bytes(100, 'x'), "No RIFF Wave File", "not a RIFF WAVE file"},
      {"fast.wav", wine_test::WaveFile(1, 0x80000000u, 16, data), "Unable to open the file",
       "a sample rate of 2147483648 Hz, more than VekReader plays"},
      {"one_byte.i16", Bytes(1, 7), "Unable to open the file", "less than one frame of samples"},
      // One frame, but no byte beyond offset 0.
      {"one_byte.i08", Bytes(1, 7), "Unable to open the file", "only 1 byte of samples"},
      // Data shorter than one frame: no sample to show or play.
      {"sliver.wav", wine_test::WaveFile(1, 44100, 16, Bytes(1, 7)), "Unable to open the file",
       "no samples after its header"},
      {"half_frame.wav", wine_test::WaveFile(2, 44100, 16, Bytes(2, 7)), "Unable to open the file",
       "less than one frame of samples"},
      {"empty.f32", Bytes(), "Unable to open the file", "an empty file"},
      {"odd.txt", data, "Unable to open the file",
       "not a file VekReader reads (.wav, .i08, .i16, .i32, .f32 or .f64)"},
  };
  const std::string first = Raw16("first.i16", 1, 300);
  ASSERT_TRUE(Open(first, 1, 44100));
  for (const Row& row : rows) {
    boxes.Clear();
    const std::string path = dir.File(row.name);
    ASSERT_TRUE(wine_test::WriteBytes(path, row.bytes));
    EXPECT_FALSE(Open(path)) << row.name;
    // One channel ending at frame 299 under the first file's path shows that the refused open
    // replaced neither the views nor their source.
    EXPECT_EQ(nav->GetChannelCount(), 1) << row.name;
    EXPECT_EQ(nav->GetViewEnd(), 299) << row.name;
    // Room for 261 characters and the terminator, which matches the longest path named by the
    // refusal text in AFileThatDoesNotOpenSaysWhy.
    char shown[262] = {};
    ASSERT_TRUE(nav->GetChannelFile(0, shown, sizeof shown, nullptr, nullptr)) << row.name;
    EXPECT_EQ(std::string(shown), first) << row.name;
    ASSERT_EQ(boxes.boxes().size(), 1u) << row.name;
    EXPECT_EQ(boxes.boxes()[0].text, std::string(row.headline) + "\n\n" + path + ":\n" + row.reason);
    EXPECT_EQ(boxes.boxes()[0].caption, "Warning!") << row.name;
    EXPECT_EQ(boxes.boxes()[0].owner, plugIn->Dialog().hwnd()) << row.name;
  }
}

// A file that does not open says what the system found.
TEST_F(NavTest, AFileThatDoesNotOpenSaysWhy) {
  const std::string folder = dir.File("folder.wav");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  struct Row {
    std::string path;
    const char* reason;
  };
  // The name of 262 characters is over the limit by itself, so the row holds however short the
  // temporary folder's path is. folder.wav has an accepted extension, so the refusal has to come
  // from its being a folder.
  const Row rows[] = {
      // path                                  reason
      {dir.File("missing.wav"), "cannot be opened: no such file"},
      {dir.File("nowhere\\take.wav"), "cannot be opened: no such file"},
      {folder, "cannot be opened: a folder, not a file"},
      {"\\\\.\\NUL", "cannot be opened: a device, not a file"},
      {dir.File("what?.wav"), "cannot be opened: not a valid file name"},
      {dir.File(std::string(262, 'y')), "cannot be opened: the path is longer than 261 characters"},
      {"", "cannot be opened: no file name"},
  };
  for (const Row& row : rows) {
    boxes.Clear();
    EXPECT_FALSE(Open(row.path)) << row.path;
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to open the file\n\n" + row.path + ":\n" + row.reason})
        << row.path;
  }
  RemoveDirectoryA(folder.c_str());
}

// An added file needs two whole frames; refused before its peak pass, so
// the manager's record and extremes stay those of the open file.
TEST_F(NavTest, AnAddedFileOfOneFrameIsRefusedBeforeItsPass) {
  const std::string first = Wav16("first.wav", 1, 44100, 400);
  ASSERT_TRUE(Open(first));
  const double top = nav->DataMaximum(), bottom = nav->DataMinimum();
  // Two bytes are one mono 16-bit frame. Its value is 0x0909 = 2313, above the 1490 at which
  // first.wav peaks, so a peak pass that reached the manager's extremes would show up in
  // DataMaximum below.
  const std::string single = WriteFile("single.i16", Bytes(2, 9));
  boxes.Clear();
  EXPECT_EQ(nav->LoadFile(single.c_str(), nullptr, LoadMode::kAdd, kDefaultScan), LoadResult::kRefused);
  EXPECT_EQ(nav->GetChannelCount(), 1);
  EXPECT_EQ(nav->DataMaximum(), top);
  EXPECT_EQ(nav->DataMinimum(), bottom);
  EXPECT_FALSE(wine_test::FileExists(dir.File("single.vpk"))) << "no pass ran";
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to add the file\n\n" + single +
                                                    ":\nonly 1 frame of samples, fewer than the 2 an added file needs"});
}

// Every view's drawn image, first view first.
std::vector<wine_test::Image> ViewImages(NavManager* nav) {
  // Messages still queued are handled first, so that a redraw waiting among them is in the images
  // before they are read.
  wine_test::PumpMessages();
  std::vector<wine_test::Image> images;
  for (const auto& v : nav->Views())
    images.push_back(wine_test::ReadBitmap(v->WorkingImageBitmap()));
  return images;
}

// Exact equality, pixel for pixel. The counts are compared first because b is indexed by a's
// length, and the sizes as well as the pixels because images of 2 x 3 and 3 x 2 hold equally many
// pixels.
bool SameImages(const std::vector<wine_test::Image>& a, const std::vector<wine_test::Image>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].pixels != b[i].pixels)
      return false;
  return true;
}

// Collects debug output while a TraceSinkScope is active. The sink is a plain function with a
// context pointer, so Collect is static and gets its object back from `context`. The lock covers
// lines that arrive from another thread during a load. The test reads `lines` without it, so it
// must do that after the load has returned and the scope has ended.
struct TraceLines {
  std::mutex mutex;
  std::vector<std::string> lines;
  static void Collect(const char* line, void* context) {
    auto* self = static_cast<TraceLines*>(context);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->lines.push_back(line);
  }
};

// Three seconds at 44.1 kHz: the views draw from the peak entries.
constexpr int kPeakDrawnFrames = 132300;

// A cache that cannot be created (here a folder has its name) leaves the
// entries in memory: the file opens, draws as it would with a cache, can be
// played, and the debug output says the cache was not written.
TEST_F(NavTest, AFileWhoseCacheCannotBeWrittenOpensAndDraws) {
  // free.wav and blocked.wav hold the same samples, so the images drawn with a written cache are
  // the reference for the images drawn without one.
  ASSERT_TRUE(Open(Wav16("free.wav", 2, 44100, kPeakDrawnFrames)));
  const std::vector<wine_test::Image> want = ViewImages(nav);
  const std::string blocked = Wav16("blocked.wav", 2, 44100, kPeakDrawnFrames);
  const std::string cache = dir.File("blocked.vpk");
  // A folder under the cache's name makes creating that file fail, while blocked.wav beside it
  // stays readable.
  ASSERT_TRUE(CreateDirectoryA(cache.c_str(), nullptr));
  boxes.Clear();
  TraceLines trace;
  {
    // The inner block removes the sink before `trace` is searched, and before `trace` itself is
    // destroyed.
    vek::TraceSinkScope sink(TraceLines::Collect, &trace);
    EXPECT_EQ(nav->LoadFile(blocked.c_str(), nullptr, LoadMode::kOpen, kDefaultScan), LoadResult::kLoaded);
  }
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_TRUE(boxes.boxes().empty());
  ASSERT_NE(nav->FirstView()->GetSource(), nullptr) << "a view without a source cannot play";
  EXPECT_TRUE(SameImages(ViewImages(nav), want));
  const std::string line = "Peak cache not written: " + cache + "\n";
  EXPECT_NE(std::find(trace.lines.begin(), trace.lines.end(), line), trace.lines.end());
  nav->CloseAll();
  RemoveDirectoryA(cache.c_str());
}

// The entries in memory belong to the open file's records: closing the
// file frees them.
TEST_F(NavTest, ThePeakEntriesGoWithTheFile) {
  ASSERT_TRUE(Open(Wav16("kept.wav", 2, 44100, kPeakDrawnFrames)));
  // A weak pointer watches the entries without keeping them alive. The lock() calls below yield
  // temporaries that are gone at the end of their statements. A shared_ptr kept in this test would
  // hold the entries past CloseAll and make the last check fail.
  const std::weak_ptr<const vek::PeakLevels> levels = nav->FirstView()->Record().peakLevels;
  ASSERT_FALSE(levels.expired());
  // Rounded up to whole entries of 128 frames: (132300 + 127) / 128 = 1034, the last one short.
  EXPECT_EQ(levels.lock()->EntryCount(), (kPeakDrawnFrames + 127) / 128);
  for (const auto& v : nav->Views())
    EXPECT_EQ(v->Record().peakLevels, levels.lock()) << "one copy for all channels";
  nav->CloseAll();
  EXPECT_TRUE(levels.expired());
}

// take.wav and take.i16 share one cache name: adding the second rewrites
// the file, yet each view draws its own file's peaks, as two files of
// different names draw.
TEST_F(NavTest, TwoFilesOfOneStemDrawTheirOwnPeaks) {
  // This pattern runs from -13000 to 12999, far beyond the -1500 ... 1499 of Wav16, so a view that
  // drew the other file's peaks would give a visibly different image. The lambda captures nothing,
  // which lets it convert to the function pointer Raw16 takes.
  auto other = [](int i, int c) { return (i * 331 + c * 77) % 26000 - 13000; };
  ASSERT_TRUE(Open(Wav16("apart.wav", 1, 44100, kPeakDrawnFrames)));
  ASSERT_TRUE(Add(Raw16("other.i16", 1, kPeakDrawnFrames, other), 1, 44100));
  const std::vector<wine_test::Image> want = ViewImages(nav);
  ASSERT_EQ(want.size(), 2u);
  // The second pair has the same contents in the same order and starts from a closed manager, so
  // only the shared cache name differs from the reference run.
  nav->CloseAll();

  ASSERT_TRUE(Open(Wav16("take.wav", 1, 44100, kPeakDrawnFrames)));
  ASSERT_TRUE(Add(Raw16("take.i16", 1, kPeakDrawnFrames, other), 1, 44100));
  EXPECT_TRUE(SameImages(ViewImages(nav), want));
}

TEST_F(NavTest, LoadResultsNameTheOutcome) {
  // The order of the rows matters, because each one runs on the state the earlier ones left.
  // lone.wav is refused because nothing is open to add to. twelve.wav must leave ok.wav open,
  // since the rate of rate.wav is judged against it and more.wav is added to it. The final count
  // of 2 shows that no refusal changed the stack.
  struct Row {
    const char* name;
    Bytes bytes;
    LoadMode mode;
    LoadResult expected;
  };
  std::vector<int16_t> some(400, 5);
  const Bytes data = wine_test::SampleBytes(some);
  const Row rows[] = {
      // name          bytes                                           mode             result
      {"lone.wav", wine_test::WaveFile(1, 44100, 16, data), LoadMode::kAdd, LoadResult::kRefused},
      {"ok.wav", wine_test::WaveFile(1, 44100, 16, data), LoadMode::kOpen, LoadResult::kLoaded},
      {"twelve.wav", wine_test::WaveFile(1, 44100, 12, Bytes(600, 1)), LoadMode::kOpen, LoadResult::kRefused},
      {"rate.wav", wine_test::WaveFile(1, 22050, 16, data), LoadMode::kAdd, LoadResult::kRefused},
      {"more.wav", wine_test::WaveFile(1, 44100, 16, data), LoadMode::kAdd, LoadResult::kLoaded},
      {"some.txt", Bytes(10, 1), LoadMode::kOpen, LoadResult::kRefused},
  };
  for (const Row& row : rows) {
    const std::string path = dir.Write(row.name, row.bytes);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(nav->LoadFile(path.c_str(), nullptr, row.mode, kDefaultScan), row.expected) << row.name;
  }
  EXPECT_EQ(nav->GetChannelCount(), 2) << "ok.wav and more.wav";
}

// The host's open of a refused file leaves the open file and the host's
// pins alone.
TEST_F(NavTest, HostOpenOfARefusedFileKeepsTheOpenOne) {
  const std::string first = Wav16("first.wav", 2, 44100, 500);
  plugIn->table->openFileByName(plugIn, 0, first.c_str(), 0);
  ASSERT_EQ(nav->GetChannelCount(), 2);
  // Set after the first open, so a change seen below can only come from the refused one.
  // refused.wav has one channel, so a pin count taken from it would differ from 2.
  host.outputs = 2;
  const std::string refused = dir.Write("refused.wav", wine_test::WaveFile(1, 44100, 12, Bytes(60, 1)));
  plugIn->table->openFileByName(plugIn, 0, refused.c_str(), 0);
  EXPECT_EQ(nav->GetChannelCount(), 2);
  char shown[262] = {};
  ASSERT_TRUE(nav->GetChannelFile(0, shown, sizeof shown, nullptr, nullptr));
  EXPECT_EQ(std::string(shown), first);
  EXPECT_EQ(host.outputs, 2);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to open the file\n\n" + refused +
                                                    ":\n12-bit integer samples, which VekReader does not decode"});
}

// While the loader thread reads the record, the main dialog takes no
// input and no other open can start inside the load dialog's loop.
struct DuringLoad {
  NavManager* nav = nullptr;
  HWND mainDialog = nullptr;
  std::string other;
  // The two results start at the values the test rejects, so they pass only if the callback has
  // really looked during the load.
  bool seen = false;
  bool mainEnabled = true;
  bool reentrantOpen = true;
};
// A timer callback gets no context pointer, so it finds the test's state here. Set before the
// timer starts and cleared after it is stopped.
DuringLoad* g_duringLoad = nullptr;

// Runs on the test's own thread whenever a message loop dispatches the timer, which during a load
// is the loop of the load dialog. Ticks before that dialog exists return at once and leave the
// timer running. The first tick that finds it takes the measurements.
VOID CALLBACK LookDuringLoad(HWND, UINT, UINT_PTR id, DWORD) {
  DuringLoad& d = *g_duringLoad;
  if (d.seen || !wine_test::FindThreadDialog("Loading File ...")) return;
  // The timer is stopped and `seen` is set before OpenFile is tried. If that call ran a message
  // loop of its own, a further tick would otherwise enter this function again.
  KillTimer(nullptr, id);
  d.seen = true;
  d.mainEnabled = IsWindowEnabled(d.mainDialog) != FALSE;
  d.reentrantOpen = d.nav->OpenFile(d.other.c_str(), nullptr, kDefaultScan);
}

TEST_F(NavTest, LoadDisablesTheMainDialogAndRefusesAnotherOpen) {
  DuringLoad d;
  d.nav = nav;
  d.mainDialog = plugIn->Dialog().hwnd();
  d.other = Raw16("other.i16", 1, 500);
  g_duringLoad = &d;
  // Without a window, SetTimer ignores the id passed in and returns a new one. That returned id is
  // what KillTimer needs, here and in the callback.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, &LookDuringLoad);
  const bool opened = Open(Wav16("first.wav", 2, 44100, 3000));
  // Needed when the load ended without its dialog being seen, as the timer then still runs.
  // Otherwise the callback has already stopped it and this call does nothing.
  KillTimer(nullptr, timer);
  g_duringLoad = nullptr;
  ASSERT_TRUE(d.seen) << "the load dialog was never seen";
  EXPECT_FALSE(d.mainEnabled);
  EXPECT_FALSE(d.reentrantOpen);
  EXPECT_TRUE(opened);
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_TRUE(IsWindowEnabled(d.mainDialog));
}

TEST_F(NavTest, RawParametersDefaultToOneChannelAnd44100) {
  // The file has 500 x 2 samples. Opened as stereo it has 500 frames. Without parameters it is
  // read as mono, so the same bytes make 1000 frames and the view ends at 999.
  const std::string path = Raw16("pair.i16", 2, 500);
  ASSERT_TRUE(Open(path, 2, 0));
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_EQ(nav->GetSampleRate(), 44100);
  ASSERT_TRUE(nav->OpenFile(path.c_str(), nullptr, kDefaultScan));
  EXPECT_EQ(nav->GetChannelCount(), 1);
  EXPECT_EQ(nav->GetViewEnd(), 999);
}

TEST_F(NavTest, FilesDifferingInExtensionShareOneCache) {
  const std::string wav = Wav16("same.wav", 1, 44100, 300);
  ASSERT_TRUE(Open(wav));
  const Bytes fromWav = wine_test::ReadBytes(dir.File("same.vpk"));
  // 300 frames make 3 entries (128 + 128 + 44), each a 16-bit minimum and maximum of the one
  // channel, so 4 bytes.
  ASSERT_EQ(fromWav.size(), 3u * 4u);
  const std::string raw = Raw16("same.i16", 1, 300, [](int, int) { return 9; });
  ASSERT_TRUE(Open(raw, 1, 44100));
  const Bytes fromRaw = wine_test::ReadBytes(dir.File("same.vpk"));
  ASSERT_EQ(fromRaw.size(), 3u * 4u);
  EXPECT_NE(fromWav, fromRaw) << "written anew for the second file";
  // The low byte of the first 16-bit value. The raw file is constant, so minimum and maximum are
  // both 9 and their order does not matter.
  EXPECT_EQ(fromRaw[0], 9);
}

TEST_F(NavTest, ReopeningAdaptsTheViewsAndExpandsCollapsedOnes) {
  // Going from four channels to two keeps view 1, the collapsed one, so the loop below would catch
  // a collapsed state carried over. Going on to three then checks that the stack grows again and
  // that the new view reads channel 2.
  ASSERT_TRUE(Open(Raw16("four.i16", 4, 600), 4, 44100));
  ASSERT_EQ(nav->ViewCount(), 4);
  nav->ChannelAction(1, vek::CHANNEL_COLLAPSE);
  ASSERT_TRUE(nav->ViewNumber(1)->IsCollapsed());
  ASSERT_TRUE(Open(Raw16("two.i16", 2, 600), 2, 44100));
  EXPECT_EQ(nav->ViewCount(), 2);
  for (const auto& v : nav->Views()) EXPECT_FALSE(v->IsCollapsed());
  ASSERT_TRUE(Open(Raw16("three.i16", 3, 600), 3, 44100));
  EXPECT_EQ(nav->ViewCount(), 3);
  EXPECT_EQ(nav->ViewNumber(2)->Record().channelIndex, 2);
}

// A file of one negative value v: the range (0.8 v, 1.25 v) has 0.8 v on
// top, and the amplitude zooms work in it.
TEST_F(NavTest, ANegativeConstantFileGetsAnOrderedRange) {
  const std::vector<int16_t> samples(300, -100);
  const std::string path =
      dir.Write("negative.wav", wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(samples)));
  ASSERT_TRUE(Open(path));
  // 0.8 x -100 = -80 is the larger number and belongs on top, with 1.25 x -100 = -125 at the
  // bottom. For a positive constant the two factors change places.
  EXPECT_DOUBLE_EQ(nav->GetAmplitudeTop(), -80.0);
  EXPECT_DOUBLE_EQ(nav->GetAmplitudeBottom(), -125.0);
  EXPECT_EQ(nav->ZoomInY(true), 1);
  EXPECT_GT(nav->GetAmplitudeTop(), nav->GetAmplitudeBottom());
  EXPECT_EQ(nav->ZoomOutY(true), 1);
  EXPECT_EQ(nav->SetView(0, 200, -120.0, -90.0, true), 1);
  EXPECT_DOUBLE_EQ(nav->GetAmplitudeTop(), -90.0);
}

// Views that were collapsed when another file opens come back expanded, in
// the places of a stack of expanded views.
TEST_F(NavTest, OpeningOverCollapsedViewsLaysTheStackOutAgain) {
  auto windowRects = [&] {
    std::vector<RECT> rects;
    for (const auto& v : nav->Views()) rects.push_back(v->WindowRect());
    return rects;
  };
  ASSERT_TRUE(Open(Raw16("three.i16", 3, 600), 3, 44100));
  // The reference is taken before anything is collapsed. The second file also has three channels,
  // so its stack should fall in the same places, whatever its length.
  const std::vector<RECT> expanded = windowRects();
  nav->ChannelAction(0, vek::CHANNEL_COLLAPSE);
  nav->ChannelAction(2, vek::CHANNEL_COLLAPSE);
  ASSERT_TRUE(nav->ViewNumber(0)->IsCollapsed());
  ASSERT_TRUE(Open(Raw16("other.i16", 3, 900), 3, 44100));
  const std::vector<RECT> reopened = windowRects();
  ASSERT_EQ(reopened.size(), expanded.size());
  for (size_t i = 0; i < reopened.size(); ++i) {
    EXPECT_FALSE(nav->ViewNumber(static_cast<int>(i))->IsCollapsed()) << "view " << i;
    EXPECT_EQ(reopened[i].top, expanded[i].top) << "view " << i;
    EXPECT_EQ(reopened[i].bottom, expanded[i].bottom) << "view " << i;
    if (i > 0) {
      EXPECT_GE(reopened[i].top, reopened[i - 1].bottom) << "view " << i << " overlaps";
    }
  }
}

TEST_F(NavTest, SingleViewInA300PixelArea) {
  ASSERT_TRUE(Open(Raw16("mono.i16", 1, 600), 1, 44100));
  // The area is 455 - 155 = 300 pixels high, and the view fills all but the last of them.
  const RECT wave = {10, 155, 790, 455};
  const RECT spectrum = plugIn->Dialog().SpectrumArea();
  nav->Layout(wave, spectrum, false);
  const RECT r = nav->FirstView()->WindowRect();
  EXPECT_EQ(r.top, 155);
  EXPECT_EQ(r.bottom - r.top, 299) << "h = 300 - 46 - 1 = 253, plus 46";
  // PlotRect counts from the view's own top, not from the dialog's as WindowRect does, so its
  // bottom is 299 - 41 = 258 with no 155 added.
  EXPECT_EQ(nav->FirstView()->PlotRect().bottom, 299 - 41);
  EXPECT_TRUE(nav->FirstView()->HasTimeAxis());
}

TEST_F(NavTest, AllCollapsedStackSitsAtTheBottomAndTheSpectrumGrows) {
  ASSERT_TRUE(Open(Raw16("pair.i16", 2, 600), 2, 44100));
  nav->ChannelAction(0, vek::CHANNEL_COLLAPSE);
  nav->ChannelAction(1, vek::CHANNEL_COLLAPSE);
  ASSERT_TRUE(nav->AllCollapsed());
  // The mask leaves out the button's other state bits, so only the choice between minimize and
  // maximize is compared.
  EXPECT_EQ(nav->FirstView()->Button(2).state & (WaveNav::kButtonMinimize | WaveNav::kButtonMaximize),
            WaveNav::kButtonMaximize)
      << "all collapsed: maximize state 0";

  const RECT wave = {10, 155, 790, 500};
  const RECT spectrum = {10, 5, 790, 150};
  nav->Layout(wave, spectrum, false);
  // The areas given to Layout are in the dialog's client coordinates, while GetWindowRect answers
  // in screen coordinates. MapWindowPoints takes the RECT as two points, hence the 2.
  auto inDialog = [&](HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, plugIn->Dialog().hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT last = inDialog(nav->ViewNumber(1)->hwnd());
  EXPECT_LE(last.bottom, wave.bottom);
  EXPECT_GE(last.bottom, wave.bottom - 2) << "the stack sits at the bottom";
  const RECT first = inDialog(nav->FirstView()->hwnd());
  // Two collapsed views need only a small part of the 345 pixels of the wave area, so the first
  // one starts well below its top. A stack laid out from the top down would start at 155 and fail
  // here.
  EXPECT_GT(first.top, wave.top + 100);
  EXPECT_EQ(inDialog(nav->Spectrum()->hwnd()).bottom, first.top - 5)
      << "the spectrum grows down to 5 pixels above the stack";
}

// At least one expanded view has to remain. View 0 cannot go while view 1 is collapsed, but the
// collapsed view 1 can, since view 0 stays expanded. View 0 is then alone and cannot be closed
// either.
TEST_F(NavTest, CloseButtonRules) {
  ASSERT_TRUE(Open(Raw16("pair.i16", 2, 600), 2, 44100));
  nav->ChannelAction(1, vek::CHANNEL_COLLAPSE);
  nav->ChannelAction(0, vek::CHANNEL_CLOSE);
  EXPECT_EQ(nav->GetChannelCount(), 2) << "its only sibling is collapsed";
  nav->ChannelAction(1, vek::CHANNEL_CLOSE);
  EXPECT_EQ(nav->GetChannelCount(), 1);
  nav->ChannelAction(0, vek::CHANNEL_CLOSE);
  EXPECT_EQ(nav->GetChannelCount(), 1) << "the only view cannot be closed";
}

TEST_F(NavTest, RemovingTheLongestChannelPullsTheCursorIntoTheView) {
  ASSERT_TRUE(Open(Raw16("long.i16", 1, 2000), 1, 44100));
  ASSERT_TRUE(Add(Raw16("short.i16", 1, 500), 1, 44100));
  ASSERT_EQ(nav->GetChannelCount(), 2);
  // Frame 1500 exists only in the longer file. Once that channel is closed, the last frame is 499
  // and the cursor has to move, which it does to the start of the view.
  nav->SetCursorPosition(1500, true);
  ASSERT_EQ(nav->GetCursorFrame(), 1500);
  nav->ChannelAction(0, vek::CHANNEL_CLOSE);
  ASSERT_EQ(nav->GetChannelCount(), 1);
  EXPECT_EQ(nav->FirstView()->GetViewNumber(), 0) << "renumbered";
  EXPECT_EQ(GetDlgCtrlID(nav->FirstView()->hwnd()), 456123);
  EXPECT_EQ(nav->FirstView()->Record().totalLength, 499);
  EXPECT_EQ(nav->GetViewEnd(), 499);
  EXPECT_EQ(nav->GetCursorFrame(), nav->GetViewStart());
}

TEST_F(NavTest, ViewOperationsKeepEveryViewInStep) {
  ASSERT_TRUE(Open(Raw16("quad.i16", 4, 5000), 4, 44100));
  EXPECT_EQ(nav->ZoomInX(true), 1);
  EXPECT_EQ(nav->SetViewStart(100, true), 1);
  EXPECT_EQ(nav->SetSelection(200, 300), 1);
  for (const auto& v : nav->Views()) {
    EXPECT_EQ(v->Record().viewStart, nav->GetViewStart());
    EXPECT_EQ(v->Record().viewEnd, nav->GetViewEnd());
    // SetSelection(200, 300) also moves the cursor: the start of a selection is the cursor, and
    // only its end has a field of its own.
    EXPECT_EQ(v->Record().cursor, 200);
    EXPECT_EQ(v->Record().selectionEnd, 300);
  }
  EXPECT_EQ(nav->Overview()->GetSource().viewStart, 100) << "the overview follows";
  EXPECT_EQ(nav->ZoomToFrames(0, 10, true), 0) << "below 24 frames: refused";
}

TEST_F(NavTest, StreamingFillsPinsFromTheirViewsAndStopsCleanly) {
  // Sample i of channel c is i + 10000 c, so a value names both its frame and its channel. The
  // largest, 10999, fits in 16 bits, and none is negative, so the -1 the buffers start with marks
  // a sample that was not filled.
  ASSERT_TRUE(Open(Raw16("pair.i16", 2, 1000, [](int i, int c) { return i + c * 10000; }), 2, 44100));
  nav->SetStreaming(true, 256);
  nav->SetStreaming(true, 256);  // no second start
  ASSERT_TRUE(nav->IsStreaming());
  std::vector<float> left(256, -1.0f), right(256, -1.0f);
  const vek::OutputPin b0 = {left.data(), vek::kOutputFloat32, 256};
  const vek::OutputPin b1 = {right.data(), vek::kOutputFloat32, 256};
  nav->FillChannel(0, b0);
  nav->FillChannel(1, b1);
  // The float pin receives the 16-bit values unscaled: frame 5 arrives as 5.0, not as a fraction
  // of full scale.
  EXPECT_EQ(left[5], 5.0f);
  EXPECT_EQ(right[5], 10005.0f) << "the second view is the second channel";
  // One tick moves the cursor on by the block of 256 frames given to SetStreaming. Both channels
  // were filled before it, so they come from the same frames.
  nav->StreamingTick(1);
  EXPECT_EQ(nav->GetCursorFrame(), 256);
  nav->SetStreaming(false, 0);
  EXPECT_FALSE(nav->IsStreaming());
  left.assign(256, -1.0f);
  nav->FillChannel(0, b0);
  EXPECT_EQ(left[0], -1.0f) << "nothing is filled while not streaming";
}

}  // namespace
