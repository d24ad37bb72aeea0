#pragma once

#include <cstdint>

#include "nsf_emulator.hpp"
#include "tambrel/common/result.hpp"
#include "tambrel/render/render_options.hpp"

namespace tambrel::render {

// How many samples a render makes and where its fade-out starts.
struct RenderPlan {
  std::int64_t samples = 0;
  std::int64_t fadeStart = 0;  // == samples: no fade

  // The gain of sample `index`: 1 before the fade, then falling in a straight
  // line to exactly 0 at the last sample.
  double gainAt(std::int64_t index) const;
  bool fades() const { return fadeStart < samples; }
};

// The plan for the options' length, or libgme's when they give none.
Result<RenderPlan> planRender(const RenderOptions& options, double framePeriodSeconds,
                              const TrackLength& track);

}  // namespace tambrel::render
