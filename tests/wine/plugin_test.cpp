// The plug-in object built from the same code as the DLL, driven directly:
// silence while files change, the start sequence, pin removal, the hidden
// property dialog and its close rules, the preset values.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "plugin/plug_in.h"
#include "resources/resource.h"
#include "wine/wine_support.h"

namespace {

// One callback call as received. For opcodes 9, 13 and 14, b is the address of a buffer belonging
// to the caller, so a test must not follow it after the call; HostProc copies what has to be kept
// while the call lasts.
struct HostCall {
  int opcode;
  int a;
  intptr_t b;
};

// A minimal host for one test at a time.
struct FakeHost {
  std::vector<HostCall> calls;
  int outputCount = 2;
  int sampleRate = 48000;
  int blockFrames = 256;
  std::vector<int32_t> preset;  // values handed out by opcode 14
  // Index of the next value for opcode 14. It only moves forward, and once it reaches the end of
  // preset the host answers 0.
  size_t presetRead = 0;
  std::vector<std::vector<unsigned char>> written;  // opcode 13
};
// HostProc gets no pointer to the fixture it can use, so the host under test is reached through
// this global. It must be set whenever a plug-in can call back.
FakeHost* host = nullptr;

// Records the call before answering it, so Opcodes() also lists opcodes that have no case here and
// simply get 0.
int __stdcall HostProc(void*, int opcode, int a, intptr_t b) {
  host->calls.push_back({opcode, a, b});
  switch (opcode) {
    case 130:
      return host->outputCount;
    case 11:
      return host->sampleRate;
    case 9: {
      auto* record = reinterpret_cast<unsigned char*>(b);
      // The caller must hand over at least 60 bytes, all zero. Only the four bytes at offset 16
      // are then filled in, with the block size in frames.
      for (int i = 0; i < 60; ++i) EXPECT_EQ(record[i], 0) << "record zeroed at " << i;
      std::memcpy(record + 16, &host->blockFrames, 4);
      return 0;
    }
    case 13: {
      const auto* bytes = reinterpret_cast<const unsigned char*>(b);
      // For this opcode a is the length in bytes, and each call becomes one entry of written.
      host->written.emplace_back(bytes, bytes + a);
      return 0;
    }
    case 14: {
      // Each call uses up one whole value, whatever size is asked for. At most four bytes are
      // copied, so a larger request leaves the rest of the caller's buffer as it was.
      int32_t value = host->presetRead < host->preset.size() ? host->preset[host->presetRead++] : 0;
      std::memcpy(reinterpret_cast<void*>(b), &value, a < 4 ? a : 4);
      return 0;
    }
    default:
      return 0;
  }
}

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the constructor runs and cleared in TearDown only after the destructor, so a
    // callback from either finds a host.
    host = &fake;
    plugIn = new PlugIn(&HostProc, 11, 22);
  }
  void TearDown() override {
    plugIn->table->deletingDestructor(plugIn, 1);
    host = nullptr;
  }
  std::vector<int> Opcodes() const {
    std::vector<int> ops;
    for (const auto& c : fake.calls) ops.push_back(c.opcode);
    return ops;
  }
  FakeHost fake;
  PlugIn* plugIn = nullptr;
};

// The two host values differ, so swapped constructor arguments would show.
TEST_F(PlugInTest, BaseFieldsAsConstructed) {
  EXPECT_EQ(plugIn->table, &PlugIn::kTable);
  EXPECT_EQ(plugIn->hostValueA, 11);
  EXPECT_EQ(plugIn->hostValueB, 22);
  EXPECT_EQ(plugIn->flag20, 0);
  EXPECT_EQ(plugIn->word28, 0);
  EXPECT_EQ(plugIn->word32, 0);
  EXPECT_EQ(plugIn->word40, 2);
  EXPECT_FALSE(plugIn->IsStreaming());
  EXPECT_EQ(plugIn->BusyState(), 0);
}

// Silence while busy: the width comes from buffer 0's flags, later tests
// winning, 0x40 above all; unknown flags write nothing.
TEST_F(PlugInTest, BusyStateWritesSilenceOfTheFlaggedWidth) {
  struct Row {
    uint32_t flags;
    // Bytes zeroed per frame; 0 means that the buffer must stay untouched.
    int width;
  };
  // The rows with two bits set fix the precedence: 0x12 is 0x10 with 0x02 and gives 1, not 8,
  // while 0x50 is 0x40 with 0x10 and gives 8, not 1.
  const Row rows[] = {
      // flags  width
      {0x02, 8}, {0x10, 1}, {0x08, 2}, {0x04, 4}, {0x20, 4}, {0x40, 8},
      {0x12, 1}, {0x0A, 2}, {0x28, 4}, {0x50, 8}, {0x01, 0}, {0x00, 0},
  };
  plugIn->SetBusyState(kBusyChanging);
  for (const Row& row : rows) {
    const int frames = 256;
    // Room for the widest frame, 256 * 8 = 2048 bytes, and 16 guard bytes. The 0xAA filling makes
    // both a missing zero and a write past the end visible.
    std::vector<unsigned char> pin0(frames * 8 + 16, 0xAA), pin1(frames * 8 + 16, 0xAA);
    BufferDescriptor b0 = {pin0.data(), row.flags, 0, 0, frames};
    BufferDescriptor b1 = {pin1.data(), row.flags, 0, 0, frames};
    BufferDescriptor* outputs[] = {&b0, &b1};
    EXPECT_EQ(PlugIn::Process(plugIn, nullptr, outputs, nullptr), 1);
    for (auto* pin : {&pin0, &pin1}) {
      // For flags 0x08 this is 2 * 256 = 512, so bytes 0 to 511 must be zero and byte 512 onwards
      // still 0xAA.
      const size_t zeroed = static_cast<size_t>(row.width) * frames;
      for (size_t i = 0; i < pin->size(); ++i) {
        ASSERT_EQ((*pin)[i], i < zeroed ? 0 : 0xAA)
            << "flags 0x" << std::hex << row.flags << " byte " << std::dec << i;
      }
    }
  }
}

TEST_F(PlugInTest, SilenceSkipsPinsWithoutDataAndPinsBeyondTheCount) {
  plugIn->SetBusyState(kBusyChanging);
  fake.outputCount = 2;
  std::vector<unsigned char> pin2(512, 0xAA);
  std::vector<unsigned char> pin0(512, 0xAA);
  BufferDescriptor b0 = {pin0.data(), 0x08, 0, 0, 256};
  // Pin 1 is within the count but has no data, so it has to be passed over, not written to.
  BufferDescriptor b1 = {nullptr, 0x08, 0, 0, 256};
  BufferDescriptor b2 = {pin2.data(), 0x08, 0, 0, 256};
  BufferDescriptor* outputs[] = {&b0, &b1, &b2};
  PlugIn::Process(plugIn, nullptr, outputs, nullptr);
  EXPECT_EQ(pin0[511], 0) << "512 zero bytes for 256 16-bit frames";
  EXPECT_EQ(pin2[0], 0xAA) << "only GetOutputCount buffers are filled";
}

TEST_F(PlugInTest, StatusWithBitZeroClearTouchesNothing) {
  plugIn->SetBusyState(kBusyChanging);
  std::vector<unsigned char> pin(64, 0xAA);
  BufferDescriptor b0 = {pin.data(), 0x20, 0, 0, 16};
  // The fake host reports two pins, so the array needs two valid entries; both may be the same
  // descriptor.
  BufferDescriptor* outputs[] = {&b0, &b0};
  int status = 2;
  EXPECT_EQ(PlugIn::Process(plugIn, nullptr, outputs, &status), 1);
  EXPECT_EQ(pin[0], 0xAA);
  EXPECT_TRUE(fake.calls.empty()) << "not even the output count is asked";
  // The same call with bit 0 set does write silence, which shows that the status alone held it
  // back before. A null status, as in the other tests, counts as set.
  status = 1;
  PlugIn::Process(plugIn, nullptr, outputs, &status);
  EXPECT_EQ(pin[0], 0);
}

// Busy state 0, as constructed, writes no silence: the call still returns 1, but the buffer keeps
// its old bytes.
TEST_F(PlugInTest, NothingOpenLeavesBuffersAsGiven) {
  std::vector<unsigned char> pin(64, 0xAA);
  BufferDescriptor b0 = {pin.data(), 0x20, 0, 0, 16};
  BufferDescriptor* outputs[] = {&b0, &b0};
  EXPECT_EQ(PlugIn::Process(plugIn, nullptr, outputs, nullptr), 1);
  EXPECT_EQ(pin[0], 0xAA);
}

TEST_F(PlugInTest, StartAsksForTheBlockRecordThenAnnouncesItself) {
  plugIn->SetBusyState(kBusyChanging);
  PlugIn::Start(plugIn);
  EXPECT_TRUE(plugIn->IsStreaming());
  EXPECT_EQ(plugIn->BusyState(), kBusyPlaying);
  // The whole list since construction is compared, so a callback made by the constructor or by
  // SetBusyState would fail this too.
  const std::vector<int> expected = {9, 142};
  EXPECT_EQ(Opcodes(), expected);
  EXPECT_EQ(fake.calls[0].a, 0);
  PlugIn::Stop(plugIn);
  EXPECT_FALSE(plugIn->IsStreaming());
}

TEST_F(PlugInTest, RemoveOutputPinOnlyForAValidIndexAndNeverTheLastPin) {
  struct Row {
    int outputs;
    int index;
    bool sent;
  };
  // The request goes out only when 0 <= index < outputs and outputs is above 1. With one pin,
  // index 0 is valid and still refused.
  const Row rows[] = {
      // outputs index sent
      {2, 0, true}, {2, 1, true}, {2, 2, false}, {2, -1, false},
      {1, 0, false}, {0, 0, false}, {8, 7, true},
  };
  for (const Row& row : rows) {
    fake.calls.clear();
    fake.outputCount = row.outputs;
    plugIn->RemoveOutputPin(row.index);
    bool sent = false;
    // Looks for opcode 20 alone, because other calls, such as the question for the pin count, may
    // be recorded around it.
    for (const auto& c : fake.calls)
      if (c.opcode == 20) {
        sent = true;
        EXPECT_EQ(c.a, row.index);
      }
    EXPECT_EQ(sent, row.sent) << row.outputs << " pins, index " << row.index;
  }
}

TEST_F(PlugInTest, StreamInfoForIndexesZeroAndOne) {
  for (int index : {0, 1, 2, -1}) {
    unsigned char record[32];
    std::memset(record, 0xEE, sizeof record);
    const int result = PlugIn::GetStreamInfo(plugIn, 0, index, record);
    if (index == 0 || index == 1) {
      EXPECT_EQ(result, index);
      int32_t words[5];
      // Copied out because the record is a plain byte array; words[1], words[3] and words[4] are
      // the fields at offsets 4, 12 and 16.
      std::memcpy(words, record, sizeof words);
      EXPECT_EQ(words[1], 2);
      EXPECT_EQ(record[8], 0);
      EXPECT_EQ(record[9], 0xEE) << "only one byte at 8";
      EXPECT_EQ(words[3], 48000);
      EXPECT_EQ(words[4], 48000);
      EXPECT_EQ(record[0], 0xEE) << "offset 0 untouched";
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(record[4], 0xEE) << "nothing written for index " << index;
    }
  }
}

TEST_F(PlugInTest, EditorIsTheHiddenPropertyDialog) {
  HWND editor = static_cast<HWND>(PlugIn::GetEditorWindow(plugIn));
  ASSERT_TRUE(IsWindow(editor));
  EXPECT_FALSE(IsWindowVisible(editor));
  char caption[64] = {};
  GetWindowTextA(editor, caption, sizeof caption);
  EXPECT_STREQ(caption, "Finestra di dialogo");
  RECT r;
  GetWindowRect(editor, &r);
  EXPECT_EQ(r.right - r.left, 820);
  EXPECT_EQ(r.bottom - r.top, 640);
  EXPECT_EQ(GetParent(editor), nullptr);
}

TEST_F(PlugInTest, DialogListsCarryItemValuesAndStartSelections) {
  PropDialog& dialog = plugIn->Dialog();
  EXPECT_EQ(dialog.SelectedListValue(IDC_WINDOWLIST), 0);
  EXPECT_EQ(dialog.SelectedListValue(IDC_FFTSIZELIST), 4096);
  EXPECT_EQ(dialog.SelectedListValue(IDC_OVERLAPLIST), 50);
  EXPECT_EQ(SendMessageA(dialog.ItemHandle(IDC_FFTSIZELIST), CB_GETCOUNT, 0, 0), 10);
  char text[16] = {};
  // CB_GETLBTEXT takes an item index and no buffer size, so text must be large enough for the
  // longest item read here.
  SendMessageA(dialog.ItemHandle(IDC_WINDOWLIST), CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Blackman");
  SendMessageA(dialog.ItemHandle(IDC_OVERLAPLIST), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "75%");
}

// Escape and Return never close the dialog; the close box hides it.
TEST_F(PlugInTest, OnlyTheCloseBoxHidesTheDialog) {
  HWND editor = plugIn->Dialog().hwnd();
  ShowWindow(editor, SW_SHOW);
  SendMessageA(editor, WM_COMMAND, IDCANCEL, 0);  // Escape
  EXPECT_TRUE(IsWindowVisible(editor));
  SendMessageA(editor, WM_COMMAND, IDOK, 0);  // Return
  EXPECT_TRUE(IsWindowVisible(editor));
  // The dialog's default processing posts the cancel command for a close.
  SendMessageA(editor, WM_CLOSE, 0, 0);
  // The window is hidden only when the posted command is dispatched, so the check has to come
  // after the pump.
  wine_test::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(editor));
  EXPECT_TRUE(IsWindow(editor)) << "hidden, not destroyed";
  ShowWindow(editor, SW_SHOW);
  SendMessageA(editor, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindowVisible(editor)) << "the close request was used up";
}

TEST_F(PlugInTest, SaveStateWritesTheThreeListValues) {
  plugIn->Dialog().SelectListValue(IDC_WINDOWLIST, 3);
  PlugIn::SaveState(plugIn);
  ASSERT_EQ(fake.written.size(), 3u) << "no file records with nothing open";
  // Window, FFT size and overlap, in this order and four bytes each; the last two are the start
  // selections.
  const int32_t expected[] = {3, 4096, 50};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(fake.written[i].size(), 4u);
    int32_t value;
    std::memcpy(&value, fake.written[i].data(), 4);
    EXPECT_EQ(value, expected[i]);
  }
}

TEST_F(PlugInTest, LoadStateSelectsByValueOrTheFirstItem) {
  fake.preset = {2, 1000, 75};  // 1000 is no FFT size of the list
  PlugIn::LoadState(plugIn);
  PropDialog& dialog = plugIn->Dialog();
  EXPECT_EQ(dialog.SelectedListValue(IDC_WINDOWLIST), 2);
  // A value missing from the list selects its first item, 64, and does not keep the earlier 4096.
  EXPECT_EQ(dialog.SelectedListValue(IDC_FFTSIZELIST), 64);
  EXPECT_EQ(dialog.SelectedListValue(IDC_OVERLAPLIST), 75);
}

TEST_F(PlugInTest, PinNamesAndEffectName) {
  char text[16];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(PlugIn::GetPinName(plugIn, 0, 1, text), 1);
  EXPECT_STREQ(text, "Out[0]");
  EXPECT_EQ(PlugIn::GetPinName(plugIn, 7, 0, text), 1);
  EXPECT_STREQ(text, "In[7]");
  // The expected text is what the previous call left behind, so these calls must stay in this
  // order.
  EXPECT_EQ(PlugIn::GetPinName(plugIn, 7, 2, text), 1);
  EXPECT_STREQ(text, "In[7]") << "direction 2 leaves the buffer";
  char name[16];
  std::memset(name, 'x', sizeof name);
  PlugIn::GetEffectName(plugIn, name);
  // Nine letters and three zeros make 12 bytes written; the last four must still hold the filling.
  EXPECT_EQ(std::memcmp(name, "VekReader\0\0\0xxxx", 16), 0);
}

}  // namespace
