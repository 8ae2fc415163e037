/*
 * Gives each channel a colour and a place in the legend from its index and the channel count.
 * ChannelColourFor takes the hue from ChannelHue and the luminance and saturation from a shade
 * table, then HlsToRgb converts them in integer arithmetic. The legend functions work separately,
 * from the client area's right edge. Nothing here keeps state.
 */
#include "spectrum/spectrum_colours.h"

namespace vek {
namespace {

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;

// One RGB component (0..240) from the two magic values and a hue.
int HueToComponent(int n1, int n2, int hue) {
  // One turn is enough: callers shift a hue of 0..240 by at most 80 either way.
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  // Adding 20, half the divisor 40, rounds the interpolation to nearest.
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3)
    return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}

int ToRgbScale(int component) { return (component * kRgbMax + kHlsMax / 2) / kHlsMax; }

struct LumSat {
  int luminance;
  int saturation;
};

// Rows: curve, light, dark; columns: black, white background.
constexpr LumSat kChannelShades[3][2] = {
    {{158, 158}, {100, 198}},
    {{200, 200}, {160, 240}},
    {{80, 158}, {30, 198}},
};

}  // namespace

Colour HlsToRgb(int hue, int luminance, int saturation) {
  if (saturation == 0) {
    const int grey = luminance * kRgbMax / kHlsMax;
    return MakeColour(grey, grey, grey);
  }
  const int magic2 = luminance <= kHlsMax / 2
                         ? (luminance * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax
                         : luminance + saturation - (luminance * saturation + kHlsMax / 2) / kHlsMax;
  const int magic1 = 2 * luminance - magic2;
  return MakeColour(ToRgbScale(HueToComponent(magic1, magic2, hue + kHlsMax / 3)),
                    ToRgbScale(HueToComponent(magic1, magic2, hue)),
                    ToRgbScale(HueToComponent(magic1, magic2, hue - kHlsMax / 3)));
}

// The integer step keeps hues within 0..190, short of 240, where red would repeat: three channels
// get 0, 95 and 190.
int ChannelHue(int channel, int channelCount) {
  if (channelCount < 2) return 0;
  return channel * (190 / (channelCount - 1));
}

Colour ChannelColourFor(int channel, int channelCount, int kind, bool blackBackground) {
  if (channel < 0 || channel >= channelCount) return 0;
  // Keeps the row index inside the shade table.
  if (kind < kChannelCurve || kind > kChannelDark) return 0;
  const LumSat shade = kChannelShades[kind][blackBackground ? 0 : 1];
  return HlsToRgb(ChannelHue(channel, channelCount), shade.luminance, shade.saturation);
}

LegendBox LegendBoxFor(int channel, int channelCount, int clientRight) {
  const int x = clientRight - 16 * channelCount + 16 * channel - 9;
  return LegendBox{x, 2, x + 13, 15};
}

// Shares its right edge with the last channel's box and starts 3 pixels left of the first: with
// two channels and clientRight 200 it spans 156..188, the boxes 159..172 and 175..188.
LegendBox LegendRectFor(int channelCount, int clientRight) {
  return LegendBox{clientRight - 16 * channelCount - 12, 2, clientRight - 12, 15};
}

}  // namespace vek
