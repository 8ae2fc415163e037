// What the spectrum view shows, held once for all of its channels: the
// visible frequency and dB ranges (the FFT size they are read on comes
// with the scan settings, spectrum/scan_settings.h). Portable: no
// windows.h.
//
//   SpectrumSettings settings = AttachedSpectrumSettings(44100);
//   settings.frequencyTop = 8000.0;
//   settings = DetachedSpectrumSettings();      // nothing attached
#pragma once

namespace vek {

struct SpectrumSettings {
  double frequencyTop = 22050.0;  // fmax, Hz
  double frequencyBottom = 0.0;   // fmin, Hz
  double levelTop = 0.0;          // dBmax
  double levelBottom = 0.0;       // dBmin
};

// The dB range of a fresh attach.
constexpr double kInitialLevelTop = 6.0;
constexpr double kInitialLevelBottom = -150.0;

// A view without channels: the frequency range it reports (0 .. 22050 Hz)
// and no dB range.
inline SpectrumSettings DetachedSpectrumSettings() { return SpectrumSettings{}; }

// What an attach starts from: the whole band 0 .. R/2 of the first
// channel's sample rate, and -150 .. 6 dB.
inline SpectrumSettings AttachedSpectrumSettings(int sampleRate) {
  SpectrumSettings s;
  s.frequencyTop = sampleRate * 0.5;
  s.frequencyBottom = 0.0;
  s.levelTop = kInitialLevelTop;
  s.levelBottom = kInitialLevelBottom;
  return s;
}

}  // namespace vek
