// Process for 8 channels at 64-frame blocks, as a host's processing thread
// calls it: how many times faster than real time the plug-in fills its
// pins, and how that compares with the bare reading of the same blocks,
// all measured in the same run:
//   - sequential reads: one ReadFile per block from a handle that is never
//     positioned, de-interleaved into the same float pins (the physical
//     limit of this job);
//   - positional reads: one ReadAt per block at its offset, de-interleaved.
// Each of the three runs once per round, in turn; the ratio of every round
// is printed, then the typical (median) and the worst one.
//
//   wine build/win32/bin/vb_process.exe [seconds of audio, default 120] [rounds, default 5]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "source/byte_stream.h"

namespace {

int blockFrames = 64;
int outputs = 8;
constexpr int kRate = 44100;
constexpr int kChannels = 8;

int __stdcall Host(void*, int opcode, int, intptr_t b) {
  switch (opcode) {
    case 9:
      std::memcpy(reinterpret_cast<unsigned char*>(b) + 16, &blockFrames, 4);
      return 0;
    case 11:
      return kRate;
    case 130:
      return outputs;
    default:
      return 0;
  }
}

using vek_bench::Now;

using Pins = std::vector<std::vector<float>>;

void Deinterleave(const std::vector<int16_t>& block, Pins& pins) {
  for (int c = 0; c < kChannels; ++c)
    for (int k = 0; k < blockFrames; ++k)
      pins[c][k] = block[static_cast<size_t>(k) * kChannels + c];
}

// The plug-in streaming the whole file from its start.
double TimeProcess(PlugIn* plugIn, NavManager* nav, long long cycles, Pins& pins) {
  std::vector<BufferDescriptor> descriptors(kChannels);
  std::vector<BufferDescriptor*> pointers(kChannels);
  for (int c = 0; c < kChannels; ++c) {
    descriptors[c] = {pins[c].data(), 0x20, 0, 0, blockFrames};
    pointers[c] = &descriptors[c];
  }
  nav->SetCursorPosition(0, true);
  plugIn->table->start(plugIn);
  const double started = Now();
  for (long long i = 0; i < cycles; ++i) plugIn->table->process(plugIn, nullptr, pointers.data(), nullptr);
  const double elapsed = Now() - started;
  plugIn->table->stop(plugIn);
  return elapsed;
}

// One ReadFile per block from a handle that only ever moves forward.
double TimeSequentialReads(const std::string& path, long long cycles, Pins& pins) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0.0;
  std::vector<int16_t> block(static_cast<size_t>(blockFrames) * kChannels);
  const DWORD bytes = static_cast<DWORD>(block.size() * 2);
  const double started = Now();
  for (long long i = 0; i < cycles; ++i) {
    DWORD got = 0;
    ReadFile(file, block.data(), bytes, &got, nullptr);
    Deinterleave(block, pins);
  }
  const double elapsed = Now() - started;
  CloseHandle(file);
  return elapsed;
}

// One positional read per block at its own offset.
double TimePositionalReads(const std::string& path, long long cycles, Pins& pins) {
  auto stream = vek::OpenFileStream(path.c_str());
  if (!stream) return 0.0;
  std::vector<int16_t> block(static_cast<size_t>(blockFrames) * kChannels);
  const double started = Now();
  for (long long i = 0; i < cycles; ++i) {
    stream->ReadAt(static_cast<uint64_t>(i) * block.size() * 2, block.data(), block.size() * 2);
    Deinterleave(block, pins);
  }
  return Now() - started;
}

using vek_bench::Median;

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
  const long long frames = static_cast<long long>(seconds) * kRate;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "vek_process_bench.i16";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<int16_t> block(static_cast<size_t>(kRate) * kChannels);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    for (int s = 0; s < seconds; ++s) std::fwrite(block.data(), 2, block.size(), f);
    std::fclose(f);
  }

  PlugIn* plugIn = new PlugIn(&Host, 0, 0);
  NavManager* nav = plugIn->Dialog().GetNavManager();
  const int raw[2] = {kChannels, kRate};
  if (!nav->OpenFile(path.c_str(), raw, vek::ScanSettingsFromLists(4096, vek::WindowNone, 0.5))) {
    std::printf("could not open %s\n", path.c_str());
    return 1;
  }

  Pins pins(kChannels, std::vector<float>(blockFrames));
  const long long cycles = frames / blockFrames;
  const double audio = static_cast<double>(cycles * blockFrames) / kRate;
  std::printf("process: %d channels, %d-frame blocks, %.0f s of audio, %d rounds\n", kChannels,
              blockFrames, audio, rounds);
  std::vector<double> sequentialRatios, positionalRatios;
  bool pinsAgree = true;
  for (int round = 0; round < rounds; ++round) {
    const double processTime = TimeProcess(plugIn, nav, cycles, pins);
    const Pins played = pins;
    const double sequentialTime = TimeSequentialReads(path, cycles, pins);
    // Both end on the same last block: a Process that skipped its work
    // would not be measured as fast.
    if (played != pins) pinsAgree = false;
    const double positionalTime = TimePositionalReads(path, cycles, pins);
    std::printf("round %d\n", round + 1);
    std::printf("  Process            %.3f s  = %.0f x real time\n", processTime, audio / processTime);
    std::printf("  sequential reads   %.3f s  = %.0f x real time\n", sequentialTime, audio / sequentialTime);
    std::printf("  positional reads   %.3f s  = %.0f x real time\n", positionalTime, audio / positionalTime);
    std::printf("  ratio Process / sequential reads: %.2f\n", processTime / sequentialTime);
    std::printf("  ratio Process / positional reads: %.2f\n", processTime / positionalTime);
    sequentialRatios.push_back(processTime / sequentialTime);
    positionalRatios.push_back(processTime / positionalTime);
  }
  std::printf("last block of Process equals the sequential reference: %s\n", pinsAgree ? "yes" : "NO");
  std::printf("ratio Process / sequential reads: typical %.2f, worst %.2f\n", Median(sequentialRatios),
              *std::max_element(sequentialRatios.begin(), sequentialRatios.end()));
  std::printf("ratio Process / positional reads: typical %.2f, worst %.2f\n", Median(positionalRatios),
              *std::max_element(positionalRatios.begin(), positionalRatios.end()));
  plugIn->table->deletingDestructor(plugIn, 1);
  DeleteFileA(path.c_str());
  DeleteFileA((std::string(temp) + "vek_process_bench.vpk").c_str());
  return pinsAgree ? 0 : 1;
}
