// Process for 8 channels at 64-frame blocks, as a host's processing thread
// calls it: how many times faster than real time the plug-in fills its
// pins, and how that compares with the bare reading of the same blocks.
//
//   wine build/win32/bin/vb_process.exe [seconds of audio, default 600]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "source/byte_stream.h"

namespace {

int blockFrames = 64;
int outputs = 8;

int __stdcall Host(void*, int opcode, int, intptr_t b) {
  switch (opcode) {
    case 9:
      std::memcpy(reinterpret_cast<unsigned char*>(b) + 16, &blockFrames, 4);
      return 0;
    case 11:
      return 44100;
    case 130:
      return outputs;
    default:
      return 0;
  }
}

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / f.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
  const int rate = 44100, channels = 8;
  const long long frames = static_cast<long long>(seconds) * rate;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "vek_process_bench.i16";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<int16_t> block(static_cast<size_t>(rate) * channels);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    for (int s = 0; s < seconds; ++s) std::fwrite(block.data(), 2, block.size(), f);
    std::fclose(f);
  }

  PlugIn* plugIn = new PlugIn(&Host, 0, 0);
  const int raw[2] = {channels, rate};
  if (!plugIn->Dialog().GetNavManager()->OpenFile(path.c_str(), raw, 4096, 0, 0.5)) {
    std::printf("could not open %s\n", path.c_str());
    return 1;
  }
  plugIn->table->start(plugIn);

  std::vector<std::vector<float>> pins(channels, std::vector<float>(blockFrames));
  std::vector<BufferDescriptor> descriptors(channels);
  std::vector<BufferDescriptor*> pointers(channels);
  for (int c = 0; c < channels; ++c) {
    descriptors[c] = {pins[c].data(), 0x20, 0, 0, blockFrames};
    pointers[c] = &descriptors[c];
  }
  const long long cycles = frames / blockFrames;
  double started = Now();
  for (long long i = 0; i < cycles; ++i) plugIn->table->process(plugIn, nullptr, pointers.data(), nullptr);
  const double processTime = Now() - started;
  plugIn->table->stop(plugIn);

  // The reference: the same blocks read with one positional read each and
  // de-interleaved into float pins, with nothing else around it.
  auto stream = vek::OpenFileStream(path.c_str());
  std::vector<int16_t> block(static_cast<size_t>(blockFrames) * channels);
  started = Now();
  for (long long i = 0; i < cycles; ++i) {
    stream->ReadAt(static_cast<uint64_t>(i) * block.size() * 2, block.data(), block.size() * 2);
    for (int c = 0; c < channels; ++c)
      for (int k = 0; k < blockFrames; ++k) pins[c][k] = block[static_cast<size_t>(k) * channels + c];
  }
  const double readTime = Now() - started;

  const double audio = static_cast<double>(cycles * blockFrames) / rate;
  std::printf("process: %d channels, %d-frame blocks, %.0f s of audio\n", channels, blockFrames, audio);
  std::printf("  Process      %.3f s  = %.0f x real time\n", processTime, audio / processTime);
  std::printf("  bare reads   %.3f s  = %.0f x real time\n", readTime, audio / readTime);
  std::printf("  ratio Process / bare reads: %.2f\n", processTime / readTime);
  plugIn->table->deletingDestructor(plugIn, 1);
  DeleteFileA(path.c_str());
  DeleteFileA((std::string(temp) + "vek_process_bench.vpk").c_str());
  return 0;
}
