// Exact area coverage of polygons by signed-area accumulation, as font rasterisers compute it.
// Every edge adds, to each pixel cell it crosses, its height inside the cell (`cover`) and that
// height weighted by the part of the cell to the edge's right (`area`); a pixel's coverage is
// the cover of every cell to its left plus its own area, so between cells it is constant and
// rows come out as runs. Edges left of the window are moved onto its left side (which keeps the
// cover of every pixel inside), edges right of it and above or below it are dropped. Coverage is
// the absolute sum, clamped to 1: the area of the pixel's square inside the polygons, where
// holes run the other way round and overlapping parts clamp at full.
//
// The cells are summed densely, by row and column, one band of rows at a time (a band's sums stay
// in the core's cache), rather than listed and sorted.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "box_polygon.hpp"
#include "coverage_runs.hpp"

namespace vestra::kernels::draw {

// An edge's part inside the window, ya < yb, cut into its rows when its rows' cells are made:
// row r gets the part between max(ya, r) and min(yb, r + 1), its ends at x = xa + (y - ya) dxdy
// (xa, xb exactly at ya, yb). A part made within one row is that row's piece as it is.
struct edge_piece {
    double xa, ya, xb, yb, dxdy, dir;
    std::int32_t first, last;  // its rows, within the window
    bool one_row;
};

// A pixel cell's sums, side by side: a cell's two sums share a cache line.
struct cell_sums {
    double cover, area;
};

// The memory a rasteriser works in, kept from call to call so that a call allocates nothing
// once its thread has drawn a shape as large.
struct coverage_scratch {
    std::vector<edge_piece> pieces;
    std::vector<std::uint32_t> by_band, active, merged;  // indices of pieces
    std::vector<std::size_t> starts;     // where each band's new pieces start in by_band
    std::vector<cell_sums> sums;         // a band's sums by row and column: 256 KiB, or one row
    std::vector<std::uint64_t> touched;  // the columns of each band row with sums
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

    // Orders the edge pieces by band of rows and makes every allocation that `emit` needs.
    void prepare();

    // After `prepare`: hands each row of [y_from, y_to) that holds any coverage to `sink`, top
    // to bottom, allocating nothing. A row's runs stay valid until the next call. Calls go down
    // the window: rows above those of an earlier call are not handed on again.
    void emit(coverage_sink& sink, std::int32_t y_from = INT32_MIN, std::int32_t y_to = INT32_MAX) noexcept;

    // Leaves every sum of the scratch zero for the next rasteriser, whatever was emitted.
    ~coverage_cells();
    coverage_cells(const coverage_cells&) = delete;
    coverage_cells& operator=(const coverage_cells&) = delete;

private:
    // The sums of one row of the band being made.
    struct dense_row {
        cell_sums* sums;
        std::uint64_t* touched;
    };
    void add_edge(double x_from, double y_from, double x_to, double y_to);
    void add_inside(double xa, double ya, double xb, double yb, double dir);
    void add_piece_rows(const edge_piece& p, std::int32_t first, std::int32_t last, std::int32_t top) noexcept;
    void add_row_piece(double xa, double ya, double xb, double yb, double dir, const dense_row& into) noexcept;
    void add_row_span(std::int32_t ca, std::int32_t cb, double xa, double ya, double xb, double yb, double dir,
                      const dense_row& into) noexcept;
    void add_cell(std::int32_t col, double cover, double area, const dense_row& into) noexcept;
    std::uint64_t make_band(std::int32_t band, std::int32_t top, std::int32_t bottom) noexcept;
    void emit_row(std::int32_t y, dense_row row, coverage_sink& sink) noexcept;
    dense_row band_row(std::int32_t row_in_band) noexcept;

    std::int32_t x0_, y0_, x1_, y1_;
    coverage_scratch& scratch_;
    std::vector<edge_piece>& pieces_;
    void drain(coverage_sink& nowhere) noexcept;
    void next_band(coverage_sink& nowhere) noexcept;
    void finish(coverage_sink& nowhere) noexcept;
    // The band being made, [band_top_, band_bottom_), and its rows with sums not yet read back.
    std::int32_t band_index_ = 0, band_top_ = 0, band_bottom_ = 0;
    std::uint64_t pending_ = 0;
    bool started_ = false, finished_ = false;
    std::int32_t band_rows_ = 1;   // rows summed together: 1 << band_shift_
    int band_shift_ = 0;
    std::size_t words_ = 0;        // touched words per row
};

}  // namespace vestra::kernels::draw
