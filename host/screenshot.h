// Takes a picture of a window as it is on screen: shows it, lets it paint,
// copies its window DC (frame included) into a memory image.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first, RGB triples
};

// Runs the thread's messages until the queue stays empty (timers, paints).
void PumpMessagesFor(DWORD milliseconds);

bool CaptureWindow(HWND window, Picture& picture);

}  // namespace host
