// Exact area coverage of polygons by signed-area accumulation, as font rasterisers compute it.
// Every edge adds, to each pixel cell it crosses, its height inside the cell (`cover`) and that
// height weighted by the part of the cell to the edge's right (`area`); a pixel's coverage is
// the cover of every cell to its left plus its own area, so between cells it is constant and
// rows come out as runs. Edges left of the window are moved onto its left side (which keeps the
// cover of every pixel inside), edges right of it and above or below it are dropped. Coverage is
// the absolute sum, clamped to 1: the area of the pixel's square inside the polygons, where
// holes run the other way round and overlapping parts clamp at full.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "box_polygon.hpp"
#include "coverage_runs.hpp"

namespace vestra::kernels::draw {

struct coverage_cell {
    std::int32_t y, x;
    double cover, area;
};

// The memory a rasteriser works in, kept from call to call so that a call allocates nothing
// once its thread has drawn a shape as large.
struct coverage_scratch {
    std::vector<coverage_cell> cells, sorted;
    std::vector<double> dense_cover, dense_area;  // a row's sums by column, for rows of many cells
    std::vector<std::uint64_t> touched;           // the columns a dense row has sums in
    std::vector<std::size_t> starts;
    std::vector<std::uint8_t> bytes;
    std::vector<coverage_run> runs;
};

class coverage_cells {
public:
    // The window of pixels [x0, x1) x [y0, y1); not empty.
    coverage_cells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   coverage_scratch& scratch);

    // Adds a closed polygon's edges (the last point joins the first).
    void add_polygon(const point* polygon, std::size_t n);

    // Sorts the cells into rows and makes every allocation that `emit` needs.
    void prepare();

    // After `prepare`: hands each row of [y_from, y_to) that holds any coverage to `sink`, top
    // to bottom, allocating nothing. A row's runs stay valid until the next call.
    void emit(coverage_sink& sink, std::int32_t y_from = INT32_MIN, std::int32_t y_to = INT32_MAX) noexcept;

private:
    using cell = coverage_cell;
    void add_edge(point a, point b);
    void add_inside(double xa, double ya, double xb, double yb, double dir);
    void add_row_piece(std::int32_t row, double xa, double ya, double xb, double yb, double dir);
    void add_cell(std::int32_t row, std::int32_t col, double cover, double area);

    std::int32_t x0_, y0_, x1_, y1_;
    coverage_scratch& scratch_;
    std::vector<cell>& cells_;
    std::size_t most_ = 0;  // the most cells in one row
};

}  // namespace vestra::kernels::draw
