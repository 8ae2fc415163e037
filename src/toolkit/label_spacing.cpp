/*
 * Chooses greedily which labels can be drawn without crowding: each candidate is tested against
 * those already accepted, and the result keeps the input order.
 */
#include "toolkit/label_spacing.h"

namespace vek {

namespace {

bool Inside(const LabelSpan& extent, const LabelSpan& view) {
  return extent.from >= view.from && extent.to <= view.to;
}

bool KeepsGapToAll(const LabelCandidate& label, const std::vector<LabelCandidate>& drawn) {
  for (const LabelCandidate& other : drawn)
    if (other.line == label.line && !KeepsGap(label.extent, other.extent)) return false;
  return true;
}

}  // namespace

// A distance of exactly kLabelGap is enough, in either order of the two spans.
bool KeepsGap(const LabelSpan& a, const LabelSpan& b) {
  return a.to + kLabelGap <= b.from || b.to + kLabelGap <= a.from;
}

std::vector<bool> SpaceLabels(const std::vector<LabelCandidate>& labels, const LabelSpan& view) {
  std::vector<bool> drawn(labels.size(), false);
  std::vector<LabelCandidate> accepted;
  // Forced labels go first, so a forced label at index 5 displaces an optional one at index 0, yet
  // they too must fit.
  for (const bool forcedPass : {true, false}) {
    for (size_t i = 0; i < labels.size(); ++i) {
      const LabelCandidate& label = labels[i];
      if (label.forced != forcedPass) continue;
      if (!Inside(label.extent, view) || !KeepsGapToAll(label, accepted)) continue;
      drawn[i] = true;
      accepted.push_back(label);
    }
  }
  return drawn;
}

}  // namespace vek
