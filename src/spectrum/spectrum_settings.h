// What the spectrum view shows, held once for all of its channels: the FFT
// size and the visible frequency and dB ranges. Portable: no windows.h.
//
//   SpectrumSettings settings = AttachedSpectrumSettings(4096, 44100);
//   settings.frequencyTop = 8000.0;
//   settings = DetachedSpectrumSettings();      // nothing attached
#pragma once

namespace vek {

struct SpectrumSettings {
  int fftSize = 0;                // N, a power of two 64..32768; 0 detached
  double frequencyTop = 22050.0;  // fmax, Hz
  double frequencyBottom = 0.0;   // fmin, Hz
  double levelTop = 0.0;          // dBmax
  double levelBottom = 0.0;       // dBmin
};

// The dB range of a fresh attach.
constexpr double kInitialLevelTop = 6.0;
constexpr double kInitialLevelBottom = -150.0;

// A view without channels: no FFT size, the frequency range it reports
// (0 .. 22050 Hz) and no dB range.
inline SpectrumSettings DetachedSpectrumSettings() { return SpectrumSettings{}; }

// What an attach starts from: N, the whole band 0 .. R/2 of the first
// channel's sample rate, and -150 .. 6 dB.
inline SpectrumSettings AttachedSpectrumSettings(int fftSize, int sampleRate) {
  SpectrumSettings s;
  s.fftSize = fftSize;
  s.frequencyTop = sampleRate * 0.5;
  s.frequencyBottom = 0.0;
  s.levelTop = kInitialLevelTop;
  s.levelBottom = kInitialLevelBottom;
  return s;
}

}  // namespace vek
