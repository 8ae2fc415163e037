// The peak cache pass as the DLL's loader runs it, 32-bit code under Wine,
// against a plain 1 MiB-block read of the same file in the same run: the
// native benchmark's code, built by the win32 tree. Give the file as a
// Windows path (Wine's Z: drive for a Unix one):
//
//   wine build/win32/bin/vb_peak.exe --keep "$(winepath -w /tmp/vek_peak_bench.wav)"
#include "../peak_bench.cpp"
