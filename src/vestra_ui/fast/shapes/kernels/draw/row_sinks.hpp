// Sinks that pass rows on to another sink, for shapes whose rows repeat or mirror: each row's
// coverage is computed once and painted wherever it belongs.
#pragma once

#include <cstdint>
#include <vector>

#include "coverage_runs.hpp"

namespace vestra::kernels::draw {

// Hands the one row it receives on as every row of [y0, y1).
class repeated_rows final : public coverage_sink {
public:
    repeated_rows(coverage_sink& next, std::int32_t y0, std::int32_t y1) : next_(next), y0_(y0), y1_(y1) {}
    void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept override;

private:
    coverage_sink& next_;
    std::int32_t y0_, y1_;
};

// Hands row y on as row y and as its mirror, row `sum` - 1 - y (once where they are the same).
class mirrored_rows final : public coverage_sink {
public:
    mirrored_rows(coverage_sink& next, std::int32_t sum) : next_(next), sum_(sum) {}
    void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept override;

private:
    coverage_sink& next_;
    std::int32_t sum_;
};

// Memory for the rows a sink makes, kept from call to call with the rest of a thread's scratch.
struct run_buffers {
    std::vector<std::uint8_t> bytes;
    std::vector<coverage_run> runs;
};

// Receives the left part of each row, the columns [x0, half) with half = ceil(sum / 2), and
// hands on the whole row: those runs and their mirrors, column i copied to `sum` - 1 - i.
class mirrored_columns final : public coverage_sink {
public:
    // Makes `buffers` hold all it needs for rows up to `width` pixels wide.
    mirrored_columns(coverage_sink& next, std::int32_t sum, std::int32_t width, run_buffers& buffers);
    void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept override;
    void rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
              std::int32_t count) noexcept override;

private:
    coverage_sink& next_;
    std::int32_t sum_, half_;
    std::vector<std::uint8_t>& bytes_;
    std::vector<coverage_run>& runs_;
};

}  // namespace vestra::kernels::draw
