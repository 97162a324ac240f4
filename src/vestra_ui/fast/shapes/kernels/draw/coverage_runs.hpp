// What a coverage source hands the compositor: each row of the window as runs of coverage bytes
// (255 full, 0 none), and the interface that receives them. A new shape is a new producer of
// rows; a new paint or blend mode a new sink; neither knows the other.
#pragma once

#include <cstdint>

namespace vestra::kernels::draw {

// Pixels x .. x + n - 1 of a row: each its own coverage bytes[i], or all `constant` where bytes
// is null. Zero coverage between runs is left out.
struct coverage_run {
    std::int32_t x, n;
    const std::uint8_t* bytes;
    std::uint8_t constant;
};

class coverage_sink {
public:
    // Row y's runs, left to right, not overlapping; each row arrives once at most.
    virtual void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept = 0;

    // The same runs for every row of [y0, y1): a sink may prepare them once for all.
    virtual void rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
                      std::int32_t count) noexcept {
        for (std::int32_t y = y0; y < y1; ++y) row(y, runs, count);
    }

protected:
    ~coverage_sink() = default;
};

}  // namespace vestra::kernels::draw
