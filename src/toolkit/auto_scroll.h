// The auto-scroll step that the waveform and spectrum views share while a
// drag runs past their client edges. Portable.
//
//   const int delta = vek::AutoScrollDelta(p.x, client.left, client.right);
#pragma once

namespace vek {

// Half the distance by which the pointer lies outside the client
// horizontally (truncated toward zero), signed; 0 inside.
inline int AutoScrollDelta(int x, int clientLeft, int clientRight) {
  if (x > clientRight) return (x - clientRight) / 2;
  if (x < clientLeft) return (x - clientLeft) / 2;
  return 0;
}

}  // namespace vek
