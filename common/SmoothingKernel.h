#pragma once
// The 15-tap smoothing kernel shared by the response curve's smoothing and the
// chart tracer: symmetric weights, each user normalises them to sum to one.

#include <cstdint>

namespace smoothing {

constexpr int32_t kTaps = 15;
constexpr double kWeights[kTaps] = {0.00807591155, 0.0274209939, 0.0508733019, 0.0761575326, 0.100306414,
                                    0.12024124,    0.133388713,  0.137987256,  0.133388713,  0.12024124,
                                    0.100306414,   0.0761575326, 0.0508733019, 0.0274209939, 0.00807591155};

}  // namespace smoothing
