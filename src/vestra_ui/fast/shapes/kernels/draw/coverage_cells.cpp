// Signed-area accumulation (see coverage_cells.hpp). The edges are cut to the window and kept as
// pieces; then, band of rows by band of rows, each piece adds its cells of those rows to dense
// sums by row and column, which are read back in order of column. Every cell's sums run in
// double in the order its edges were added and every row's in order of column, so the same
// polygons give the same bytes on every run, whatever the band height.
#include "coverage_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace vestra::kernels::draw {

namespace {

// A pixel's coverage byte: round(255 min(|v|, 1)); a NaN (never made from finite input) is 0.
std::uint8_t coverage_byte(double v) noexcept {
    const double c = v < 0.0 ? -v : v;
    if (!(c > 0.0)) return 0;
    if (c >= 1.0) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(c * 255.0 + 0.5));
}

// floor(x) for x within the window's columns (so well inside int32): truncation, one less where
// it went up. Without SSE4.1 std::floor is a long sequence, and these are every cell's columns.
std::int32_t floor_int(double x) noexcept {
    const auto i = static_cast<std::int32_t>(x);
    return i - (static_cast<double>(i) > x ? 1 : 0);
}

// Constant gaps shorter than this between two cells stay inside one run of bytes: a run call
// costs more than a few bytes.
constexpr std::int32_t short_gap = 8;

// A band of rows holds at most this many pixels' sums (two doubles each: 256 KiB, which stays
// in the core's cache; a row wider than this is a band alone), and at most max_band_rows rows.
constexpr std::int32_t band_cells = 16384;
constexpr std::int32_t max_band_rows = 64;

// The edge pieces and their indices, beyond this many bytes, are released after the call that
// made them (the rest of the scratch is bounded by the window's size).
constexpr std::size_t kept_piece_bytes = std::size_t{8} << 20;

void release_if_large(coverage_scratch& s) noexcept {
    const std::size_t held = s.pieces.capacity() * sizeof(edge_piece) +
                             (s.by_band.capacity() + s.active.capacity() + s.merged.capacity()) * sizeof(std::uint32_t);
    if (held <= kept_piece_bytes) return;
    std::vector<edge_piece>().swap(s.pieces);
    for (std::vector<std::uint32_t>* v : {&s.by_band, &s.active, &s.merged}) std::vector<std::uint32_t>().swap(*v);
}

}  // namespace

coverage_cells::coverage_cells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               coverage_scratch& scratch)
    : x0_(x0), y0_(y0), x1_(x1), y1_(y1), scratch_(scratch), pieces_(scratch.pieces) {
    band_top_ = band_bottom_ = y0;
    release_if_large(scratch_);
    pieces_.clear();
}

void coverage_cells::add_polygon(const point* polygon, std::size_t n) {
    if (n < 3) return;
    for (std::size_t i = 0; i < n; ++i) {
        const point& to = polygon[i + 1 == n ? 0 : i + 1];
        add_edge(polygon[i].x, polygon[i].y, to.x, to.y);
    }
}

// The coordinates come one by one: a point as a whole goes through memory, where its loads
// wait for its stores.
void coverage_cells::add_edge(double x_from, double y_from, double x_to, double y_to) {
    if (!(y_from != y_to)) return;  // horizontal (or NaN): no cover anywhere
    const double dir = y_to > y_from ? 1.0 : -1.0;
    struct end {
        double x, y;
    };
    // The ends, top first.
    const end a = dir > 0.0 ? end{x_from, y_from} : end{x_to, y_to};
    const end b = dir > 0.0 ? end{x_to, y_to} : end{x_from, y_from};
    // Most edges of a flattened curve are short and lie inside the window within one row: they
    // are their row's piece as they are.
    const double row = std::floor(a.y);
    if (b.y <= row + 1.0 && row >= static_cast<double>(y0_) && row < static_cast<double>(y1_) &&
        std::min(a.x, b.x) > static_cast<double>(x0_) && std::max(a.x, b.x) < static_cast<double>(x1_)) {
        const auto r = static_cast<std::int32_t>(row);
        pieces_.push_back({a.x, a.y, b.x, b.y, 0.0, dir, r, r, true});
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

// An edge piece inside the window, ya < yb, kept with the rows it reaches.
void coverage_cells::add_inside(double xa, double ya, double xb, double yb, double dir) {
    // Inside the window, so both rows are ints (window rows are).
    const auto first = std::max(static_cast<std::int32_t>(std::floor(ya)), y0_);
    const auto last = std::min(static_cast<std::int32_t>(std::ceil(yb)) - 1, y1_ - 1);
    if (first > last) return;
    pieces_.push_back({xa, ya, xb, yb, (xb - xa) / (yb - ya), dir, first, last, false});
}

// Columns are x0 or beyond: the pieces were cut to the window's left side.
inline void coverage_cells::add_cell(std::int32_t col, double cover, double area, const dense_row& into) noexcept {
    if (col >= x1_) return;  // reaches only pixels right of the window
    const auto i = static_cast<std::size_t>(col - x0_);
    into.sums[i].cover += cover;
    into.sums[i].area += area;
    into.touched[i >> 6] |= std::uint64_t{1} << (i & 63);
}

// A piece within one row, split into its cells. Most pieces of steep edges lie within one cell:
// that case is inlined where the rows are cut, the others cross to add_row_span.
inline void coverage_cells::add_row_piece(double xa, double ya, double xb, double yb, double dir,
                                          const dense_row& into) noexcept {
    const std::int32_t ca = floor_int(xa), cb = floor_int(xb);
    if (ca == cb || xa == xb) {
        const double h = (yb - ya) * dir;
        add_cell(ca, h, h * (1.0 - (0.5 * (xa + xb) - static_cast<double>(ca))), into);
        return;
    }
    add_row_span(ca, cb, xa, ya, xb, yb, dir, into);
}

// A piece within one row across cells ca to cb (ca != cb), split into its cells.
void coverage_cells::add_row_span(std::int32_t ca, std::int32_t cb, double xa, double ya, double xb,
                                  double yb, double dir, const dense_row& into) noexcept {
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
        if (h != 0.0) add_cell(col, h, h * (1.0 - (0.5 * (x + nx) - static_cast<double>(col))), into);
        x = nx;
        y = ny;
        if (last) break;
    }
}

// Rows first .. last of a piece (of the band from `top`): its part between each row's edges,
// split into its cells. A row's bottom end is the next row's top end, computed once.
void coverage_cells::add_piece_rows(const edge_piece& p, std::int32_t first, std::int32_t last,
                                    std::int32_t top) noexcept {
    if (p.one_row) {
        add_row_piece(p.xa, p.ya, p.xb, p.yb, p.dir, band_row(first - top));
        return;
    }
    auto x_at = [&](double y) { return y == p.ya ? p.xa : y == p.yb ? p.xb : p.xa + (y - p.ya) * p.dxdy; };
    double y0 = std::max(p.ya, static_cast<double>(first));
    double x0 = x_at(y0);
    for (std::int32_t row = first; row <= last; ++row) {
        const double y1 = std::min(p.yb, static_cast<double>(row) + 1.0);
        const double x1 = x_at(y1);
        if (y0 < y1) add_row_piece(x0, y0, x1, y1, p.dir, band_row(row - top));
        y0 = y1;
        x0 = x1;
    }
}

void coverage_cells::prepare() {
    const auto width = static_cast<std::size_t>(x1_ - x0_);
    const std::int32_t height = y1_ - y0_;
    // A power of two, so that a piece's band is a shift of its first row rather than a division.
    const std::int32_t fit = std::clamp(band_cells / (x1_ - x0_), 1, std::min(max_band_rows, height));
    band_shift_ = 0;
    while ((2 << band_shift_) <= fit) ++band_shift_;
    band_rows_ = 1 << band_shift_;
    words_ = (width + 63) / 64;
    const auto bands = static_cast<std::size_t>(((height - 1) >> band_shift_) + 1);
    auto band_of = [&](const edge_piece& p) { return static_cast<std::size_t>((p.first - y0_) >> band_shift_); };
    // The pieces by the band of their first row (a counting sort keeps the order they were
    // made in within each band).
    std::vector<std::size_t>& start = scratch_.starts;
    start.assign(bands + 1, 0);
    for (const edge_piece& p : pieces_) ++start[band_of(p) + 1];
    for (std::size_t b = 0; b < bands; ++b) start[b + 1] += start[b];
    std::vector<std::uint32_t>& by_band = scratch_.by_band;
    by_band.resize(pieces_.size());
    for (std::size_t i = 0; i < pieces_.size(); ++i) by_band[start[band_of(pieces_[i])]++] = static_cast<std::uint32_t>(i);
    // The scatter moved each band's start to the next band's: shift them back.
    for (std::size_t b = bands; b > 0; --b) start[b] = start[b - 1];
    start[0] = 0;
    scratch_.active.reserve(pieces_.size());
    scratch_.merged.reserve(pieces_.size());
    // The sums are all zero between calls (emit clears each one it reads), so they only grow.
    const auto band = static_cast<std::size_t>(band_rows_);
    if (scratch_.sums.size() < band * width) scratch_.sums.resize(band * width, cell_sums{0.0, 0.0});
    if (scratch_.touched.size() < band * words_) scratch_.touched.resize(band * words_, 0);
    scratch_.bytes.resize(width);
    // A row's runs do not overlap and are never empty.
    scratch_.runs.clear();
    scratch_.runs.reserve(width + 1);
}

coverage_cells::dense_row coverage_cells::band_row(std::int32_t row_in_band) noexcept {
    const auto r = static_cast<std::size_t>(row_in_band);
    const auto width = static_cast<std::size_t>(x1_ - x0_);
    return {scratch_.sums.data() + r * width, scratch_.touched.data() + r * words_};
}

// The cells of rows [top, bottom) (band `band`) summed: the pieces that start in it join those
// still open from above, all in the order they were made, and each adds its rows in the band.
// Returns the rows that may hold sums, bit r for row top + r.
std::uint64_t coverage_cells::make_band(std::int32_t band, std::int32_t top, std::int32_t bottom) noexcept {
    std::vector<std::uint32_t>& active = scratch_.active;
    std::vector<std::uint32_t>& merged = scratch_.merged;
    const std::uint32_t* fresh = scratch_.by_band.data() + scratch_.starts[static_cast<std::size_t>(band)];
    const std::uint32_t* fresh_end = scratch_.by_band.data() + scratch_.starts[static_cast<std::size_t>(band) + 1];
    merged.clear();
    std::merge(active.begin(), active.end(), fresh, fresh_end, std::back_inserter(merged));
    active.clear();
    std::uint64_t rows = 0;
    for (const std::uint32_t i : merged) {
        const edge_piece& p = pieces_[i];
        const std::int32_t first = std::max(p.first, top), last = std::min(p.last, bottom - 1);
        add_piece_rows(p, first, last, top);
        // Rows first - top .. last - top (at most 64) may hold sums.
        rows |= (~std::uint64_t{0} >> (63 - (last - top))) & (~std::uint64_t{0} << (first - top));
        if (p.last >= bottom) active.push_back(i);
    }
    return rows;
}

namespace {

// Takes rows and drops them: reading a row back clears its sums.
struct dropped_rows final : coverage_sink {
    void row(std::int32_t, const coverage_run*, std::int32_t) noexcept override {}
};

}  // namespace

void coverage_cells::emit(coverage_sink& sink, std::int32_t y_from, std::int32_t y_to) noexcept {
    if (pieces_.empty()) return;
    if (!started_) {
        scratch_.active.clear();
        started_ = true;
    }
    // Bands are made in order, each once; a row asked for is read back from its band, and the
    // rows of a band left behind unasked are read into nothing, so that every sum is zero again
    // once the last band is done.
    dropped_rows nowhere;
    const std::int64_t from = std::max<std::int64_t>(y_from, y0_), to = std::min<std::int64_t>(y_to, y1_);
    for (auto y = static_cast<std::int32_t>(from); y < to; ++y) {
        while (y >= band_bottom_) next_band(nowhere);
        const std::uint64_t bit = std::uint64_t{1} << (y - band_top_);
        if ((pending_ & bit) == 0) continue;
        pending_ &= ~bit;
        emit_row(y, band_row(y - band_top_), sink);
    }
    if (to >= y1_) finish(nowhere);
}

// Reads what is left of the band being made into `nowhere`.
void coverage_cells::drain(coverage_sink& nowhere) noexcept {
    for (; pending_ != 0; pending_ &= pending_ - 1) {
        const auto r = static_cast<std::int32_t>(__builtin_ctzll(pending_));
        emit_row(band_top_ + r, band_row(r), nowhere);
    }
}

// The band below the one being made, made (the rest of this one read into `nowhere`).
void coverage_cells::next_band(coverage_sink& nowhere) noexcept {
    drain(nowhere);
    band_top_ = band_bottom_;
    band_bottom_ = std::min(band_top_ + band_rows_, y1_);
    pending_ = make_band(band_index_++, band_top_, band_bottom_);
}

// The rows not asked for, read into nothing; the pieces' memory let go when it has grown large.
void coverage_cells::finish(coverage_sink& nowhere) noexcept {
    if (finished_) return;
    finished_ = true;
    while (band_bottom_ < y1_) next_band(nowhere);
    drain(nowhere);
    release_if_large(scratch_);
}

coverage_cells::~coverage_cells() {
    if (started_) {
        dropped_rows nowhere;
        finish(nowhere);
    }
}

// A row's sums read back in order of column (and cleared), handed on as runs of coverage bytes.
void coverage_cells::emit_row(std::int32_t y, dense_row row, coverage_sink& sink) noexcept {
    std::vector<std::uint8_t>& bytes = scratch_.bytes;
    std::vector<coverage_run>& runs = scratch_.runs;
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
    // Each column goes on once the next one with sums is known.
    bool pending = false;
    std::int32_t px = 0;
    double parea = 0.0, pcover = 0.0;
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t word = row.touched[w];
        if (word == 0) continue;
        row.touched[w] = 0;
        while (word != 0) {
            const std::size_t i = (w << 6) + static_cast<std::size_t>(__builtin_ctzll(word));
            word &= word - 1;
            const auto x = static_cast<std::int32_t>(i) + x0_;
            if (pending) column(px, parea, pcover, x);
            pending = true;
            px = x;
            parea = row.sums[i].area;
            pcover = row.sums[i].cover;
            row.sums[i] = {0.0, 0.0};
        }
    }
    if (!pending) return;
    column(px, parea, pcover, x1_);
    close();
    if (!runs.empty()) sink.row(y, runs.data(), static_cast<std::int32_t>(runs.size()));
}

}  // namespace vestra::kernels::draw
