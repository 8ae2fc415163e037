// Placement of the stack of waveform views inside the wave area, without
// windows: the height unit, the window and plot rectangle of every view and
// which axes it shows.
//
//   std::vector<StackSlot> slots = {{false, 0}, {true, 41}};
//   StackPlacement p = PlaceStack(slots, waveArea);
//   // p.views[i].window, .plot, .timeAxis, .amplitudeAxis
//
// Window rectangles are in the dialog's client coordinates, plot rectangles
// in the view's own client coordinates.
#pragma once

#include <vector>

#include "wave/wave_geometry.h"

namespace vek {

// One view as the layout sees it: collapsed or not, and the height it takes
// when collapsed.
struct StackSlot {
  bool collapsed;
  int collapsedHeight;
};

struct ViewPlace {
  Rect window;
  Rect plot;
  bool timeAxis;
  bool amplitudeAxis;
};

struct StackPlacement {
  std::vector<ViewPlace> views;
  int heightUnit = 0;
  bool allCollapsed = false;
  // The area's top after an all-collapsed stack moved to the bottom.
  int areaTop = 0;
};

// The layout rule: the available height is shared by the expanded views;
// a stack of collapsed views only sits at the bottom of the area.
StackPlacement PlaceStack(const std::vector<StackSlot>& slots, const Rect& area);

// The window and plot of view u of n for height unit h at the running top y
// (first of several, only view, last of several, or in the middle).
ViewPlace PlaceView(int u, int n, int left, int width, int top, int heightUnit);

// The plain rule used when the last view is removed: it ignores
// collapsing; views after the first take their plot height from view 0.
std::vector<ViewPlace> PlacePlainStack(int count, const Rect& area);

}  // namespace vek
