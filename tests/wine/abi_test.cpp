// The real VekReader.dll driven like a host built with another compiler:
// loaded with LoadLibrary, reached only through its two exports and the
// host's own declarations of the table (host/zel_abi.h). Every call goes
// through a checking thunk that pushes the arguments itself, calls, and
// measures what the callee left on the stack: __stdcall and __thiscall
// callees must pop exactly their arguments and keep EBX, ESI and EDI.
#include <gtest/gtest.h>
#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/zel_abi.h"
#include "wine/wine_support.h"

// The thunk, in plain assembly so that no compiler decides the stack:
//   vek_abi_call(fn, self, args, count, misalign, out)
// pushes args[count-1] ... args[0] on a stack aligned to 16 minus
// misalign, loads ECX with self and known values into EBX, ESI, EDI, calls
// fn, and stores EAX, ESP after the call minus ESP before the pushes, and a
// mask of the registers that came back changed.
asm(R"(
    .text
    .globl _vek_abi_call
    .def _vek_abi_call; .scl 2; .type 32; .endef
_vek_abi_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $8, %esp
    andl $-16, %esp
    subl 24(%ebp), %esp
    movl 16(%ebp), %esi
    movl 20(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl 20(%ebp), %eax
    leal (%esp,%eax,4), %eax
    movl %eax, -16(%ebp)
    movl 8(%ebp), %eax
    movl 12(%ebp), %ecx
    movl $0x0B0B0B0B, %ebx
    movl $0x05050505, %esi
    movl $0x0D0D0D0D, %edi
    call *%eax
    movl %esp, %edx
    subl -16(%ebp), %edx
    movl 28(%ebp), %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    xorl %edx, %edx
    cmpl $0x0B0B0B0B, %ebx
    je 3f
    orl $1, %edx
3:  cmpl $0x05050505, %esi
    je 4f
    orl $2, %edx
4:  cmpl $0x0D0D0D0D, %edi
    je 5f
    orl $4, %edx
5:  movl %edx, 8(%ecx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {

struct CallResult {
  uint32_t eax;
  int32_t stackLeft;   // bytes the callee left (positive: popped too many)
  uint32_t clobbered;  // bit 0 EBX, bit 1 ESI, bit 2 EDI
};

extern "C" void __cdecl vek_abi_call(const void* fn, void* self, const uint32_t* args, int count,
                                     int misalign, CallResult* out);

// Argument counts from the declared types: the table's slots take the
// object first (in ECX), the exports take everything on the stack.
template <typename Fn>
struct Arity;
template <typename R, typename... A>
struct Arity<R(__thiscall*)(zel::Object*, A...)> {
  static constexpr int kStack = sizeof...(A);
};
template <typename R, typename... A>
struct Arity<R(__stdcall*)(A...)> {
  static constexpr int kStack = sizeof...(A);
};

uint32_t Word(int value) { return static_cast<uint32_t>(value); }
uint32_t Word(unsigned value) { return value; }
uint32_t Word(const void* value) { return reinterpret_cast<uintptr_t>(value); }
uint32_t Word(zel::HostCallbackFn value) { return reinterpret_cast<uintptr_t>(value); }

// ESP modulo 16 at the callee's first instruction. A host may call with a
// stack aligned to 4 only; GCC's own calls arrive with 12.
int g_entryAlignment = 4;

int MisalignFor(int stackArgs, int entryAlignment) {
  return ((-entryAlignment - 4 * stackArgs - 4) % 16 + 32) % 16;
}

template <typename Fn, typename... Args>
CallResult Checked(void* self, Fn fn, Args... args) {
  static_assert(Arity<Fn>::kStack == sizeof...(Args), "arguments as declared");
  const uint32_t words[] = {Word(args)..., 0};
  CallResult result = {};
  vek_abi_call(zel::FunctionCast<const void*>(fn), self, words, sizeof...(Args),
               MisalignFor(sizeof...(Args), g_entryAlignment), &result);
  return result;
}

#define EXPECT_BALANCED(result)                                                   \
  do {                                                                            \
    const CallResult& r_ = (result);                                              \
    EXPECT_EQ(r_.stackLeft, 0) << "callee popped " << r_.stackLeft << " bytes too many"; \
    EXPECT_EQ(r_.clobbered, 0u) << "callee-saved registers changed, mask " << r_.clobbered; \
  } while (0)

std::string LibraryPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string exe = path;
  return exe.substr(0, exe.find_last_of('\\') + 1) + "VekReader.dll";
}

// Every request the plug-in sends, and the answers this host gives.
struct HostCall {
  void* plugin;
  int opcode;
  int a;
  intptr_t b;
  DWORD thread;
  bool recordWasZero;  // opcode 9: the 60 bytes arrived zeroed
};

struct RecordingHost {
  std::mutex mutex;
  std::vector<HostCall> calls;
  int inputCount = 0;
  int outputCount = 2;
  int sampleRate = 48000;
  int blockFrames = 256;
  int pinAnswer = 1;
  std::vector<uint8_t> saved;    // opcode 13
  std::vector<uint8_t> restore;  // opcode 14
  size_t restoreOffset = 0;
  size_t readPastEnd = 0;

  std::vector<int> Opcodes() {
    std::lock_guard<std::mutex> lock(mutex);
    return wine_test::OpcodesOf(calls);
  }
};
RecordingHost* g_host = nullptr;

// An endless restore loop must fail the test, not hang it: far past the
// end the host hands out the last-record marker.
constexpr size_t kRunawayReads = 100000;
constexpr int32_t kLastRecordMarker = 0xABCDEF;

int ReadPreset(RecordingHost& host, int count, intptr_t b) {
  auto* out = reinterpret_cast<uint8_t*>(b);
  const size_t left = host.restore.size() - host.restoreOffset;
  const size_t copied = static_cast<size_t>(count) < left ? count : left;
  std::memcpy(out, host.restore.data() + host.restoreOffset, copied);
  std::memset(out + copied, 0, count - copied);
  host.restoreOffset += copied;
  host.readPastEnd += count - copied;
  if (host.readPastEnd > kRunawayReads && count == 4) std::memcpy(out, &kLastRecordMarker, 4);
  return static_cast<int>(copied);
}

int __stdcall HostProc(void* plugin, int opcode, int a, intptr_t b) {
  RecordingHost& host = *g_host;
  std::lock_guard<std::mutex> lock(host.mutex);
  HostCall call = {plugin, opcode, a, b, GetCurrentThreadId(), false};
  int answer = 0;
  switch (opcode) {
    case zel::kOpSetPinCount:
    case zel::kOpUpdatePinCount:
      answer = host.pinAnswer;
      break;
    case zel::kOpGetBlockRecord: {
      auto* record = reinterpret_cast<uint8_t*>(b);
      call.recordWasZero = record != nullptr;
      for (int i = 0; record && i < zel::kBlockRecordSize; ++i) call.recordWasZero &= record[i] == 0;
      if (record) std::memcpy(record + zel::kBlockRecordFramesOffset, &host.blockFrames, 4);
      answer = 1;
      break;
    }
    case zel::kOpGetSampleRate:
      answer = host.sampleRate;
      break;
    case zel::kOpWritePreset: {
      const auto* bytes = reinterpret_cast<const uint8_t*>(b);
      host.saved.insert(host.saved.end(), bytes, bytes + a);
      answer = 1;
      break;
    }
    case zel::kOpReadPreset:
      answer = ReadPreset(host, a, b);
      break;
    case zel::kOpGetInputCount:
      answer = host.inputCount;
      break;
    case zel::kOpGetOutputCount:
      answer = host.outputCount;
      break;
    default:
      break;
  }
  host.calls.push_back(call);
  return answer;
}

// The library loaded as a host loads it, both exports found by name.
class Library {
 public:
  Library() : module_(LoadLibraryA(LibraryPath().c_str())) {
    if (!module_) return;
    getInfo = zel::FunctionCast<zel::GetInfoEffectFn>(GetProcAddress(module_, "GetInfoEffect"));
    load = zel::FunctionCast<zel::LoadEffectFn>(GetProcAddress(module_, "LoadEffect"));
  }
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  HMODULE module() const { return module_; }
  bool Contains(const void* address) const {
    const auto* base = reinterpret_cast<const uint8_t*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const auto* p = static_cast<const uint8_t*>(address);
    return p >= base && p < base + nt->OptionalHeader.SizeOfImage;
  }
  std::set<std::string> ExportNames() const {
    const auto* base = reinterpret_cast<const uint8_t*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::set<std::string> names;
    if (!directory.VirtualAddress) return names;
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
      names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
  }

  zel::GetInfoEffectFn getInfo = nullptr;
  zel::LoadEffectFn load = nullptr;

 private:
  HMODULE module_;
};

constexpr int32_t kHostValueA = 0x11223344;
constexpr int32_t kHostValueB = 0x55667788;

// One plug-in object per test, created through LoadEffect on this thread
// (the host's user-interface thread).
class AbiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_host = &host_;
    g_entryAlignment = 4;
    ASSERT_TRUE(library_.module()) << "cannot load " << LibraryPath();
    ASSERT_TRUE(library_.load);
    const CallResult created =
        Checked(nullptr, library_.load, &HostProc, kHostValueA, kHostValueB);
    EXPECT_BALANCED(created);
    effect_ = reinterpret_cast<zel::Object*>(created.eax);
    ASSERT_NE(effect_, nullptr);
    ASSERT_NE(effect_->table, nullptr);
  }

  void TearDown() override {
    if (effect_) EXPECT_BALANCED(Checked(effect_, ops().destroy, zel::kDestroyFree));
    g_host = nullptr;
  }

  const zel::Table& ops() const { return *effect_->table; }
  size_t CallCount() {
    std::lock_guard<std::mutex> lock(host_.mutex);
    return host_.calls.size();
  }
  std::vector<HostCall> CallsSince(size_t first) {
    std::lock_guard<std::mutex> lock(host_.mutex);
    return std::vector<HostCall>(host_.calls.begin() + first, host_.calls.end());
  }
  HWND Editor() { return reinterpret_cast<HWND>(Checked(effect_, ops().getEditorWindow).eax); }

  RecordingHost host_;
  Library library_;
  zel::Object* effect_ = nullptr;
};

// A field of bytes, filled with a pattern, that shows which bytes a call wrote.
template <size_t N>
struct Field {
  Field() { std::memset(bytes, 0xCC, N); }
  bool UntouchedFrom(size_t first) const {
    for (size_t i = first; i < N; ++i)
      if (bytes[i] != 0xCC) return false;
    return true;
  }
  uint32_t WordAt(size_t offset) const {
    uint32_t word;
    std::memcpy(&word, bytes + offset, 4);
    return word;
  }
  uint8_t bytes[N];
};

// The name field: "VekReader" and zeros up to 12 bytes, nothing after.
void ExpectNameField(const Field<16>& name) {
  EXPECT_EQ(std::memcmp(name.bytes, "VekReader\0\0\0", 12), 0) << "name field";
  EXPECT_TRUE(name.UntouchedFrom(12)) << "wrote past the 12-byte name field";
}

// The thunk itself, on callees whose conventions are known: a checker that
// could not see an unbalanced stack would pass every test below.
asm(R"(
    .text
    .globl _vek_clobber_ebx
_vek_clobber_ebx:
    movl $1, %ebx
    ret
    .globl _vek_entry_esp@8
_vek_entry_esp@8:
    movl %esp, %eax
    ret $8
)");
extern "C" void __cdecl vek_clobber_ebx();
extern "C" uint32_t __stdcall vek_entry_esp(int, int);

int __stdcall StdcallDifference(int a, int b) { return a - b; }
int __cdecl CdeclDifference(int a, int b) { return a - b; }
int __thiscall ThiscallSum(zel::Object* self, int a) {
  return static_cast<int>(reinterpret_cast<intptr_t>(self)) + a;
}

TEST(AbiThunk, MeasuresWhatTheCalleeLeaves) {
  const uint32_t args[] = {10, 3};
  struct Row {
    const char* name;
    const void* fn;
    void* self;
    int count;
    uint32_t eax;
    int32_t stackLeft;
    uint32_t clobbered;
  };
  const Row rows[] = {
      // name      function                                           self  args eax stack regs
      {"stdcall", zel::FunctionCast<const void*>(&StdcallDifference), nullptr, 2, 7, 0, 0},
      {"cdecl", zel::FunctionCast<const void*>(&CdeclDifference), nullptr, 2, 7, -8, 0},
      {"thiscall", zel::FunctionCast<const void*>(&ThiscallSum), reinterpret_cast<void*>(100), 1,
       110, 0, 0},
      {"clobbers EBX", zel::FunctionCast<const void*>(&vek_clobber_ebx), nullptr, 0, 1, 0, 1},
  };
  for (const Row& row : rows) {
    for (int alignment : {0, 4, 8, 12}) {
      CallResult result = {};
      vek_abi_call(row.fn, row.self, args, row.count, MisalignFor(row.count, alignment), &result);
      if (row.clobbered == 0) {
        EXPECT_EQ(result.eax, row.eax) << row.name;
      }
      EXPECT_EQ(result.stackLeft, row.stackLeft) << row.name << " alignment " << alignment;
      EXPECT_EQ(result.clobbered, row.clobbered) << row.name;
    }
  }
  for (int alignment : {0, 4, 8, 12}) {
    CallResult result = {};
    vek_abi_call(zel::FunctionCast<const void*>(&vek_entry_esp), nullptr, args, 2,
                 MisalignFor(2, alignment), &result);
    EXPECT_EQ(static_cast<int>(result.eax % 16), alignment) << "ESP at entry";
    EXPECT_EQ(result.stackLeft, 0);
  }
}

// Exports

TEST(AbiExports, OnlyTheTwoUndecoratedNames) {
  Library library;
  ASSERT_TRUE(library.module()) << "cannot load " << LibraryPath();
  EXPECT_EQ(library.ExportNames(), (std::set<std::string>{"GetInfoEffect", "LoadEffect"}));
}

TEST(AbiExports, GetInfoEffectFillsNameKindAndThreeInfoWords) {
  Library library;
  ASSERT_TRUE(library.getInfo);
  Field<16> name;
  int32_t kind = -1;
  Field<64> info;
  EXPECT_BALANCED(Checked(nullptr, library.getInfo, name.bytes, &kind, info.bytes));
  ExpectNameField(name);
  EXPECT_EQ(kind, 95);
  EXPECT_EQ(info.WordAt(0), 0u);
  EXPECT_EQ(info.WordAt(4), 0u);
  EXPECT_EQ(info.WordAt(16), 1u);
  for (size_t i = 8; i < 64; ++i) {
    if (i >= 16 && i < 20) continue;
    EXPECT_EQ(info.bytes[i], 0xCC) << "EffectInfo byte " << i << " written";
  }
}

TEST(AbiExports, GetInfoEffectWithoutInfoFillsOnlyNameAndKind) {
  Library library;
  ASSERT_TRUE(library.getInfo);
  Field<16> name;
  int32_t kind = -1;
  EXPECT_BALANCED(Checked(nullptr, library.getInfo, name.bytes, &kind,
                          static_cast<const void*>(nullptr)));
  ExpectNameField(name);
  EXPECT_EQ(kind, 95);
}

// A host may unload the library and load it again: the second object
// must come up as the first did (window classes registered anew).
TEST(AbiExports, ReloadedLibraryCreatesObjectsAgain) {
  RecordingHost host;
  g_host = &host;
  for (int round = 0; round < 2; ++round) {
    Library library;
    ASSERT_TRUE(library.load) << "round " << round;
    const CallResult created = Checked(nullptr, library.load, &HostProc, 0, 0);
    auto* effect = reinterpret_cast<zel::Object*>(created.eax);
    ASSERT_NE(effect, nullptr) << "round " << round;
    HWND editor = reinterpret_cast<HWND>(Checked(effect, effect->table->getEditorWindow).eax);
    EXPECT_TRUE(IsWindow(editor)) << "round " << round;
    EXPECT_BALANCED(Checked(effect, effect->table->destroy, zel::kDestroyFree));
    EXPECT_FALSE(IsWindow(editor)) << "round " << round;
  }
  g_host = nullptr;
}

// Object layout

TEST_F(AbiTest, BaseFieldsHoldWhatLoadEffectWasGiven) {
  EXPECT_EQ(effect_->hostCallback, &HostProc);
  EXPECT_EQ(effect_->hostValueA, kHostValueA);
  EXPECT_EQ(effect_->hostValueB, kHostValueB);
  EXPECT_EQ(effect_->flag20, 0);
  EXPECT_EQ(effect_->words28[0], 0);
  EXPECT_EQ(effect_->words28[1], 0);
  EXPECT_EQ(effect_->word40, 2);
}

TEST_F(AbiTest, TableAndEverySlotLieInTheLibrary) {
  EXPECT_TRUE(library_.Contains(effect_->table));
  const auto* slots = reinterpret_cast<const void* const*>(effect_->table);
  for (int slot = 0; slot < zel::kSlotCount; ++slot)
    EXPECT_TRUE(slots[slot] && library_.Contains(slots[slot])) << "slot " << slot;
}

TEST_F(AbiTest, EveryRequestCarriesTheObject) {
  // Requests made while the object was built, and a round of operations.
  EXPECT_BALANCED(Checked(effect_, ops().start));
  EXPECT_BALANCED(Checked(effect_, ops().saveState));
  EXPECT_BALANCED(Checked(effect_, ops().stop));
  for (const HostCall& call : CallsSince(0))
    EXPECT_EQ(call.plugin, effect_) << "opcode " << call.opcode;
}

// Table operations

TEST_F(AbiTest, GetEffectNameWritesTheTwelveByteField) {
  Field<16> name;
  EXPECT_BALANCED(Checked(effect_, ops().getEffectName, name.bytes));
  ExpectNameField(name);
}

TEST_F(AbiTest, GetPinNameByDirection) {
  struct Row {
    int index, direction;
    const char* text;  // nullptr: the buffer stays as it was
  };
  static const Row kRows[] = {
      // index direction text
      {0, zel::kPinOutput, "Out[0]"},
      {7, zel::kPinOutput, "Out[7]"},
      {0, zel::kPinInput, "In[0]"},
      {3, zel::kPinInput, "In[3]"},
      {0, 2, nullptr},
      {1, -1, nullptr},
  };
  for (const Row& row : kRows) {
    Field<64> text;
    const CallResult result =
        Checked(effect_, ops().getPinName, row.index, row.direction, text.bytes);
    EXPECT_BALANCED(result);
    EXPECT_NE(result.eax & 0xFF, 0u) << "index " << row.index << " direction " << row.direction;
    if (row.text) {
      EXPECT_STREQ(reinterpret_cast<const char*>(text.bytes), row.text);
      EXPECT_TRUE(text.UntouchedFrom(std::strlen(row.text) + 1)) << row.text;
    } else {
      EXPECT_TRUE(text.UntouchedFrom(0)) << "direction " << row.direction << " wrote the buffer";
    }
  }
}

TEST_F(AbiTest, GetStreamInfoForIndexes) {
  struct Row {
    int index;
    int result;
    bool writes;
  };
  static const Row kRows[] = {
      // index result writes
      {0, 0, true},
      {1, 1, true},
      {2, -1, false},
      {-1, -1, false},
  };
  host_.sampleRate = 48000;
  for (const Row& row : kRows) {
    Field<32> record;
    const size_t first = CallCount();
    const CallResult result = Checked(effect_, ops().getStreamInfo, 0, row.index, record.bytes);
    EXPECT_BALANCED(result);
    EXPECT_EQ(static_cast<int>(result.eax), row.result) << "index " << row.index;
    if (!row.writes) {
      EXPECT_TRUE(record.UntouchedFrom(0)) << "index " << row.index << " wrote the record";
      continue;
    }
    EXPECT_EQ(record.WordAt(0), 0xCCCCCCCCu) << "index " << row.index;
    EXPECT_EQ(record.WordAt(4), 2u) << "index " << row.index;
    EXPECT_EQ(record.bytes[8], 0) << "index " << row.index;
    EXPECT_EQ(record.bytes[9], 0xCC) << "index " << row.index << ": a byte at 8, not a word";
    EXPECT_EQ(record.WordAt(12), 48000u) << "index " << row.index;
    EXPECT_EQ(record.WordAt(16), 48000u) << "index " << row.index;
    EXPECT_TRUE(record.UntouchedFrom(20)) << "index " << row.index;
    bool askedRate = false;
    for (const HostCall& call : CallsSince(first))
      askedRate |= call.opcode == zel::kOpGetSampleRate && call.a == 0 && call.b == 1;
    EXPECT_TRUE(askedRate) << "index " << row.index << ": no opcode 11 (a 0, b 1)";
  }
}

TEST_F(AbiTest, SetDisplayStateAnswersZeroForEveryCode) {
  for (int code : {0, 1, 2, 3, 4, -1, 1000}) {
    const CallResult result = Checked(effect_, ops().setDisplayState, code);
    EXPECT_BALANCED(result);
    EXPECT_EQ(result.eax, 0u) << "code " << code;
  }
}

// Slots the plug-in keeps from the base: their results, and not a single
// request to the host.
TEST_F(AbiTest, DefaultSlotsKeepTheirResults) {
  struct Row {
    const char* name;
    CallResult (*call)(zel::Object*);
    int result;  // -99: the slot returns nothing
  };
  static const Row kRows[] = {
      {"slot 11", [](zel::Object* e) { return Checked(e, e->table->slot11, 1, 2); }, 0},
      {"slot 15",
       [](zel::Object* e) { return Checked(e, e->table->slot15, 1, 2, 3, 4, 5, 6, 7); }, 1},
      {"slot 16", [](zel::Object* e) { return Checked(e, e->table->slot16, 1, 2); }, 1},
      {"slot 19", [](zel::Object* e) { return Checked(e, e->table->slot19, 1, 2); }, -99},
      {"slot 20", [](zel::Object* e) { return Checked(e, e->table->slot20, 1, 2); }, -99},
      {"slot 21", [](zel::Object* e) { return Checked(e, e->table->slot21, 1, 2, 3); }, -99},
      {"slot 22", [](zel::Object* e) { return Checked(e, e->table->slot22, 1, 2, 3); }, 0},
      {"slot 23",
       [](zel::Object* e) {
         return Checked(e, e->table->slot23, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
       },
       0},
      {"slot 24", [](zel::Object* e) { return Checked(e, e->table->slot24, 1, 2, 3, 4); }, 0},
      {"slot 25", [](zel::Object* e) { return Checked(e, e->table->slot25); }, -99},
  };
  for (const Row& row : kRows) {
    const size_t first = CallCount();
    const CallResult result = row.call(effect_);
    EXPECT_EQ(result.stackLeft, 0) << row.name;
    EXPECT_EQ(result.clobbered, 0u) << row.name;
    if (row.result != -99) {
      EXPECT_EQ(static_cast<int>(result.eax), row.result) << row.name;
    }
    EXPECT_EQ(CallsSince(first).size(), 0u) << row.name << " sent a request";
  }
}

// Pin counts pass the host's answers through unchanged.
TEST_F(AbiTest, PinCountOperationsForwardToTheHost) {
  host_.inputCount = 5;
  host_.outputCount = 3;
  host_.pinAnswer = 77;
  struct Row {
    const char* name;
    CallResult (*call)(zel::Object*);
    int opcode, a, result;
  };
  static const Row kRows[] = {
      // name             call                                                    opcode a result
      {"GetInputCount", [](zel::Object* e) { return Checked(e, e->table->getInputCount); },
       zel::kOpGetInputCount, 0, 5},
      {"GetOutputCount", [](zel::Object* e) { return Checked(e, e->table->getOutputCount); },
       zel::kOpGetOutputCount, 0, 3},
      {"SetPinCount", [](zel::Object* e) { return Checked(e, e->table->setPinCount, 4, 0); },
       zel::kOpSetPinCount, 4, 77},
      {"UpdatePinCount",
       [](zel::Object* e) { return Checked(e, e->table->updatePinCount, 6, 0); },
       zel::kOpUpdatePinCount, 6, 77},
  };
  for (const Row& row : kRows) {
    const size_t first = CallCount();
    const CallResult result = row.call(effect_);
    EXPECT_BALANCED(result);
    EXPECT_EQ(static_cast<int>(result.eax), row.result) << row.name;
    const std::vector<HostCall> calls = CallsSince(first);
    ASSERT_EQ(calls.size(), 1u) << row.name;
    EXPECT_EQ(calls[0].opcode, row.opcode) << row.name;
    EXPECT_EQ(calls[0].a, row.a) << row.name;
    EXPECT_EQ(calls[0].b, 0) << row.name;
  }
}

TEST_F(AbiTest, StartAsksForTheBlockRecordThenAnnouncesItself) {
  const size_t first = CallCount();
  EXPECT_BALANCED(Checked(effect_, ops().start));
  std::vector<HostCall> calls = CallsSince(first);
  std::vector<int> opcodes;
  for (const HostCall& call : calls) opcodes.push_back(call.opcode);
  EXPECT_EQ(opcodes, (std::vector<int>{zel::kOpGetBlockRecord, zel::kOpStarting}));
  if (!calls.empty()) {
    EXPECT_EQ(calls[0].a, 0);
    EXPECT_NE(calls[0].b, 0);
    EXPECT_TRUE(calls[0].recordWasZero) << "the block record must arrive zeroed";
  }
  EXPECT_BALANCED(Checked(effect_, ops().stop));
}

// Process on a thread of its own, as the host's processing thread calls it.
struct ProcessCall {
  zel::Object* effect;
  zel::BufferDescriptor** outputs;
  int* status;
  CallResult result;
};

DWORD WINAPI ProcessOnThread(void* param) {
  auto* call = static_cast<ProcessCall*>(param);
  zel::BufferDescriptor* inputs[1] = {nullptr};
  call->result = Checked(call->effect, call->effect->table->process, inputs, call->outputs,
                         call->status);
  return 0;
}

CallResult ProcessOnProcessingThread(zel::Object* effect, zel::BufferDescriptor** outputs,
                                     int* status) {
  ProcessCall call = {effect, outputs, status, {}};
  HANDLE thread = CreateThread(nullptr, 0, &ProcessOnThread, &call, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return call.result;
}

// With nothing open there is nothing to play: whatever the status, the
// buffers stay exactly as the host gave them.
TEST_F(AbiTest, ProcessWithNothingOpenLeavesTheBuffersAlone) {
  struct Row {
    const char* name;
    bool hasStatus;
    int status;
    int pins;
    uint32_t flags;
  };
  static const Row kRows[] = {
      // name                hasStatus status pins flags
      {"status 1, f32", true, 1, 2, zel::kSampleF32},
      {"status 3, i16", true, 3, 2, zel::kSampleI16},
      {"no status word", false, 0, 1, zel::kSampleF64},
      {"status bit 0 clear", true, 2, 2, zel::kSampleI32},
      {"three pins", true, 1, 3, zel::kSampleI8},
  };
  host_.blockFrames = 256;
  EXPECT_BALANCED(Checked(effect_, ops().start));
  for (const Row& row : kRows) {
    host_.outputCount = row.pins;
    std::vector<std::vector<uint8_t>> data(row.pins, std::vector<uint8_t>(256 * 8, 0x5A));
    std::vector<zel::BufferDescriptor> descriptors(row.pins);
    std::vector<zel::BufferDescriptor*> outputs(row.pins + 1, nullptr);
    for (int i = 0; i < row.pins; ++i) {
      descriptors[i] = {};
      descriptors[i].data = data[i].data();
      descriptors[i].flags = row.flags;
      descriptors[i].frames = 256;
      outputs[i] = &descriptors[i];
    }
    int status = row.status;
    const CallResult result =
        ProcessOnProcessingThread(effect_, outputs.data(), row.hasStatus ? &status : nullptr);
    EXPECT_BALANCED(result);
    EXPECT_EQ(result.eax, 1u) << row.name;
    for (int i = 0; i < row.pins; ++i) {
      EXPECT_EQ(descriptors[i].data, data[i].data()) << row.name;
      bool untouched = true;
      for (uint8_t byte : data[i]) untouched &= byte == 0x5A;
      EXPECT_TRUE(untouched) << row.name << ": pin " << i << " written";
    }
  }
  EXPECT_BALANCED(Checked(effect_, ops().stop));
}

// A host with a single output pin never loses it: no opcode 20 in a whole
// session, and every request is one the host knows.
TEST_F(AbiTest, OneOutputPinIsNeverRemoved) {
  host_.outputCount = 1;
  EXPECT_BALANCED(Checked(effect_, ops().start));
  std::vector<uint8_t> data(512 * 4, 0);
  zel::BufferDescriptor descriptor = {};
  descriptor.data = data.data();
  descriptor.flags = zel::kSampleF32;
  descriptor.frames = 256;
  zel::BufferDescriptor* outputs[2] = {&descriptor, nullptr};
  int status = 1;
  for (int cycle = 0; cycle < 3; ++cycle)
    EXPECT_BALANCED(ProcessOnProcessingThread(effect_, outputs, &status));
  EXPECT_BALANCED(Checked(effect_, ops().saveState));
  EXPECT_BALANCED(Checked(effect_, ops().stop));
  static const std::set<int> kKnown = {2, 3, 9, 11, 13, 14, 20, 128, 129, 130, 131, 132, 142};
  for (int opcode : host_.Opcodes()) {
    EXPECT_NE(opcode, zel::kOpRemovePin);
    EXPECT_TRUE(kKnown.count(opcode)) << "unknown opcode " << opcode;
  }
}

TEST_F(AbiTest, EditorWindowIsAHiddenTopLevelDialogOfThisThread) {
  HWND editor = Editor();
  ASSERT_TRUE(IsWindow(editor));
  EXPECT_EQ(Editor(), editor) << "the same window every time";
  EXPECT_FALSE(IsWindowVisible(editor));
  EXPECT_EQ(GetWindowLongA(editor, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetParent(editor), nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(editor, nullptr), GetCurrentThreadId());
  char name[32] = "";
  GetClassNameA(editor, name, sizeof name);
  EXPECT_STREQ(name, "#32770");
  RECT bounds;
  ASSERT_TRUE(GetWindowRect(editor, &bounds));
  EXPECT_GT(bounds.right - bounds.left, 0);
  EXPECT_GT(bounds.bottom - bounds.top, 0);
}

// Slot 0 destroys the object either way; only with bit 0 does it free the
// memory. Without it the memory stays the plug-in's (a host that placed
// the object itself would reuse it), so the host frees nothing here.
TEST_F(AbiTest, DestroyWithAndWithoutTheFreeBit) {
  for (unsigned flags : {zel::kDestroyKeep, zel::kDestroyFree}) {
    zel::Object* effect = reinterpret_cast<zel::Object*>(
        Checked(nullptr, library_.load, &HostProc, 0, 0).eax);
    ASSERT_NE(effect, nullptr);
    HWND editor = reinterpret_cast<HWND>(Checked(effect, effect->table->getEditorWindow).eax);
    ASSERT_TRUE(IsWindow(editor));
    EXPECT_BALANCED(Checked(effect, effect->table->destroy, flags));
    EXPECT_FALSE(IsWindow(editor)) << "flags " << flags << ": the editor outlived the object";
    EXPECT_EQ(_heapchk(), _HEAPOK) << "flags " << flags;
  }
}

// Presets through the host's opcodes 13 and 14: three list values with
// nothing open, restored and saved again.
TEST_F(AbiTest, PresetListValuesRoundTrip) {
  struct Row {
    int32_t window, fftSize, overlap;     // restored
    int32_t savedFftSize;                 // saved again
  };
  static const Row kRows[] = {
      // window fft   overlap savedFft
      {2, 1024, 75, 1024},
      {4, 32768, 25, 32768},
      {1, 1000, 50, 64},  // a size the list does not offer: its first item
  };
  host_.outputCount = 0;
  for (const Row& row : kRows) {
    const int32_t values[3] = {row.window, row.fftSize, row.overlap};
    host_.restore.assign(reinterpret_cast<const uint8_t*>(values),
                         reinterpret_cast<const uint8_t*>(values) + sizeof values);
    host_.restoreOffset = 0;
    host_.readPastEnd = 0;
    EXPECT_BALANCED(Checked(effect_, ops().loadState));
    host_.saved.clear();
    EXPECT_BALANCED(Checked(effect_, ops().saveState));
    ASSERT_EQ(host_.saved.size(), 12u) << "fft " << row.fftSize;
    int32_t saved[3];
    std::memcpy(saved, host_.saved.data(), 12);
    EXPECT_EQ(saved[0], row.window) << "fft " << row.fftSize;
    EXPECT_EQ(saved[1], row.savedFftSize) << "fft " << row.fftSize;
    EXPECT_EQ(saved[2], row.overlap) << "fft " << row.fftSize;
  }
}

// A preset saved with nothing open holds only the three values; restoring
// it reads at most one file record (262 + 3 × 4 bytes) past its end,
// whatever the number of output pins, and comes back.
TEST_F(AbiTest, FileLessPresetRestoreEndsAfterOneRecord) {
  for (int pins : {0, 1, 2}) {
    host_.outputCount = pins;
    const int32_t values[3] = {0, 4096, 50};
    host_.restore.assign(reinterpret_cast<const uint8_t*>(values),
                         reinterpret_cast<const uint8_t*>(values) + sizeof values);
    host_.restoreOffset = 0;
    host_.readPastEnd = 0;
    EXPECT_BALANCED(Checked(effect_, ops().loadState));
    EXPECT_EQ(host_.restoreOffset, 12u) << pins << " pins";
    EXPECT_LE(host_.readPastEnd, 274u) << pins << " pins: read on past the end of the preset";
  }
}

TEST_F(AbiTest, SaveStateWithNothingOpenSendsTheThreeListValues) {
  const size_t first = CallCount();
  host_.saved.clear();
  EXPECT_BALANCED(Checked(effect_, ops().saveState));
  const std::vector<HostCall> calls = CallsSince(first);
  ASSERT_EQ(calls.size(), 3u);
  for (const HostCall& call : calls) {
    EXPECT_EQ(call.opcode, zel::kOpWritePreset);
    EXPECT_EQ(call.a, 4);
  }
  ASSERT_EQ(host_.saved.size(), 12u);
  int32_t values[3];
  std::memcpy(values, host_.saved.data(), 12);
  EXPECT_GE(values[0], 0);
  EXPECT_LE(values[0], 4);
  const int32_t fft = values[1];
  EXPECT_TRUE(fft >= 64 && fft <= 32768 && (fft & (fft - 1)) == 0) << "FFT size " << fft;
  EXPECT_TRUE(values[2] == 25 || values[2] == 50 || values[2] == 75) << "overlap " << values[2];
}

// The operations that need no state give the same answers whatever the
// alignment of the stack the host calls them with.
TEST_F(AbiTest, StackAlignmentOfTheCallerDoesNotMatter) {
  for (int alignment : {0, 4, 8, 12}) {
    g_entryAlignment = alignment;
    Field<16> name;
    EXPECT_BALANCED(Checked(effect_, ops().getEffectName, name.bytes));
    ExpectNameField(name);
    Field<64> text;
    EXPECT_BALANCED(Checked(effect_, ops().getPinName, 2, zel::kPinOutput, text.bytes));
    EXPECT_STREQ(reinterpret_cast<const char*>(text.bytes), "Out[2]") << "alignment " << alignment;
    Field<32> record;
    const CallResult info = Checked(effect_, ops().getStreamInfo, 0, 1, record.bytes);
    EXPECT_BALANCED(info);
    EXPECT_EQ(info.eax, 1u) << "alignment " << alignment;
    EXPECT_EQ(record.WordAt(12), static_cast<uint32_t>(host_.sampleRate)) << "alignment " << alignment;
    Field<16> exported;
    int32_t kind = 0;
    EXPECT_BALANCED(Checked(nullptr, library_.getInfo, exported.bytes, &kind,
                            static_cast<const void*>(nullptr)));
    EXPECT_EQ(kind, 95) << "alignment " << alignment;
    EXPECT_BALANCED(Checked(effect_, ops().start));
    EXPECT_BALANCED(Checked(effect_, ops().stop));
  }
  g_entryAlignment = 4;
}

// The host's own typed calls, without the thunk: what a host compiled
// from zel_abi.h does, start to end.
TEST_F(AbiTest, TypedCallsThroughTheTable) {
  char name[zel::kNameFieldSize] = {};
  ops().getEffectName(effect_, name);
  EXPECT_EQ(std::memcmp(name, "VekReader\0\0\0", 12), 0);
  char pin[32] = "";
  EXPECT_TRUE(ops().getPinName(effect_, 1, zel::kPinOutput, pin));
  EXPECT_STREQ(pin, "Out[1]");
  host_.outputCount = 2;
  EXPECT_EQ(ops().getOutputCount(effect_), 2);
  ops().start(effect_);
  std::vector<float> left(256, 0.5f), right(256, 0.5f);
  zel::BufferDescriptor buffers[2] = {};
  buffers[0].data = left.data();
  buffers[1].data = right.data();
  for (zel::BufferDescriptor& buffer : buffers) {
    buffer.flags = zel::kSampleF32;
    buffer.frames = 256;
  }
  zel::BufferDescriptor* outputs[3] = {&buffers[0], &buffers[1], nullptr};
  zel::BufferDescriptor* inputs[1] = {nullptr};
  int status = 1;
  EXPECT_EQ(ops().process(effect_, inputs, outputs, &status), 1);
  ops().stop(effect_);
  EXPECT_TRUE(IsWindow(static_cast<HWND>(ops().getEditorWindow(effect_))));
}

}  // namespace
