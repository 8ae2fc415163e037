// Resource hygiene: many cycles of opening and closing files, of scans and
// of showing and hiding the editor leave the process's GDI objects, USER
// objects and kernel handles where they were after the first few cycles
// (those create what lives as long as the plug-in: fonts, classes, cached
// brushes); what the system creates once per process is made first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "spectrum/scan_settings.h"
#include "wine/resource_counts.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;
using wine_test::GdiEntry;
using wine_test::HandleEntry;
using wine_test::ResourceCounts;

constexpr int kCycles = 200;
constexpr int kSettlingCycles = 4;
// The spectrum settings the cycles open their files with.
const vek::ScanSettings kScan1024 = vek::ScanSettingsFromLists(1024, vek::WindowNone, 0.5);
const vek::ScanSettings kScan512 = vek::ScanSettingsFromLists(512, vek::WindowNone, 0.5);

class HygieneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_test::CurrentHost() = &host;
    plugIn = new PlugIn(&wine_test::TestHostCallback, 0, 0);
    // A stereo 16-bit file of a second: drawn, cached and scanned.
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
      samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.05)));
      samples.push_back(static_cast<int16_t>((i * 7) % 20000 - 10000));
    }
    wave = dir.Write("tone.wav", wine_test::WaveFile(2, 44100, 16, wine_test::SampleBytes(samples)));
    raw = dir.Write("ramp.i16", wine_test::SampleBytes(std::vector<int16_t>(30000, 1234)));
  }
  void TearDown() override {
    plugIn->table->deletingDestructor(plugIn, 1);
    wine_test::CurrentHost() = nullptr;
  }
  NavManager* Nav() { return plugIn->Dialog().GetNavManager(); }
  HWND Editor() { return static_cast<HWND>(plugIn->table->getEditorWindow(plugIn)); }

  // Runs the cycle a few times to settle what lives as long as the
  // plug-in, then kCycles times, and compares the counts.
  template <typename Cycle>
  void ExpectNoGrowth(const char* what, Cycle cycle) {
    wine_test::SettleSystemObjects();
    for (int i = 0; i < kSettlingCycles; ++i) cycle(i);
    wine_test::PumpMessages();
    const ResourceCounts before = wine_test::CountResources();
    const std::vector<HandleEntry> handlesBefore = wine_test::ListHandles();
    const std::vector<GdiEntry> gdiBefore = wine_test::ListGdiObjects();
    for (int i = kSettlingCycles; i < kSettlingCycles + kCycles; ++i) cycle(i);
    wine_test::PumpMessages();
    const ResourceCounts after = wine_test::CountResources();
    const std::string handleChange = wine_test::DescribeHandleChange(handlesBefore, wine_test::ListHandles());
    const std::string gdiChange = wine_test::DescribeGdiChange(gdiBefore, wine_test::ListGdiObjects());
    // Wine reports 0 GUI objects; the probe counts them instead.
    EXPECT_EQ(before.reportedGdi, after.reportedGdi) << what;
    EXPECT_EQ(before.reportedUser, after.reportedUser) << what;
    EXPECT_EQ(before.probedGdi, after.probedGdi) << what << ": before " << before.Describe() << "; after "
                                                 << after.Describe() << "; GDI objects: " << gdiChange;
    EXPECT_EQ(before.probedWindows, after.probedWindows) << what << ": " << after.Describe();
    EXPECT_EQ(before.probedMenus, after.probedMenus) << what << ": " << after.Describe();
    EXPECT_EQ(before.handles, after.handles) << what;
    EXPECT_EQ(before.probedHandles, after.probedHandles) << what << ": before " << before.Describe() << "; after "
                                             << after.Describe() << "; handles: " << handleChange;
    std::printf("%s: %s\n", what, after.Describe().c_str());
  }

  wine_test::TestHost host;
  wine_test::TempFolder dir;
  wine_test::MessageBoxRecorder boxes;
  PlugIn* plugIn = nullptr;
  std::string wave, raw;
};

TEST_F(HygieneTest, TheProbeSeesObjectsComeAndGo) {
  // The probe itself must count what a leak would leave behind. A popup
  // window has no system menu; the first round settles what the system
  // creates once per thread.
  struct Objects {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HMENU menu = CreatePopupMenu();
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~Objects() {
      DeleteObject(brush);
      DestroyMenu(menu);
      DestroyWindow(window);
      CloseHandle(event);
    }
  };
  delete new Objects;
  wine_test::PumpMessages();
  const ResourceCounts before = wine_test::CountResources();
  Objects* objects = new Objects;
  const ResourceCounts during = wine_test::CountResources();
  delete objects;
  const ResourceCounts after = wine_test::CountResources();
  EXPECT_EQ(before.probedGdi + 1, during.probedGdi) << during.Describe();
  EXPECT_EQ(before.probedMenus + 1, during.probedMenus) << during.Describe();
  EXPECT_EQ(before.probedWindows + 1, during.probedWindows) << during.Describe();
  EXPECT_EQ(before.probedHandles + 1, during.probedHandles) << during.Describe();
  EXPECT_EQ(before.probedGdi, after.probedGdi);
  EXPECT_EQ(before.probedMenus, after.probedMenus);
  EXPECT_EQ(before.probedWindows, after.probedWindows);
  EXPECT_EQ(before.probedHandles, after.probedHandles);
}

TEST_F(HygieneTest, TheHandleListingNamesWhatCameAndWent) {
  const std::vector<HandleEntry> before = wine_test::ListHandles();
  ASSERT_FALSE(before.empty());
  const std::string path = dir.Write("listed.bin", Bytes(16, 7));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE sameFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "vek_listed_event");
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  ASSERT_NE(INVALID_HANDLE_VALUE, sameFile);
  ASSERT_NE(nullptr, event);
  const std::vector<HandleEntry> during = wine_test::ListHandles();
  EXPECT_EQ(before.size() + 3, during.size());

  // Each new handle is listed with its value, its type and its name.
  auto find = [&](HANDLE handle) {
    for (const HandleEntry& entry : during)
      if (entry.value == reinterpret_cast<uintptr_t>(handle)) return entry;
    return HandleEntry{};
  };
  const HandleEntry listedEvent = find(event);
  EXPECT_EQ("Event", listedEvent.type);
  EXPECT_NE(std::string::npos, listedEvent.name.find("vek_listed_event")) << listedEvent.name;
  const HandleEntry listedFile = find(file);
  EXPECT_EQ("File", listedFile.type);
  EXPECT_NE(std::string::npos, listedFile.name.find("listed.bin")) << listedFile.name;
  EXPECT_EQ(listedFile.name, find(sameFile).name);

  // The change counts the two handles of the file as one object twice.
  const std::string came = wine_test::DescribeHandleChange(before, during);
  const std::string file2 = "+2 File \"" + listedFile.name + "\"";
  const std::string event1 = "+1 Event \"" + listedEvent.name + "\"";
  EXPECT_NE(std::string::npos, came.find(file2)) << came;
  EXPECT_NE(std::string::npos, came.find(event1)) << came;
  EXPECT_EQ(std::string::npos, came.find("; -")) << came;
  EXPECT_EQ(std::string::npos, wine_test::DescribeHandleChange(during, before).find("+")) << came;
  EXPECT_NE(std::string::npos, wine_test::DescribeHandleChange(during, before).find("-2 File")) << came;

  CloseHandle(file);
  CloseHandle(sameFile);
  CloseHandle(event);
  EXPECT_EQ("", wine_test::DescribeHandleChange(before, wine_test::ListHandles()));
}

TEST_F(HygieneTest, TheGdiListingNamesWhatCameAndWent) {
  struct Row {
    const char* what;
    HGDIOBJ (*make)();
    std::string listed;  // as the change names it, before the index
  };
  const Row rows[] = {
      // what, how it is made, how the change names it
      {"font", [] { return HGDIOBJ(CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")); },
       "+1 font \"Arial, height -11\""},
      {"brush", [] { return HGDIOBJ(CreateSolidBrush(RGB(1, 2, 3))); }, "+1 brush \"style 0 colour 30201\""},
      {"pen", [] { return HGDIOBJ(CreatePen(PS_SOLID, 3, RGB(4, 5, 6))); },
       "+1 pen \"width 3 colour 60504\""},
      {"bitmap", [] { return HGDIOBJ(CreateBitmap(7, 5, 1, 1, nullptr)); }, "+1 bitmap \"7x5, 1 bits\""},
      {"region", [] { return HGDIOBJ(CreateRectRgn(1, 2, 30, 40)); }, "+1 region \"box 1,2,30,40\""},
      {"memory DC", [] { return HGDIOBJ(CreateCompatibleDC(nullptr)); }, "+1 memory DC \"holding 1x1\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<GdiEntry> before = wine_test::ListGdiObjects();
    const HGDIOBJ object = row.make();
    ASSERT_NE(nullptr, object);
    const std::vector<GdiEntry> during = wine_test::ListGdiObjects();
    char index[16];
    std::snprintf(index, sizeof index, " [0x%x]",
                  static_cast<unsigned>(LOWORD(reinterpret_cast<uintptr_t>(object))));
    EXPECT_EQ(row.listed + index, wine_test::DescribeGdiChange(before, during));
    EXPECT_EQ(0u, wine_test::DescribeGdiChange(during, before).find("-1 ")) << "gone, read backwards";
    if (GetObjectType(object) == OBJ_MEMDC)
      DeleteDC(static_cast<HDC>(object));
    else
      DeleteObject(object);
    EXPECT_EQ("", wine_test::DescribeGdiChange(before, wine_test::ListGdiObjects()));
  }
}

TEST_F(HygieneTest, SettledSystemObjectsCoverWhatAFrameAndThePointerUse) {
  // A framed window as the editor is, hidden as the editor is when a scan
  // dialog it owns goes away and it is activated.
  struct Frame {
    HWND hwnd = CreateWindowExA(0, "STATIC", "frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
                                0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ~Frame() { DestroyWindow(hwnd); }
  } frame;
  ASSERT_NE(nullptr, frame.hwnd);
  wine_test::PumpMessages();
  wine_test::SettleSystemObjects();
  struct Row {
    const char* what;
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  const WPARAM self = reinterpret_cast<WPARAM>(frame.hwnd);
  const Row rows[] = {
      // what, message, wParam, lParam
      {"frame activated", WM_NCACTIVATE, TRUE, 0},
      {"frame deactivated", WM_NCACTIVATE, FALSE, 0},
      {"pointer on the top left corner", WM_SETCURSOR, self, MAKELPARAM(HTTOPLEFT, WM_MOUSEMOVE)},
      {"pointer on the top right corner", WM_SETCURSOR, self, MAKELPARAM(HTTOPRIGHT, WM_MOUSEMOVE)},
      {"pointer on the bottom left corner", WM_SETCURSOR, self, MAKELPARAM(HTBOTTOMLEFT, WM_MOUSEMOVE)},
      {"pointer on the bottom right corner", WM_SETCURSOR, self, MAKELPARAM(HTBOTTOMRIGHT, WM_MOUSEMOVE)},
      {"pointer on the left edge", WM_SETCURSOR, self, MAKELPARAM(HTLEFT, WM_MOUSEMOVE)},
      {"pointer on the bottom edge", WM_SETCURSOR, self, MAKELPARAM(HTBOTTOM, WM_MOUSEMOVE)},
      {"pointer on the caption", WM_SETCURSOR, self, MAKELPARAM(HTCAPTION, WM_MOUSEMOVE)},
  };
  for (const Row& row : rows) {
    const std::vector<GdiEntry> before = wine_test::ListGdiObjects();
    SendMessageA(frame.hwnd, row.message, row.w, row.l);
    EXPECT_EQ("", wine_test::DescribeGdiChange(before, wine_test::ListGdiObjects())) << row.what;
  }
}

// A thread that takes a lock whenever it is asked to. It is made before the
// handles are first listed and ends after the last listing, so that no
// thread starts or ends (and no lock of the runtime's own thread list is
// contended) between two listings.
class LockTaker {
 public:
  LockTaker() : thread_([this] { Loop(); }) {}
  ~LockTaker() {
    Ask([] {}, true);
    thread_.join();
    CloseHandle(asked_);
    CloseHandle(taking_);
    CloseHandle(done_);
  }

  // Holds the lock while the taker waits for it, then lets it in.
  template <typename Mutex>
  void Contend(Mutex& mutex) {
    std::unique_lock<Mutex> hold(mutex);
    Ask([&mutex] { std::lock_guard<Mutex> lock(mutex); }, false);
    WaitForSingleObject(taking_, INFINITE);
    Sleep(100);  // long enough for the taker to be waiting on the lock
    hold.unlock();
    WaitForSingleObject(done_, INFINITE);
  }

 private:
  void Ask(std::function<void()> work, bool last) {
    work_ = std::move(work);
    last_ = last;
    SetEvent(asked_);
  }
  void Loop() {
    for (;;) {
      WaitForSingleObject(asked_, INFINITE);
      if (last_) return;
      SetEvent(taking_);
      work_();
      SetEvent(done_);
    }
  }

  HANDLE asked_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE taking_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::function<void()> work_;
  bool last_ = false;
  std::thread thread_;
};

TEST_F(HygieneTest, AContendedLockMakesOneEventForItsLifetime) {
  // The threading runtime gives a lock an event the first time a thread
  // has to wait for it, and keeps it until the lock is destroyed: a lock
  // that lives as long as the process gains one handle whenever its first
  // contention comes, and never another. The long stress run tells such a
  // handle apart from growth by this.
  std::recursive_mutex lock;
  LockTaker taker;
  const std::vector<HandleEntry> before = wine_test::ListHandles();
  lock.lock();
  lock.unlock();
  EXPECT_EQ("", wine_test::DescribeHandleChange(before, wine_test::ListHandles())) << "uncontended";
  taker.Contend(lock);
  const std::vector<HandleEntry> once = wine_test::ListHandles();
  const std::string first = wine_test::DescribeHandleChange(before, once);
  EXPECT_EQ(0u, first.find("+1 Event [")) << first;
  EXPECT_EQ(std::string::npos, first.find(";")) << first;
  for (int i = 0; i < 5; ++i) taker.Contend(lock);
  EXPECT_EQ("", wine_test::DescribeHandleChange(once, wine_test::ListHandles())) << "contended again";
  {
    std::mutex shortLived;
    taker.Contend(shortLived);
    EXPECT_EQ(0u, wine_test::DescribeHandleChange(once, wine_test::ListHandles()).find("+1 Event ["));
  }
  EXPECT_EQ("", wine_test::DescribeHandleChange(once, wine_test::ListHandles())) << "its lock destroyed";
}

TEST_F(HygieneTest, OpenAndCloseCycles) {
  PropDialog& dialog = plugIn->Dialog();
  const int stereo[2] = {2, 44100};
  const int mono[2] = {1, 44100};
  ExpectNoGrowth("open/close", [&](int i) {
    // Alternate the two types, and now and then add a second file.
    ASSERT_TRUE(
        dialog.OpenFileBracketed(i % 2 ? raw.c_str() : wave.c_str(), i % 2 ? mono : stereo, kScan1024));
    if (i % 10 == 0) Nav()->AddFile(raw.c_str(), mono, kScan1024);
    wine_test::PumpMessages();
    Nav()->CloseAll();
    wine_test::PumpMessages();
  });
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(HygieneTest, ScanCycles) {
  PropDialog& dialog = plugIn->Dialog();
  const int stereo[2] = {2, 44100};
  ASSERT_TRUE(dialog.OpenFileBracketed(wave.c_str(), stereo, kScan512));
  int scanned = 0;
  ExpectNoGrowth("scan", [&](int i) {
    scanned += Nav()->RequestScan(i * 37 % 1000, 4000 + i * 101 % 3000, true) ? 1 : 0;
    wine_test::PumpMessages();
  });
  EXPECT_EQ(kSettlingCycles + kCycles, scanned);
}

// What the pointer passing over a shown window asks of it and of its
// children: the cursor of each part of the frame and of every client area.
// Asked in every cycle, the cursor handling of the editor and its views
// runs in the counted cycles whatever the desktop's shared pointer does.
BOOL CALLBACK AskClientCursor(HWND child, LPARAM) {
  SendMessageA(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return TRUE;
}

void AskForCursorsAsThePointerWould(HWND window) {
  static const UINT kFrameParts[] = {HTCAPTION, HTLEFT,     HTRIGHT,      HTTOP,         HTBOTTOM,
                                     HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT, HTBOTTOMRIGHT, HTCLIENT};
  for (UINT part : kFrameParts)
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(part, WM_MOUSEMOVE));
  EnumChildWindows(window, &AskClientCursor, 0);
}

TEST_F(HygieneTest, EditorShowHideCycles) {
  PropDialog& dialog = plugIn->Dialog();
  const int stereo[2] = {2, 44100};
  ASSERT_TRUE(dialog.OpenFileBracketed(wave.c_str(), stereo, kScan512));
  HWND editor = Editor();
  ASSERT_TRUE(IsWindow(editor));
  ExpectNoGrowth("editor show/hide", [&](int) {
    ShowWindow(editor, SW_SHOW);
    plugIn->table->setDisplayState(plugIn, 1);
    UpdateWindow(editor);
    AskForCursorsAsThePointerWould(editor);
    wine_test::PumpMessages();
    plugIn->table->setDisplayState(plugIn, 0);
    ShowWindow(editor, SW_HIDE);
    wine_test::PumpMessages();
  });
}

}  // namespace
