// A real PlugIn object under test, talking to the in-process TestHost:
// the fixture base of the Windows tests that drive the plug-in as a host
// does, with a temporary folder for their files and message boxes answered
// headlessly.
//
//   class MyTest : public wine_test::PlugInTest {};
//   TEST_F(MyTest, Opens) {
//     ASSERT_TRUE(Open(WriteFile("take.i16", wine_test::SampleBytes(samples)), 2, 44100));
//     EXPECT_EQ(Nav()->GetChannelCount(), 2);
//   }
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <string>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "spectrum/scan_settings.h"
#include "wine/wine_support.h"

namespace wine_test {

// The spectrum settings the dialog's lists start with (N 4096, no window,
// 50 % overlap): what a test opens its files with when the spectrum is
// not what it looks at.
inline const vek::ScanSettings kDefaultScan = vek::ScanSettingsFromLists(4096, vek::WindowNone, 0.5);

// Creates a plug-in on the current TestHost and destroys it through its
// table, as the host does, when the object goes (unless already destroyed).
class PlugInObject {
 public:
  explicit PlugInObject(HostCallback callback = &TestHostCallback)
      : plugIn_(new PlugIn(callback, 0, 0)) {}
  ~PlugInObject() { Destroy(); }
  PlugInObject(const PlugInObject&) = delete;
  PlugInObject& operator=(const PlugInObject&) = delete;

  PlugIn* get() const { return plugIn_; }
  PlugIn* operator->() const { return plugIn_; }
  PlugIn& operator*() const { return *plugIn_; }
  void Destroy() {
    if (plugIn_) plugIn_->table->deletingDestructor(plugIn_, 1);
    plugIn_ = nullptr;
  }

 private:
  PlugIn* plugIn_;
};

// Makes a TestHost the one the plug-in talks to while it lives.
class CurrentHostScope {
 public:
  explicit CurrentHostScope(TestHost& host) { CurrentHost() = &host; }
  ~CurrentHostScope() { CurrentHost() = nullptr; }
  CurrentHostScope(const CurrentHostScope&) = delete;
  CurrentHostScope& operator=(const CurrentHostScope&) = delete;
};

class PlugInTest : public ::testing::Test {
 protected:
  // A test that sets the host up first, or answers through a callback of
  // its own, calls CreatePlugIn from its own SetUp.
  void SetUp() override { CreatePlugIn(); }
  void TearDown() override {
    DestroyPlugIn();
    CurrentHost() = nullptr;
  }

  void CreatePlugIn(HostCallback callback = &TestHostCallback) {
    CurrentHost() = &host;
    plugIn = new PlugIn(callback, 0, 0);
  }
  // Destroys the object through its table, as the host does.
  void DestroyPlugIn() {
    if (plugIn) plugIn->table->deletingDestructor(plugIn, 1);
    plugIn = nullptr;
  }

  PropDialog& Dialog() { return plugIn->Dialog(); }
  HWND DialogWindow() { return plugIn->Dialog().hwnd(); }
  NavManager* Nav() { return plugIn->Dialog().GetNavManager(); }
  void ShowDialog() {
    ShowWindow(DialogWindow(), SW_SHOW);
    PumpMessages();
  }

  // Process as the host's processing thread calls it: inside the host's
  // lock, here on the calling thread.
  int ProcessCycle(BufferDescriptor** outputs) {
    std::lock_guard<std::recursive_mutex> lock(host.processingLock);
    return plugIn->table->process(plugIn, nullptr, outputs, nullptr);
  }

  // The host's OpenFileByName.
  void HostOpen(const std::string& path) { plugIn->table->openFileByName(plugIn, 0, path.c_str(), 0); }
  // Opening and adding through the manager; a raw file gives its channels
  // and rate, a WAVE file none.
  bool Open(const std::string& path, int channels = 0, int rate = 0) {
    const int raw[2] = {channels, rate};
    return Nav()->OpenFile(path.c_str(), channels ? raw : nullptr, kDefaultScan);
  }
  bool Add(const std::string& path, int channels = 0, int rate = 0) {
    const int raw[2] = {channels, rate};
    return Nav()->AddFile(path.c_str(), channels ? raw : nullptr, kDefaultScan);
  }

  // A file of the temporary folder, written (a failure fails the test).
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
    return path;
  }

  TestHost host;
  TempFolder dir;
  MessageBoxRecorder boxes;
  PlugIn* plugIn = nullptr;
};

// A PlugInTest whose main dialog is shown, as the host shows it, before
// every test.
class ShownDialogTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    dialog = &Dialog();
    ShowDialog();
  }

  PropDialog* dialog = nullptr;
};

}  // namespace wine_test
