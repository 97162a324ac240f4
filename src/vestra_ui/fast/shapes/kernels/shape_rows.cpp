// Which pixels are equal, and why.
//
// Both shapes give pixel (x, y) the byte V(fx(x), fy(y)) of the two axis offsets
// fx = |x - cx| - hx and fy = |y - cy| - hy (single precision). These facts decide which bytes
// need computing; each follows from the order of operations in shape_pixel.hpp:
//
//  1. Mirror. For n <= 2^24 the offset of i equals the offset of n - 1 - i bit for bit: i and
//     n - 1 - i are exact in single, c = (n - 1) / 2 is a multiple of 1/2 below 2^23 and so
//     exact, and i - c is a multiple of 1/2 of magnitude below 2^23, also exact; the two
//     differences are exact negatives, so their absolute values agree. Beyond 2^24 nothing
//     is mirrored.
//  2. Monotone halves. Rounding is monotone, so fl(i) - c rises with i, and the offset falls
//     (weakly) while fl(i) <= c and rises after. Hence {i : offset(i) <= t} is one interval
//     for every t, found by binary search on each half with the exact offset function.
//  3. Runs of equal bytes.
//     Filled: V reads its offsets only through fmax(f, 0), which is +-0 for every f <= 0, and
//     only squares of that follow. So within a row all x with fx <= 0 give one byte, and all
//     rows with fy <= 0 (the straight band) are the same row.
//     Outline (finite geometry only, so that no offset is NaN):
//      - fy > 0, fx <= 0: fmax(fx, 0) is +-0, fmaxf(fx, fy) = fy and fmin(fy, 0) = 0, so the
//        byte does not depend on fx.
//      - fy <= 0 and fx > fy: fmax(fy, 0) is +-0 and fmaxf(fx, fy) = fx, so the byte does not
//        depend on fy, and equals that of the band row with the least fy (also below fx).
//      - fy <= 0 and fx <= fy: outside is 0 and fmaxf(fx, fy) = fy, so the byte does not
//        depend on fx.
//     A zero of either sign in inside = fmin(., 0) meets only outside = +0, and the sum is +0.
//  4. Ramps of a cap row (fy > 0), on the falling half x < split, where fx falls as x rises.
//     Every step from fx to the coverage is monotone (rounding, fmax, squares of non-negative
//     values, sqrt, subtraction), so:
//      - Filled: the coverage rises (weakly) with x. The x with coverage 0 are a prefix and
//        those with coverage 1 a suffix, each found by a search with the exact coverage.
//      - Outline: inside = fmin(fmaxf(fx, fy), 0) = 0 as fy > 0, so the distance d to the
//        centre line falls with x; |d| falls while d > 0 and rises after, so the coverage rises
//        and then falls: coverage 0, rising ramp, 1, falling ramp, 0, each stretch possibly
//        empty, found by searches for d <= 0 and then for the coverage on each side.
//     A coverage of exactly 0 (+-0) or 1 stores the byte of alpha * 0 or alpha * 1, whatever
//     the alpha, so only the ramps between need their bytes computed. Their ends move a few
//     pixels from one row to the next, so each is walked from the previous row's.
//  5. Deep band rows of the outline. Let fy* be the least fy (the band template's row). A
//     band row's run pixels (fx <= fy <= 0) have d = fy - inner <= 0; any of its pixels with
//     fy* < fx <= fy has, in the template row, d = fx - inner (outside 0, fmaxf gives fx). The
//     coverage of d rises with d while d <= 0, so if the run coverage c(fy) equals c(fy*), every
//     pixel of the row equals the template's: its run bytes, those between the two runs, and
//     (fact 3) its edges. c rises with fy, so these rows are those with fy <= some bound: one
//     interval of rows (fact 2), found by binary search with c itself, and written as the
//     filled band is.
//  6. Windows. For an alpha of 1 to 255 the byte is monotone in the coverage (no wrap), so the
//     bytes of a cap row's falling half rise (filled) or rise and then fall (outline) as the
//     coverage does, and are 0 to alpha. Any window of exactly computed bytes then decides
//     the rest: before a window whose first byte is 0, all bytes are 0 (filled; for the
//     outline if some byte after it is above 0); after a filled window whose last byte is
//     alpha, all are alpha; between two outline windows whose facing ends are alpha, all are
//     alpha; after an outline window whose last byte is 0 with a byte above 0 before it, all
//     are 0. The windows are placed around the ramps estimated in double; where their end
//     bytes do not show this, the row is walked as in fact 4.
//
// So a row is: edge bytes outside a run [lo, hi), one byte inside it. Rows with fy > 0 (the
// caps) compute their edges, x < lo (only their ramps where the edges are long, facts 4 and 6)
// and x >= hi as their mirror, and the pixel at lo with them, which is their run byte when the
// run is not empty; the stretches of coverage 0 and 1 go to the writer as runs of one word.
// Rows of the band take their edges from one template row, the band row with the least fy, and
// their run byte from one pixel of the run itself. Where the rows are words in separate memory,
// the mirrored lower caps are written with the upper ones from the same edges; the outline's
// band rows of narrow shapes are copied, mirrored or with the same run and row key as the row
// above them (so the same bytes), their long runs stored rather than copied. Consecutive band rows of a chunk that come out the same
// once widened (the same run and run byte) are one row written once and repeated, and so are
// the filled band rows, all equal and one interval of rows, and the outline's deep band rows
// (fact 5).
//
// Rows go in chunks of consecutive rows: the edges of all of a chunk's caps, and the run bytes
// of its band rows, come from one call of the span kernels each, before any row of it is
// written. A row's vector blocks form one long dependent chain; many rows in one call let the
// chains of different rows overlap, which is most of the time of a small shape.
//
// Small shapes in words skip all of this (shape_small.cpp): one quadrant's distinct rows of
// bytes, from the same facts, and every row stored from them in one pass.
#include "shape_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "base/kernel_paths.hpp"
#include "pixel_rows.hpp"
#include "shape_pixel.hpp"
#include "shape_small.hpp"
#include "span_kernels.hpp"

namespace vestra::kernels::fast {

namespace {

// Up to this extent mirrored offsets are equal (fact 1).
constexpr std::int32_t max_mirrored_extent = std::int32_t{1} << 24;

struct interval {
    std::int32_t lo, hi;
    bool empty() const noexcept { return lo >= hi; }
};

// First i in [lo, hi) with pred(i), for a pred that is false and then true; hi if none.
template <class Pred>
std::int32_t first_true(std::int32_t lo, std::int32_t hi, Pred pred) noexcept {
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// first_true for the same kind of pred on [lo, hi], walked from a guess near the answer: rows
// next to each other have their ramps' ends a few pixels apart, so over a corner the walks add
// up to about its radius, not its area.
template <class Pred>
std::int32_t walk_to_first_true(std::int32_t guess, std::int32_t lo, std::int32_t hi,
                                Pred pred) noexcept {
    std::int32_t x = std::clamp(guess, lo, hi);
    if (x > lo && pred(x - 1)) {
        do --x;
        while (x > lo && pred(x - 1));
        return x;
    }
    while (x < hi && !pred(x)) ++x;
    return x;
}

// How far in distance beyond the anti-aliased half pixel a ramp's window reaches, for the
// rounding of the offsets.
constexpr double ramp_margin = 0.5 + 1.0 / 64;

// A pixel index estimated in double, limited to [lo, hi] (lo for NaN): never converted out of
// range. Truncated, which for the values above lo is their floor.
std::int32_t estimated_index(double v, std::int32_t lo, std::int32_t hi) noexcept {
    if (!(v > lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<std::int32_t>(v);
}

// How far along a cap row (fy > 0) from its run's start the distance `distance` from the inner
// rectangle is reached: sqrt(distance^2 - fy^2), 0 where the row lies farther. An estimate
// only, in double: it places the windows of fact 6, which are checked.
double reach(double distance, float fy) noexcept {
    const double y = static_cast<double>(fy);
    const double s = distance * distance - y * y;
    return distance > 0.0 && s > 0.0 ? std::sqrt(s) : 0.0;
}

// The offsets |i - centre| - half_extent of one axis, 0 <= i < n (fact 2).
struct axis {
    std::int32_t n;
    float centre, half_extent;
    std::int32_t split;  // first i with fl(i) > centre: falling before, rising from here

    axis(std::int32_t n_, float centre_, float half_extent_) noexcept
        : n(n_), centre(centre_), half_extent(half_extent_),
          split(first_true(0, n_, [&](std::int32_t i) { return static_cast<float>(i) > centre_; })) {}

    float offset(std::int32_t i) const noexcept {
        return pixel::axis_offset(i, centre, half_extent);
    }

    // {i : offset(i) <= limit}, one interval.
    interval at_most(float limit) const noexcept {
        const std::int32_t lo = first_true(0, split, [&](std::int32_t i) { return offset(i) <= limit; });
        const std::int32_t hi = first_true(split, n, [&](std::int32_t i) { return offset(i) > limit; });
        return {lo, hi};
    }

    // The same interval for a new limit, walked from the one of a nearby limit: rows next to
    // each other have nearby offsets, so the ends move by a few indices at a time.
    interval at_most(float limit, interval near) const noexcept {
        std::int32_t lo = near.lo, hi = near.hi;
        // lo: the first index of [0, split) whose offset is at most limit, else split.
        while (lo > 0 && offset(lo - 1) <= limit) --lo;
        while (lo < split && offset(lo) > limit) ++lo;
        // hi: the first index of [split, n) whose offset exceeds limit, else n.
        while (hi > split && offset(hi - 1) > limit) --hi;
        while (hi < n && offset(hi) <= limit) ++hi;
        return {lo, hi};
    }

    // An index of the least offset: the last of the falling half or the first of the rising.
    std::int32_t lowest() const noexcept {
        if (split == 0) return 0;
        if (split == n) return n - 1;
        return offset(split) < offset(split - 1) ? split : split - 1;
    }
};

// The flat stretches that a cap row's edges were found to have, in increasing x.
// Left uninitialised in a chunk (count is set for every cap before use): a chunk is made for
// every few rows, and zeroing its stretches would cost more than filling them.
struct flat_edges {
    struct stretch {
        std::int32_t lo, hi;
        std::uint8_t byte;
    } stretches[rows::max_flat_stretches];
    int count;
    bool bytes_needed;  // the writer reads the flat bytes too (the byte-by-byte writer does)

    // out[lo, hi) = byte, noted as a stretch.
    void put(std::uint8_t* out, std::int32_t lo, std::int32_t hi, std::uint8_t byte) noexcept {
        if (hi <= lo) return;
        if (bytes_needed) std::memset(out + lo, byte, static_cast<std::size_t>(hi - lo));
        stretches[count++] = {lo, hi, byte};
    }

    // The byte at x: its stretch's, else out[x].
    std::uint8_t at(const std::uint8_t* out, std::int32_t x) const noexcept {
        for (int k = 0; k < count; ++k) {
            if (x >= stretches[k].lo && x < stretches[k].hi) return stretches[k].byte;
        }
        return out[x];
    }
};

// The windows of a cap row's falling half whose bytes are computed exactly (fact 6): one around
// the filled shape's ramp, one around each of the outline's two ramps or one over both where
// they meet. In increasing x, apart, each non-empty and within [0, m). Each shape's `windows`
// fills one in place, field by field: one built whole and copied is stored in narrow pieces and
// loaded back in one wide one, which waits for the stores on processors that cannot forward
// several stores to one load.
struct ramp_windows {
    interval at[2];
    int count;
};

// Whether windows' end bytes can decide the rest of their row (fact 6: no wrapping alpha).
inline bool windows_decide(float alpha_f) noexcept { return alpha_f >= 1.0f && alpha_f <= 255.0f; }

// out[x] for 0 <= x < m of one cap row fy on its own, m at most the columns' split: the bytes of
// its windows, and the rest of its falling half where their end bytes decide it (fact 6); else,
// or where the alpha wraps, its ramps walked (fact 4). `near` holds the ramps' ends of a nearby
// row and becomes this row's.
template <class Shape>
void cap_edges(const Shape& shape, float fy, std::int32_t m, typename Shape::ramp_ends& near,
               std::uint8_t* out, flat_edges& flats) noexcept {
    flats.count = 0;
    if (windows_decide(shape.alpha_f)) {
        ramp_windows windows;
        shape.windows(fy, m, windows);
        for (int k = 0; k < windows.count; ++k) {
            const spans::row_run run{fy, windows.at[k].lo};
            shape.spans(&run, 1, windows.at[k].hi - windows.at[k].lo, out + windows.at[k].lo, 0);
        }
        if (!paths::windows_refused() && shape.settle(windows, m, out, flats)) return;
        flats.count = 0;
    }
    shape.walk_cap_edges(fy, m, near, out, flats);
}

struct filled_shape {
    pixel::filled_geometry g;
    float alpha_f;

    axis columns(std::int32_t w) const noexcept { return {w, g.cx, g.hx}; }
    axis rows(std::int32_t h) const noexcept { return {h, g.cy, g.hy}; }

    void spans(const spans::row_run* runs, std::int32_t count, std::int32_t n, std::uint8_t* out,
               std::ptrdiff_t stride) const noexcept {
        spans::filled(g, alpha_f, runs, count, n, out, stride);
    }
    // Rows whose offsets have the same key have the same bytes: fy enters only as fmax(fy, 0).
    float row_key(float fy) const noexcept { return fy > 0.0f ? fy : 0.0f; }
    // A band row's run: the x with fx <= 0, as in the caps.
    float band_run_limit(float) const noexcept { return 0.0f; }
    // Every band row has the bytes of every other: fmax(fy, 0) is +-0 in all of them.
    static constexpr bool equal_band_rows = true;

    // Where a cap row's coverage leaves 0 and reaches 1 (fact 4).
    struct ramp_ends {
        std::int32_t rise = 0, full = 0;
    };

    // The window of the cap row fy around its estimated ramp, within [0, m), never empty.
    void windows(float fy, std::int32_t m, ramp_windows& out) const noexcept {
        const double start = static_cast<double>(g.cx) - static_cast<double>(g.hx);
        const double r = static_cast<double>(g.r);
        const std::int32_t p = estimated_index(start - reach(r + ramp_margin, fy) - 1.0, 0, m - 1);
        out.at[0].lo = p;
        out.at[0].hi = estimated_index(start - reach(r - ramp_margin, fy) + 2.0, p + 1, m);
        out.count = 1;
    }

    // With the window's bytes in out: 0 before it and alpha after it, if its end bytes show
    // that; false if they do not.
    bool settle(const ramp_windows& windows, std::int32_t m, std::uint8_t* out,
                flat_edges& flats) const noexcept {
        const std::int32_t p = windows.at[0].lo, q = windows.at[0].hi;
        const std::uint8_t full = static_cast<std::uint8_t>(alpha_f);
        if ((p > 0 && out[p] != 0) || (q < m && out[q - 1] != full)) return false;
        flats.put(out, 0, p, 0);
        flats.put(out, q, m, full);
        return true;
    }

    void walk_cap_edges(float fy, std::int32_t m, ramp_ends& near, std::uint8_t* out,
                        flat_edges& flats) const noexcept {
        const double dy = std::fmax(static_cast<double>(fy), 0.0);
        const auto coverage = [&](std::int32_t x) {
            // fmax(fx, 0) without the library call: fx is never NaN here, and the sign of a
            // zero is lost in its square.
            const float fx = pixel::axis_offset(x, g.cx, g.hx);
            return pixel::filled_coverage(fx > 0.0f ? static_cast<double>(fx) : 0.0, dy, g);
        };
        near.rise = walk_to_first_true(near.rise, 0, m, [&](std::int32_t x) { return coverage(x) > 0.0f; });
        near.full = walk_to_first_true(near.full, near.rise, m,
                                       [&](std::int32_t x) { return coverage(x) >= 1.0f; });
        const spans::row_run ramp{fy, near.rise};
        flats.put(out, 0, near.rise, pixel::alpha_byte(alpha_f * 0.0f));
        spans(&ramp, 1, near.full - near.rise, out + near.rise, 0);
        flats.put(out, near.full, m, pixel::alpha_byte(alpha_f * 1.0f));
    }
};

struct outline_shape {
    pixel::outline_geometry g;
    float alpha_f;

    axis columns(std::int32_t w) const noexcept { return {w, g.cx, g.hx}; }
    axis rows(std::int32_t h) const noexcept { return {h, g.cy, g.hy}; }

    void spans(const spans::row_run* runs, std::int32_t count, std::int32_t n, std::uint8_t* out,
               std::ptrdiff_t stride) const noexcept {
        spans::outline(g, alpha_f, runs, count, n, out, stride);
    }
    float row_key(float fy) const noexcept { return fy; }
    // A band row's run: the x with fx <= fy.
    float band_run_limit(float fy) const noexcept { return fy; }
    static constexpr bool equal_band_rows = false;

    // The coverage of a band row's run pixels: fx <= fy <= 0, so outside is 0 and
    // fmaxf(fx, fy) is fy (fact 3), as at fx = fy.
    float run_coverage(float fy) const noexcept { return pixel::outline_coverage(fy, fy, g); }

    // A cap row's ends of its two ramps (fact 4): where the centre line's distance turns <= 0,
    // where the coverage leaves 0 and reaches 1 before it, and leaves 1 and reaches 0 after it.
    struct ramp_ends {
        std::int32_t centre = 0, rise = 0, full = 0, fall = 0, clear = 0;
    };

    // Fact 6: a window around each estimated ramp, or one over both where they meet.
    void windows(float fy, std::int32_t m, ramp_windows& out) const noexcept {
        const double start = static_cast<double>(g.cx) - static_cast<double>(g.hx);
        const double outer = static_cast<double>(g.inner) + static_cast<double>(g.half);
        const double inner = static_cast<double>(g.inner) - static_cast<double>(g.half);
        const auto low = [&](double distance, std::int32_t lo, std::int32_t hi) {
            return estimated_index(start - reach(distance + ramp_margin, fy) - 1.0, lo, hi);
        };
        const auto high = [&](double distance, std::int32_t lo, std::int32_t hi) {
            return estimated_index(start - reach(distance - ramp_margin, fy) + 2.0, lo, hi);
        };
        const std::int32_t p1 = low(outer, 0, m - 1);
        const std::int32_t q1 = high(outer, p1 + 1, m);
        out.at[0].lo = p1;
        if (q1 < m - 1) {
            const std::int32_t p2 = low(inner, q1, m - 1);
            if (p2 > q1) {
                out.at[0].hi = q1;
                out.at[1].lo = p2;
                out.at[1].hi = high(inner, p2 + 1, m);
                out.count = 2;
                return;
            }
        }
        out.at[0].hi = high(inner, q1, m);
        out.count = 1;
    }

    // With the windows' bytes in out: 0 before the first, alpha between two and 0 after the
    // last, if their end bytes show that; false if they do not.
    bool settle(const ramp_windows& windows, std::int32_t m, std::uint8_t* out,
                flat_edges& flats) const noexcept {
        const std::uint8_t full = static_cast<std::uint8_t>(alpha_f);
        const bool two = windows.count == 2;
        const std::int32_t p1 = windows.at[0].lo, q2 = windows.at[windows.count - 1].hi;
        bool lit;  // a byte above 0 lies between the two outer ends
        if (two) {
            if (out[windows.at[0].hi - 1] != full || out[windows.at[1].lo] != full) return false;
            lit = true;
        } else {
            lit = false;
            for (std::int32_t x = p1; x < q2 && !lit; ++x) lit = out[x] != 0;
        }
        if (p1 > 0 && (out[p1] != 0 || !lit)) return false;
        if (q2 < m && (out[q2 - 1] != 0 || !lit)) return false;
        flats.put(out, 0, p1, 0);
        if (two) flats.put(out, windows.at[0].hi, windows.at[1].lo, full);
        flats.put(out, q2, m, 0);
        return true;
    }

    void walk_cap_edges(float fy, std::int32_t m, ramp_ends& near, std::uint8_t* out,
                        flat_edges& flats) const noexcept {
        // outline_distance for fy > 0, without the library calls: inside is +0 (fmaxf(fx, fy)
        // >= fy > 0), so d = outside - inner; fx is never NaN here, and the sign of a zero
        // fmax(fx, 0) is lost in its square.
        const double oy = static_cast<double>(fy);
        const double centre_radius = static_cast<double>(g.inner);
        const auto distance = [&](std::int32_t x) {
            const float fx = pixel::outline_offset(x, g.cx, g.hx);
            const double ox = fx > 0.0f ? static_cast<double>(fx) : 0.0;
            const float outside = static_cast<float>(std::sqrt(ox * ox + oy * oy));
            return static_cast<float>(static_cast<double>(outside) - centre_radius);
        };
        const auto coverage = [&](std::int32_t x) {
            return pixel::outline_band_coverage(distance(x), g);
        };
        ramp_ends& e = near;
        e.centre = walk_to_first_true(e.centre, 0, m, [&](std::int32_t x) { return distance(x) <= 0.0f; });
        e.rise = walk_to_first_true(e.rise, 0, e.centre, [&](std::int32_t x) { return coverage(x) > 0.0f; });
        e.full = walk_to_first_true(e.full, e.rise, e.centre,
                                    [&](std::int32_t x) { return coverage(x) >= 1.0f; });
        e.fall = walk_to_first_true(e.fall, e.centre, m, [&](std::int32_t x) { return coverage(x) < 1.0f; });
        e.clear = walk_to_first_true(e.clear, e.fall, m,
                                     [&](std::int32_t x) { return coverage(x) <= 0.0f; });
        const std::uint8_t zero = pixel::alpha_byte(alpha_f * 0.0f);
        const std::uint8_t full = pixel::alpha_byte(alpha_f * 1.0f);
        const spans::row_run outer{fy, e.rise}, inner{fy, e.fall};
        flats.put(out, 0, e.rise, zero);
        spans(&outer, 1, e.full - e.rise, out + e.rise, 0);
        flats.put(out, e.full, e.fall, full);
        spans(&inner, 1, e.clear - e.fall, out + e.fall, 0);
        flats.put(out, e.clear, m, zero);
    }
};

template <class Writer>
constexpr bool copies_rows = requires(const Writer& w) { w.copy(0, 0, 0, 0, 0); };

// Scratch of the row kernel: `chunk_rows` rows of w edge bytes for the caps of a chunk, and w
// bytes for the band template's edges.
struct row_scratch {
    std::uint8_t* cap_edges;
    std::uint8_t* band_edges;
    std::int32_t chunk_rows;  // 1 to max_chunk_rows
};

constexpr std::int32_t max_chunk_rows = 64;

// Cap edges at least this long are computed as their ramps only; shorter ones pixel by pixel.
constexpr std::int32_t min_ramp_row = 32;

template <class Shape, class Writer>
class row_kernel {
public:
    row_kernel(const Shape& shape, const Writer& out, std::int32_t w, std::int32_t h,
               const row_scratch& scratch) noexcept
        : shape_(shape), out_(out), w_(w), h_(h), columns_(shape.columns(w)),
          rows_(shape.rows(h)), mirror_columns_(w <= max_mirrored_extent), scratch_(scratch) {}

    void run() const noexcept {
        const interval cap_run = columns_.at_most(0.0f);
        const band_template band = make_band_template(cap_run);
        const interval band_rows = rows_.at_most(0.0f);
        // Where the upper caps are written with their mirrors, the lower caps are not gone
        // through: the rows end at band_rows.hi, from which on every row is a cap (fact 2).
        // With no band, band_rows.hi is the first row of the lower half.
        const std::int32_t end =
            copies_rows<Writer> && h_ <= max_mirrored_extent ? band_rows.hi : h_;
        if constexpr (Shape::equal_band_rows) {
            // The band rows are one interval (fact 2) of equal rows: the upper caps, the band
            // written as one row repeated, the lower caps.
            if (!band_rows.empty()) {
                write_rows(0, band_rows.lo, cap_run, band);
                write_band(band_rows, band);
                write_rows(band_rows.hi, end, cap_run, band);
                return;
            }
        }
        if constexpr (!Shape::equal_band_rows) {
            // The deep band rows, the same row as the template's (fact 5): one row repeated.
            const interval deep = deep_band_rows();
            if (!deep.empty()) {
                write_rows(0, deep.lo, cap_run, band);
                write_band(deep, band);
                write_rows(deep.hi, end, cap_run, band);
                return;
            }
        }
        write_rows(0, end, cap_run, band);
    }

private:
    struct band_template;

    // Rows [from, to), in chunks of consecutive rows: each chunk is planned, then its bytes are
    // computed, then its rows are written.
    void write_rows(std::int32_t from, std::int32_t to, const interval& cap_run,
                    const band_template& band) const noexcept {
        row_walk walk{band.run, {}, {}};
        for (std::int32_t y0 = from; y0 < to; y0 += scratch_.chunk_rows) {
            const std::int32_t y1 = y0 + std::min(scratch_.chunk_rows, to - y0);
            chunk c;
            plan_chunk(y0, y1, cap_run, walk, c);
            compute_chunk(cap_run, walk, c);
            write_chunk(y0, y1, cap_run, band, c);
        }
    }

    // What a row of a chunk is, worked out before any of the chunk's bytes are computed.
    struct planned_row {
        enum kind : std::uint8_t { cap, band, copy, written } what;  // written: with its mirror
        interval run;        // band: the row's run; copy: a run of the row it copies
        float key;           // band: the row key
        std::int32_t slot;   // cap: its edge row in the chunk; band: its run byte; copy: the
                             // row it copies, already written
    };

    // What planning carries from one chunk to the next: the last band run (the next is walked
    // from it) and the last band row planned, y - 1 of a band row that may share its bytes.
    struct row_walk {
        interval band_run;
        typename Shape::ramp_ends ramps{};
        struct {
            std::int32_t y = -2;
            interval run{0, 0};
            float key = 0.0f;
            std::int32_t slot = 0;
        } above{};
    };

    // One chunk: its rows' plans, the spans to compute for its caps and band rows, and the band
    // rows' run bytes once computed.
    struct chunk {
        planned_row plan[max_chunk_rows];
        spans::row_run caps[max_chunk_rows], band_runs[max_chunk_rows];
        std::uint8_t band_bytes[max_chunk_rows];
        flat_edges cap_flats[max_chunk_rows];  // of each cap's edge row
        std::int32_t cap_count = 0, band_count = 0;
    };

    // A band row is copied only while rows are narrow. A wide one is mostly its run, stored
    // directly for the price of one more run byte, where a copy would read the whole row.
    bool copy_band_rows() const noexcept { return copies_rows<Writer> && w_ < rows::long_run_words; }

    // Step 1, plan: what each row of [y0, y1) is, and the spans its bytes need.
    void plan_chunk(std::int32_t y0, std::int32_t y1, const interval& cap_run, row_walk& walk,
                    chunk& c) const noexcept {
        const bool mirror_rows = h_ <= max_mirrored_extent;
        const bool copy_band_rows = this->copy_band_rows();
        auto& above = walk.above;
        interval& band_run = walk.band_run;
        for (std::int32_t y = y0; y < y1; ++y) {
            planned_row& row = c.plan[y - y0];
            const float fy = rows_.offset(y);
            const bool cap = !(fy <= 0.0f);
            if constexpr (copies_rows<Writer>) {
                // The lower rows mirror the upper ones (fact 1): caps are written with their
                // mirror (from the same edges, not read back), narrow band rows copied.
                if (mirror_rows && h_ - 1 - y < y && cap) {
                    row = {planned_row::written, cap_run, 0.0f, h_ - 1 - y};
                    continue;
                }
                if (mirror_rows && h_ - 1 - y < y && copy_band_rows) {
                    row = {planned_row::copy, interval{0, 0}, 0.0f, h_ - 1 - y};
                    continue;
                }
            }
            if (!cap) {
                // Band: edges as in the template row (their fx exceed its fy too), the run
                // byte from the run's first pixel. A band row with the same run and row
                // key as the one above has the same bytes: it is a copy of that row, or
                // shares its run byte if that is in this chunk.
                band_run = columns_.at_most(shape_.band_run_limit(fy), band_run);
                const float key = shape_.row_key(fy);
                const bool same = y == above.y + 1 && band_run.lo == above.run.lo &&
                                  band_run.hi == above.run.hi && key == above.key;
                if (same && copy_band_rows) {
                    row = {planned_row::copy, band_run, key, y - 1};
                } else if (same && above.y >= y0) {
                    row = {planned_row::band, band_run, key, above.slot};
                } else {
                    row = {planned_row::band, band_run, key, c.band_count};
                    c.band_runs[c.band_count++] = {fy, band_run.lo};
                }
                above = {y, band_run, key, row.slot};
                continue;
            }
            row = {planned_row::cap, cap_run, 0.0f, c.cap_count};
            c.caps[c.cap_count++] = {fy, 0};
        }
    }

    // Step 2, compute: the caps' edge bytes into the scratch rows, the band rows' run bytes.
    void compute_chunk(const interval& cap_run, row_walk& walk, chunk& c) const noexcept {
        // Where each cap edge row starts; at lo the pixel that holds the run byte (fact 3),
        // unless lo is w.
        const std::int32_t left = std::min(cap_run.lo + 1, w_);
        std::uint8_t* const edges = scratch_.cap_edges;
        if (left < min_ramp_row) {
            // Short edges: every pixel, all rows in one call.
            shape_.spans(c.caps, c.cap_count, left, edges, w_);
            for (std::int32_t k = 0; k < c.cap_count; ++k) c.cap_flats[k].count = 0;
        } else {
            // Long edges: only their ramps (fact 4), on the falling half; a pixel past it
            // (the one at lo, if lo is the split) is computed as it is.
            const std::int32_t m = std::min(left, columns_.split);
            if (!windows_decide(shape_.alpha_f) || !batch_windows(m, walk, c)) {
                for (std::int32_t k = 0; k < c.cap_count; ++k) {
                    std::uint8_t* const row = edges + k * std::ptrdiff_t{w_};
                    c.cap_flats[k].bytes_needed = !copies_rows<Writer>;
                    cap_edges(shape_, c.caps[k].fy, m, walk.ramps, row, c.cap_flats[k]);
                }
            }
            // The pixel past the falling half, all rows in one call.
            if (left > m) {
                for (std::int32_t k = 0; k < c.cap_count; ++k) c.caps[k].x0 = m;
                shape_.spans(c.caps, c.cap_count, left - m, edges + m, w_);
            }
        }
        compute_right(cap_run, c);
    }

    // The rest of step 2: the caps' right edges where they are not mirrored, the band rows' run
    // bytes.
    void compute_right(const interval& cap_run, chunk& c) const noexcept {
        std::uint8_t* const edges = scratch_.cap_edges;
        if (!mirror_columns_) {
            for (std::int32_t k = 0; k < c.cap_count; ++k) c.caps[k].x0 = cap_run.hi;
            shape_.spans(c.caps, c.cap_count, w_ - cap_run.hi, edges + cap_run.hi, w_);
        }
        // An empty run has no byte to compute: its x0 may be w, and nothing reads it.
        shape_.spans(c.band_runs, c.band_count, 1, c.band_bytes, 1);
    }

    // The long cap edges of a chunk from their ramp windows (fact 6), all windows of all rows in
    // one call so that the rows' chains of arithmetic overlap: each window cut into blocks of
    // eight pixels (the last one ending at the window's end, or at the row's where that comes
    // first: its extra bytes are exact too, and lie in its own row), computed apart and put in
    // place. False, with nothing done, where the chunk has more blocks than the buffer holds.
    static constexpr std::int32_t window_block = 8;
    static constexpr std::int32_t max_window_blocks = 128;
    bool batch_windows(std::int32_t m, row_walk& walk, chunk& c) const noexcept {
        ramp_windows windows[max_chunk_rows];
        spans::row_run runs[max_window_blocks];
        // Where each block's bytes go in the edge rows: below 16 KiB, or in the first row.
        std::int32_t places[max_window_blocks];
        std::int32_t n = 0;
        for (std::int32_t k = 0; k < c.cap_count; ++k) {
            const float fy = c.caps[k].fy;
            shape_.windows(fy, m, windows[k]);
            for (int j = 0; j < windows[k].count; ++j) {
                const std::int32_t lo = windows[k].at[j].lo, hi = windows[k].at[j].hi;
                for (std::int32_t x = lo; x < hi; x += window_block) {
                    if (n == max_window_blocks) return false;
                    const std::int32_t x0 =
                        std::max(std::min({x, hi - window_block, w_ - window_block}), 0);
                    runs[n] = {fy, x0};
                    places[n] = k * w_ + x0;
                    ++n;
                }
            }
        }
        std::uint8_t bytes[max_window_blocks * window_block];
        shape_.spans(runs, n, window_block, bytes, window_block);
        std::uint8_t* const edges = scratch_.cap_edges;
        for (std::int32_t b = 0; b < n; ++b) {
            std::memcpy(edges + places[b], bytes + b * window_block, window_block);
        }
        for (std::int32_t k = 0; k < c.cap_count; ++k) {
            std::uint8_t* const row = edges + k * std::ptrdiff_t{w_};
            flat_edges& flats = c.cap_flats[k];
            flats.bytes_needed = !copies_rows<Writer>;
            flats.count = 0;
            if (paths::windows_refused() || !shape_.settle(windows[k], m, row, flats)) {
                flats.count = 0;
                shape_.walk_cap_edges(c.caps[k].fy, m, walk.ramps, row, flats);
            }
        }
        return true;
    }

    // Step 3, write: the rows of [y0, y1) in order.
    void write_chunk(std::int32_t y0, std::int32_t y1, const interval& cap_run,
                     const band_template& band, const chunk& c) const noexcept {
        const std::uint8_t* const edges = scratch_.cap_edges;
        // Consecutive band rows of the same run and run byte, widened, have the same bytes
        // (their edges are the template's): they are written as one row repeated, before
        // any later row is written.
        struct {
            std::int32_t y0 = 0, y1 = 0;
            rows::row_alpha row{};
        } equal;
        // Cap rows with their mirrors, gathered where the writer takes rows next to each
        // other in memory as blocks.
        constexpr int most_pairs = 16;
        rows::paired_row pairs[most_pairs];
        int pair_count = 0;
        const auto flush_pairs = [&] {
            if constexpr (copies_rows<Writer>) {
                if (pair_count > 0) out_.write_pairs(pairs, pair_count, w_);
            }
            pair_count = 0;
        };
        const auto flush = [&] {
            if (equal.y1 > equal.y0) out_.write_equal(equal.y0, equal.y1, equal.row, w_);
            equal.y0 = equal.y1;
        };
        for (std::int32_t y = y0; y < y1; ++y) {
            const planned_row& row = c.plan[y - y0];
            if (row.what != planned_row::cap) flush_pairs();
            if (row.what == planned_row::band) {
                const std::uint8_t run = row.run.empty() ? 0 : c.band_bytes[row.slot];
                const rows::row_alpha bytes = band.widen(
                    {scratch_.band_edges, row.run.lo, row.run.hi, run, mirror_columns_});
                if (equal.y1 == y && equal.y1 > equal.y0 && bytes.lo == equal.row.lo &&
                    bytes.hi == equal.row.hi && bytes.run == equal.row.run) {
                    ++equal.y1;
                } else {
                    flush();
                    equal = {y, y + 1, bytes};
                }
                continue;
            }
            flush();
            if (row.what == planned_row::cap) {
                const std::uint8_t* const row_edges = edges + row.slot * std::ptrdiff_t{w_};
                const std::uint8_t run =
                    cap_run.empty() ? 0 : c.cap_flats[row.slot].at(row_edges, cap_run.lo);
                // Built where the writer reads it: in the next pair where rows go as blocks.
                bool in_pairs = false;
                if constexpr (copies_rows<Writer>) in_pairs = out_.blocks;
                rows::row_alpha single;
                rows::row_alpha& bytes = in_pairs ? pairs[pair_count].row : single;
                bytes.edges = row_edges;
                bytes.lo = cap_run.lo;
                bytes.hi = cap_run.hi;
                bytes.run = run;
                bytes.mirrored = mirror_columns_;
                add_flats(bytes, c.cap_flats[row.slot]);
                if constexpr (copies_rows<Writer>) {
                    const bool mirrored = h_ <= max_mirrored_extent && h_ - 1 - y > y;
                    const std::int32_t twin = mirrored ? h_ - 1 - y : y;
                    if (!out_.blocks) {
                        out_.write_pair(y, twin, bytes, w_);
                    } else {
                        pairs[pair_count].y = y;
                        pairs[pair_count].twin = twin;
                        if (++pair_count == most_pairs) flush_pairs();
                    }
                } else {
                    out_.write(y, bytes, w_);
                }
            } else if constexpr (copies_rows<Writer>) {
                if (row.what == planned_row::copy) out_.copy(row.slot, y, row.run.lo, row.run.hi, w_);
            }
        }
        flush_pairs();
        flush();
    }

    // A cap row with its edges' flat stretches; a last one that reaches the run with the run's
    // byte becomes part of the run.
    void add_flats(rows::row_alpha& row, const flat_edges& flats) const noexcept {
        int count = flats.count;
        if (count > 0 && row.hi > row.lo) {
            const flat_edges::stretch& last = flats.stretches[count - 1];
            if (last.hi >= row.lo && last.lo < row.lo && last.byte == row.run) {
                row.lo = last.lo;
                if (row.mirrored) row.hi = w_ - row.lo;
                --count;
            }
        }
        for (int k = 0; k < count; ++k) {
            const flat_edges::stretch& f = flats.stretches[k];
            row.flats[k] = {f.lo, f.hi, f.byte};
        }
        row.flat_count = count;
    }

    // The band rows whose run pixel has the coverage of the template's (the band row of least
    // fy): one interval of rows (fact 5), empty if there is no band.
    interval deep_band_rows() const noexcept {
        const float least = rows_.offset(rows_.lowest());
        if (!(least <= 0.0f)) return {0, 0};
        const float deepest = shape_.run_coverage(least);
        const auto deep = [&](std::int32_t y) {
            const float fy = rows_.offset(y);
            return fy <= 0.0f && shape_.run_coverage(fy) == deepest;
        };
        return {first_true(0, rows_.split, deep),
                first_true(rows_.split, h_, [&](std::int32_t y) { return !deep(y); })};
    }

    // Rows [rows.lo, rows.hi) of the band, where they are all equal: the template's edges and
    // one run byte, from the run's first pixel in the first of them.
    void write_band(const interval& rows, const band_template& band) const noexcept {
        std::uint8_t run = 0;
        if (!band.run.empty()) {
            const spans::row_run pixel{rows_.offset(rows.lo), band.run.lo};
            shape_.spans(&pixel, 1, 1, &run, 1);
        }
        out_.write_equal(rows.lo, rows.hi,
                         band.widen({scratch_.band_edges, band.run.lo, band.run.hi, run,
                                     mirror_columns_}),
                         w_);
    }

    // The band rows' edges, from the band row of least fy, and the bytes next to its run that
    // equal their neighbour: [quiet_lo, run.lo) all hold quiet_left, [run.hi, quiet_hi) all
    // quiet_right. A band row whose run byte equals them takes them into its run, so the wide
    // empty middle of an outline is written as one run and not byte by byte.
    struct band_template {
        interval run;
        std::int32_t quiet_lo, quiet_hi;
        std::uint8_t quiet_left, quiet_right;

        rows::row_alpha widen(rows::row_alpha row) const noexcept {
            // The row's run contains the template's (its limit is at least the template's),
            // so its edges lie within the template's and the quiet bytes are its edges' ends.
            if (row.lo >= quiet_lo && row.run == quiet_left) row.lo = quiet_lo;
            if (row.hi <= quiet_hi && row.run == quiet_right) row.hi = quiet_hi;
            return row;
        }
    };

    band_template make_band_template(const interval& cap_run) const noexcept {
        const float fy = rows_.offset(rows_.lowest());
        if (!(fy <= 0.0f)) return {cap_run, cap_run.lo, cap_run.hi, 0, 0};  // no band rows
        const interval run = columns_.at_most(shape_.band_run_limit(fy));
        std::uint8_t* const edges = scratch_.band_edges;
        fill_edges(fy, run, edges);
        band_template t{run, run.lo, run.hi, 0, 0};
        if (run.lo > 0) {
            t.quiet_left = edges[run.lo - 1];
            while (t.quiet_lo > 0 && edges[t.quiet_lo - 1] == t.quiet_left) --t.quiet_lo;
        }
        if (mirror_columns_) {
            t.quiet_hi = w_ - t.quiet_lo;
            t.quiet_right = t.quiet_left;
        } else if (run.hi < w_) {
            t.quiet_right = edges[run.hi];
            while (t.quiet_hi < w_ && edges[t.quiet_hi] == t.quiet_right) ++t.quiet_hi;
        }
        return t;
    }

    // edges[x] for x outside `run`: left of it always, right of it unless the right edge is
    // written as the mirror of the left (fact 1).
    void fill_edges(float fy, const interval& run, std::uint8_t* edges) const noexcept {
        spans::row_run row{fy, 0};
        shape_.spans(&row, 1, run.lo, edges, 0);
        if (!mirror_columns_) {
            row.x0 = run.hi;
            shape_.spans(&row, 1, w_ - run.hi, edges + run.hi, 0);
        }
    }

    const Shape& shape_;
    const Writer& out_;
    const std::int32_t w_, h_;
    const axis columns_, rows_;
    const bool mirror_columns_;
    const row_scratch scratch_;
};

// Scratch on the stack up to this size, so that narrow shapes need no allocation; wider ones
// allocate this much, or two rows where those are larger. The stack is kept small: a thread's
// may be as small as 32 KiB, and the interpreter's frames below this one use some of it.
constexpr std::size_t stack_scratch_bytes = 4096;
constexpr std::size_t heap_scratch_bytes = 16384;
// Rows up to this wide have a chunk of at least 31 rows in the stack scratch.
constexpr std::size_t max_stack_scratch_row = 128;

template <class Shape>
bool draw(const Shape& shape, const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
          std::int32_t h, const paint& colour) noexcept {
    const std::size_t row_bytes = static_cast<std::size_t>(w);
    std::uint8_t local[stack_scratch_bytes];
    std::unique_ptr<std::uint8_t[]> allocated;
    row_scratch scratch{local, nullptr, 1};
    std::size_t bytes = stack_scratch_bytes;
    if (row_bytes > max_stack_scratch_row) {
        bytes = std::max(heap_scratch_bytes, 2 * row_bytes);
        if (!paths::scratch_refused()) allocated.reset(new (std::nothrow) std::uint8_t[bytes]);
        if (!allocated) return false;
        scratch.cap_edges = allocated.get();
    }
    const std::size_t rows = bytes / row_bytes - 1;
    scratch.chunk_rows = static_cast<std::int32_t>(
        std::min<std::size_t>({rows, max_chunk_rows, static_cast<std::size_t>(h)}));
    scratch.band_edges = scratch.cap_edges + scratch.chunk_rows * row_bytes;
    if (auto words = rows::find_word_rows(rgb, alpha, w, h, colour)) {
        // The cached row of streamed rows, if it can be had: else rows are written in place.
        std::unique_ptr<std::uint32_t[]> made;
        if (words->streaming && !paths::scratch_refused()) {
            made.reset(new (std::nothrow) std::uint32_t[row_bytes]);
            words->made = made.get();
        }
        row_kernel(shape, *words, w, h, scratch).run();
        words->finish();
    } else {
        const rows::strided_rows bytes{rgb, alpha, colour};
        row_kernel(shape, bytes, w, h, scratch).run();
    }
    return true;
}

// The word layout of a shape small enough for the straight-line path, else none.
std::optional<rows::word_rows> small_words(const rgb_plane& rgb, const alpha_plane& alpha,
                                           std::int32_t w, std::int32_t h, std::int32_t r,
                                           const paint& colour) noexcept {
    if (!small::fits(w, h, r)) return std::nullopt;
    return rows::find_word_rows(rgb, alpha, w, h, colour);
}

}  // namespace

bool draw_filled_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                              std::int32_t h, std::int32_t r, const paint& colour) noexcept {
    const filled_shape shape{pixel::make_filled_geometry(w, h, r),
                             static_cast<float>(colour.alpha)};
    if (const auto words = small_words(rgb, alpha, w, h, r, colour)) {
        small::draw_filled(shape.g, shape.alpha_f, *words, w, h);
        return true;
    }
    return draw(shape, rgb, alpha, w, h, colour);
}

bool draw_outlined_rounded_rect(const rgb_plane& rgb, const alpha_plane& alpha, std::int32_t w,
                                std::int32_t h, std::int32_t r, float width,
                                const paint& colour) noexcept {
    const outline_shape shape{pixel::make_outline_geometry(w, h, r, width),
                              static_cast<float>(colour.alpha)};
    const pixel::outline_geometry& g = shape.g;
    if (!std::isfinite(g.half) || !std::isfinite(g.inner) || !std::isfinite(g.hx) ||
        !std::isfinite(g.hy)) {
        return false;  // NaN offsets: fmaxf's NaN rule would break the runs of fact 3
    }
    if (const auto words = small_words(rgb, alpha, w, h, r, colour)) {
        small::draw_outline(g, shape.alpha_f, *words, w, h);
        return true;
    }
    return draw(shape, rgb, alpha, w, h, colour);
}

}  // namespace vestra::kernels::fast
