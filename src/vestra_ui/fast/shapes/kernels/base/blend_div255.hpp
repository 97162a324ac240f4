// The rounding division by 255 of the blending, without a divide. For 0 <= x <= 255 * 255,
// (x + 127) div 255 == (t + (t >> 8)) >> 8 with t = x + 128: 255 is odd, so no exact tie exists
// and the two agree on every value (the kernel check tests all 65,026). Every intermediate stays
// below 2^16, so the vector forms run it in 16-bit lanes.
#pragma once

#include <cstdint>

namespace vestra::kernels::blend {

constexpr std::uint32_t div255_round(std::uint32_t x) noexcept {
    const std::uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// The plain statement of the same rounding, which the check compares against.
constexpr std::uint32_t div255_round_plain(std::uint32_t x) noexcept { return (x + 127) / 255; }

}  // namespace vestra::kernels::blend
