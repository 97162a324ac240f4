// Signed-area accumulation into sparse cells (see coverage_cells.hpp). Every sum runs in double in
// one fixed order, so the same polygons give the same bytes on every run.
#include "coverage_cells.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace vestra::kernels::draw {

namespace {

// A pixel's coverage byte: round(255 min(|v|, 1)); a NaN (never made from finite input) is 0.
std::uint8_t coverage_byte(double v) noexcept {
    const double c = v < 0.0 ? -v : v;
    if (!(c > 0.0)) return 0;
    if (c >= 1.0) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(c * 255.0 + 0.5));
}

// Constant gaps shorter than this between two cells stay inside one run of bytes: a run call
// costs more than a few bytes.
constexpr std::int32_t short_gap = 8;

// Rows with more cells than this sum them in place by column rather than sorting them.
constexpr std::ptrdiff_t dense_cells = 32;

}  // namespace

coverage_cells::coverage_cells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               coverage_scratch& scratch)
    : x0_(x0), y0_(y0), x1_(x1), y1_(y1), scratch_(scratch), cells_(scratch.cells) {
    cells_.clear();
}

void coverage_cells::add_polygon(const point* polygon, std::size_t n) {
    if (n < 3) return;
    for (std::size_t i = 0; i < n; ++i) add_edge(polygon[i], polygon[i + 1 == n ? 0 : i + 1]);
}

void coverage_cells::add_edge(point a, point b) {
    if (!(a.y != b.y)) return;  // horizontal (or NaN): no cover anywhere
    const double dir = b.y > a.y ? 1.0 : -1.0;
    if (dir < 0.0) std::swap(a, b);
    // Most edges of a flattened curve are short and lie inside the window within one row: they
    // go straight to their cells, as the general path below would send them.
    const double row = std::floor(a.y);
    if (b.y <= row + 1.0 && row >= static_cast<double>(y0_) && row < static_cast<double>(y1_) &&
        std::min(a.x, b.x) > static_cast<double>(x0_) && std::max(a.x, b.x) < static_cast<double>(x1_)) {
        add_row_piece(static_cast<std::int32_t>(row), a.x, a.y, b.x, b.y, dir);
        return;
    }
    const double top = std::max(a.y, static_cast<double>(y0_));
    const double bottom = std::min(b.y, static_cast<double>(y1_));
    if (!(top < bottom)) return;
    const double dxdy = (b.x - a.x) / (b.y - a.y);
    auto x_at = [&](double y) { return y == a.y ? a.x : y == b.y ? b.x : a.x + (y - a.y) * dxdy; };
    // Where the edge crosses the window's sides, in y, between top and bottom.
    const double sides[2] = {static_cast<double>(x0_), static_cast<double>(x1_)};
    double cuts[4] = {top, 0.0, 0.0, bottom};
    int count = 1;
    if (a.x != b.x) {
        for (const double side : sides) {
            const double y = a.y + (side - a.x) * ((b.y - a.y) / (b.x - a.x));
            if (y > top && y < bottom) cuts[count++] = y;
        }
    }
    if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
    cuts[count++] = bottom;
    for (int k = 0; k + 1 < count; ++k) {
        const double ya = cuts[k], yb = cuts[k + 1];
        if (!(ya < yb)) continue;
        const double mid = x_at(0.5 * (ya + yb));
        if (mid >= sides[1]) continue;
        if (mid <= sides[0]) {
            add_inside(sides[0], ya, sides[0], yb, dir);
        } else {
            add_inside(std::clamp(x_at(ya), sides[0], sides[1]), ya,
                       std::clamp(x_at(yb), sides[0], sides[1]), yb, dir);
        }
    }
}

// An edge piece inside the window, ya < yb, split into its rows.
void coverage_cells::add_inside(double xa, double ya, double xb, double yb, double dir) {
    const double dxdy = (xb - xa) / (yb - ya);
    auto x_at = [&](double y) { return y == ya ? xa : y == yb ? xb : xa + (y - ya) * dxdy; };
    // Inside the window, so both rows are ints (window rows are).
    const auto first = static_cast<std::int32_t>(std::floor(ya));
    const auto last = std::min(static_cast<std::int32_t>(std::ceil(yb)) - 1, y1_ - 1);
    for (std::int32_t row = std::max(first, y0_); row <= last; ++row) {
        const double sy0 = std::max(ya, static_cast<double>(row));
        const double sy1 = std::min(yb, static_cast<double>(row) + 1.0);
        if (sy0 < sy1) add_row_piece(row, x_at(sy0), sy0, x_at(sy1), sy1, dir);
    }
}

// A piece within one row, split into its cells.
void coverage_cells::add_row_piece(std::int32_t row, double xa, double ya, double xb, double yb,
                                   double dir) {
    const auto ca = static_cast<std::int32_t>(std::floor(xa));
    const auto cb = static_cast<std::int32_t>(std::floor(xb));
    if (ca == cb || xa == xb) {
        const double h = (yb - ya) * dir;
        add_cell(row, ca, h, h * (1.0 - (0.5 * (xa + xb) - static_cast<double>(ca))));
        return;
    }
    const double dydx = (yb - ya) / (xb - xa);
    auto y_at = [&](double x) { return x == xa ? ya : x == xb ? yb : ya + (x - xa) * dydx; };
    const std::int32_t step = cb > ca ? 1 : -1;
    double x = xa, y = ya;
    for (std::int32_t col = ca;; col += step) {
        const double edge = step > 0 ? static_cast<double>(col) + 1.0 : static_cast<double>(col);
        const bool last = col == cb;
        const double nx = last ? xb : edge;
        const double ny = last ? yb : y_at(edge);
        const double h = (ny - y) * dir;
        if (h != 0.0) add_cell(row, col, h, h * (1.0 - (0.5 * (x + nx) - static_cast<double>(col))));
        x = nx;
        y = ny;
        if (last) break;
    }
}

void coverage_cells::add_cell(std::int32_t row, std::int32_t col, double cover, double area) {
    if (col >= x1_) return;  // reaches only pixels right of the window
    if (!cells_.empty() && cells_.back().y == row && cells_.back().x == col) {
        cells_.back().cover += cover;
        cells_.back().area += area;
        return;
    }
    cells_.push_back({row, col, cover, area});
}

void coverage_cells::prepare() {
    // Cells by row (a counting sort keeps each row's cells in the order they were made); in
    // `emit` each row's cells go in order of column, and every sum runs in one fixed order.
    const std::size_t height = static_cast<std::size_t>(y1_ - y0_);
    std::vector<std::size_t>& start = scratch_.starts;
    start.assign(height + 1, 0);
    for (const cell& c : cells_) ++start[static_cast<std::size_t>(c.y - y0_) + 1];
    most_ = 0;
    for (std::size_t r = 0; r < height; ++r) {
        most_ = std::max(most_, start[r + 1]);
        start[r + 1] += start[r];
    }
    std::vector<cell>& sorted = scratch_.sorted;
    sorted.resize(cells_.size());
    for (const cell& c : cells_) sorted[start[static_cast<std::size_t>(c.y - y0_)]++] = c;
    // The scatter moved each row's start to the next row's: shift them back.
    for (std::size_t r = height; r > 0; --r) start[r] = start[r - 1];
    start[0] = 0;
    scratch_.bytes.resize(static_cast<std::size_t>(x1_ - x0_));
    // A row makes at most two runs per cell.
    scratch_.runs.clear();
    scratch_.runs.reserve(2 * most_ + 1);
    if (most_ > dense_cells) {
        const std::size_t width = static_cast<std::size_t>(x1_ - x0_);
        scratch_.dense_cover.assign(width, 0.0);
        scratch_.dense_area.assign(width, 0.0);
        scratch_.touched.assign((width + 63) / 64, 0);
    }
}

void coverage_cells::emit(coverage_sink& sink, std::int32_t y_from, std::int32_t y_to) noexcept {
    if (cells_.empty()) return;
    const std::size_t height = static_cast<std::size_t>(y1_ - y0_);
    // Rows of the window from y_from to y_to (in 64 bits: the defaults are the int32 range).
    auto row_of = [&](std::int32_t y) {
        const std::int64_t r = std::int64_t{y} - y0_;
        return r <= 0 ? std::size_t{0} : std::min(height, static_cast<std::size_t>(r));
    };
    const std::size_t r0 = row_of(y_from), r1 = row_of(y_to);
    const std::vector<std::size_t>& start = scratch_.starts;
    std::vector<cell>& sorted = scratch_.sorted;
    std::vector<std::uint8_t>& bytes = scratch_.bytes;
    std::vector<coverage_run>& runs = scratch_.runs;
    for (std::size_t r = r0; r < r1; ++r) {
        cell* first = sorted.data() + start[r];
        cell* last = sorted.data() + start[r + 1];
        if (first == last) continue;
        const bool dense = last - first > dense_cells;
        if (!dense) {
            for (cell* c = first + 1; c < last; ++c) {
                const cell v = *c;
                cell* d = c;
                for (; d > first && (d - 1)->x > v.x; --d) *d = *(d - 1);
                *d = v;
            }
        }
        runs.clear();
        double acc = 0.0;
        // The open run of bytes: pixels [open_x, open_end).
        std::int32_t open_x = 0, open_end = 0;
        bool open = false;
        auto close = [&]() {
            if (!open) return;
            open = false;
            const std::uint8_t* b = bytes.data() + (open_x - x0_);
            std::int32_t n = open_end - open_x;
            while (n > 0 && b[n - 1] == 0) --n;  // zero coverage paints nothing
            if (n == 0) return;
            // A short run of one coverage (the straight side of an outline) is a constant run,
            // which a compositor stores faster.
            std::int32_t same = 1;
            while (n <= short_gap && same < n && b[same] == b[0]) ++same;
            if (same == n && n <= short_gap) {
                runs.push_back({open_x, n, nullptr, b[0]});
            } else {
                runs.push_back({open_x, n, b, 0});
            }
        };
        auto put = [&](std::int32_t x, std::uint8_t b) {
            if (open && x != open_end) close();
            if (!open && b == 0) return;  // nothing to paint, and no run to keep whole
            if (!open) {
                open = true;
                open_x = open_end = x;
            }
            bytes[static_cast<std::size_t>(x - x0_)] = b;
            ++open_end;
        };
        // One column's sums, handed on with the column of the next one (x1 after the last).
        auto column = [&](std::int32_t x, double area, double cover, std::int32_t next) {
            put(x, coverage_byte(acc + area));
            acc += cover;
            const std::int32_t gap = next - x - 1;
            if (gap <= 0) return;
            const std::uint8_t b = coverage_byte(acc);
            if (b == 0) {
                close();
            } else if (gap < short_gap && next < x1_) {
                for (std::int32_t g = x + 1; g < next; ++g) put(g, b);
            } else {
                // Bytes just before the run that equal its coverage join it (a pixel on a whole
                // coordinate's edge, fully covered, is the run's own).
                std::int32_t from = x + 1;
                while (open && open_end == from && from > open_x &&
                       bytes[static_cast<std::size_t>(from - 1 - x0_)] == b) {
                    --from;
                    --open_end;
                }
                if (open && open_end == open_x) open = false;
                close();
                runs.push_back({from, next - from, nullptr, b});
            }
        };
        if (!dense) {
            for (cell* c = first; c < last;) {
                const std::int32_t x = c->x;
                double area = 0.0, cover = 0.0;
                for (; c < last && c->x == x; ++c) {
                    area += c->area;
                    cover += c->cover;
                }
                column(x, area, cover, c < last ? c->x : x1_);
            }
        } else {
            // A row of many cells (long shallow edges, many edges) sums them in place, marking
            // the columns it touches, and reads them back in order of column: no sort.
            double* const dc = scratch_.dense_cover.data();
            double* const da = scratch_.dense_area.data();
            std::uint64_t* const bits = scratch_.touched.data();
            std::size_t lo = SIZE_MAX, hi = 0;
            for (cell* c = first; c < last; ++c) {
                const auto i = static_cast<std::size_t>(c->x - x0_);
                dc[i] += c->cover;
                da[i] += c->area;
                bits[i >> 6] |= std::uint64_t{1} << (i & 63);
                lo = std::min(lo, i >> 6);
                hi = std::max(hi, i >> 6);
            }
            bool pending = false;
            std::int32_t px = 0;
            double parea = 0.0, pcover = 0.0;
            for (std::size_t w = lo; w <= hi; ++w) {
                std::uint64_t word = bits[w];
                bits[w] = 0;
                while (word != 0) {
                    const std::size_t i = (w << 6) + static_cast<std::size_t>(__builtin_ctzll(word));
                    word &= word - 1;
                    const auto x = static_cast<std::int32_t>(i) + x0_;
                    if (pending) column(px, parea, pcover, x);
                    pending = true;
                    px = x;
                    parea = da[i];
                    pcover = dc[i];
                    da[i] = dc[i] = 0.0;
                }
            }
            if (pending) column(px, parea, pcover, x1_);
        }
        close();
        if (!runs.empty()) {
            sink.row(y0_ + static_cast<std::int32_t>(r), runs.data(), static_cast<std::int32_t>(runs.size()));
        }
    }
}

}  // namespace vestra::kernels::draw
