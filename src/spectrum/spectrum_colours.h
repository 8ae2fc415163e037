// Colours of the spectrum view's channels (also the waveform views' button
// colours) and the layout of its legend boxes. Portable: no windows.h.
//
//   Colour c = ChannelColourFor(1, 3, kChannelCurve, /*black=*/true);
//   LegendBox box = LegendBoxFor(0, 2, 500);   // (459, 2, 472, 15)
//
// A Colour has the platform's COLORREF layout, 0x00BBGGRR, so it may be
// passed to GDI as it is.
#pragma once

#include <cstdint>

namespace vek {

using Colour = uint32_t;

constexpr Colour MakeColour(int red, int green, int blue) {
  return static_cast<Colour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int ColourRed(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int ColourGreen(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColourBlue(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

// Hue, luminance and saturation on the 0..240 scale to RGB 0..255, each
// channel rounded as (value * 255 + 120) / 240; saturation 0 gives the grey
// luminance * 255 / 240.
Colour HlsToRgb(int hue, int luminance, int saturation);

// Hue of channel i of n: i * trunc(190 / (n - 1)), 0 for a single channel.
int ChannelHue(int channel, int channelCount);

enum ChannelColourKind : int {
  kChannelCurve = 0,  // curve pen, legend box fill
  kChannelLight = 1,  // point markers, raised edge of a shown legend box
  kChannelDark = 2,   // shadow edge of a legend box
};

// The colour of one kind for channel i of n on a black or white
// background; 0 for a channel outside 0..n-1 or an unknown kind.
Colour ChannelColourFor(int channel, int channelCount, int kind, bool blackBackground);

struct LegendBox {
  int left;
  int top;
  int right;
  int bottom;
};

// Box of channel i of n in a client whose right edge is clientRight, and
// the rectangle around all boxes.
LegendBox LegendBoxFor(int channel, int channelCount, int clientRight);
LegendBox LegendRectFor(int channelCount, int clientRight);

}  // namespace vek
