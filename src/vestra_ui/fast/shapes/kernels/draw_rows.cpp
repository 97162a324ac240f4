// The fast kernel: each row of the shape is cut into runs whose pixels share how their coverage
// is found, so that most pixels take no per-pixel arithmetic at all.
//
// For one box and one row, a pixel is
//   Z  (zero) when the row or its column lies half a pixel or more outside the box's edges,
//   F  (full across) when its column lies half a pixel or more inside the left and right edges
//      and outside the corners' columns: its coverage is then the row's, clamp(0.5 - hy),
//   G  (general) otherwise: corner columns and fractional edges, computed pixel by pixel.
// These are exact, not estimates: the rounded distance is max(hx, hy[, corner]) and rounding to
// single keeps the order of values, so 0.5 - max is the smaller of the two clamped coverages.
// Every boundary is found with the very comparison the reference makes (each is monotone across
// a row or down the rows), walking from where the unrounded geometry puts it.
//
// A shape that is its own mirror across its columns or its rows (mirror_sum) computes each
// mirrored pair of general pixels, and each mirrored pair of corner rows, once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "blend_pixels.hpp"
#include "draw_coverage.hpp"
#include "draw_pixel.hpp"
#include "draw_rect.hpp"

namespace vestra::kernels::draw {

namespace {

double centre(std::int32_t i) noexcept { return static_cast<double>(i) + 0.5; }

// The first i in [lo, hi) for which `pred` holds, for a predicate that is false and then true
// (hi when it never holds), found by a walk from `guess`, near where its answer flips: a step or
// two where a bisection takes a dozen. Exact whatever the guess (NaN included).
template <typename Pred>
std::int32_t first_true_near(std::int32_t lo, std::int32_t hi, double guess, Pred pred) noexcept {
    std::int32_t i = lo;
    if (guess >= static_cast<double>(hi)) {
        i = hi;
    } else if (guess > static_cast<double>(lo)) {
        i = static_cast<std::int32_t>(guess);
    }
    while (i > lo && pred(i - 1)) --i;
    while (i < hi && !pred(i)) ++i;
    return i;
}

// Where a box's edges put the columns (or rows) of [lo, hi): non-zero [n0, n1), full [f0, f1).
struct axis_span {
    std::int32_t n0, n1, f0, f1;
};

axis_span span_of(double low, double high, std::int32_t lo, std::int32_t hi) noexcept {
    auto before = [&](std::int32_t i) { return static_cast<float>(low - centre(i)); };
    auto after = [&](std::int32_t i) { return static_cast<float>(centre(i) - high); };
    // Each flips where the unrounded offset crosses +-0.5: at low, low - 1, high and high - 1.
    return {first_true_near(lo, hi, std::floor(low), [&](std::int32_t i) { return before(i) < 0.5f; }),
            first_true_near(lo, hi, std::ceil(high), [&](std::int32_t i) { return after(i) >= 0.5f; }),
            first_true_near(lo, hi, std::ceil(low), [&](std::int32_t i) { return before(i) <= -0.5f; }),
            first_true_near(lo, hi, std::floor(high), [&](std::int32_t i) { return after(i) > -0.5f; })};
}

enum class kind { zero, full, general };

// One box in one row: the row's offset and coverage, and the corners' columns: [lo, zl) the
// left corner's, [zr, hi) the right one's (the left wins where rounding lets them meet).
struct box_in_row {
    const rounded_box* box;
    const axis_span* columns;
    double py, row_offset;
    float cover;
    bool zero;
    int left_corner, right_corner;  // -1: none in this row
    std::int32_t zl, zr;
    // Within the corners' columns, where the quarter-disc decides: the left corner's pixels are
    // zero before zl_zero, its own in [zl_zero, zl_free) and past its reach from zl_free on; the
    // right corner's are past its reach before zr_free, its own in [zr_free, zr_zero), zero after.
    std::int32_t zl_zero, zl_free, zr_free, zr_zero;

    // Where the kinds may change at the corners: zl and zr alone unless a corner was walked.
    template <typename Cut>
    void add_left_corner_cuts(Cut& cut) const noexcept {
        if (zl_zero != columns_start || zl_free != zl) cut(zl_zero);
        cut(zl_free);
    }
    template <typename Cut>
    void add_right_corner_cuts(Cut& cut) const noexcept {
        cut(zr_free);
        if (zr_zero != columns_end) cut(zr_zero);
    }
    std::int32_t columns_start, columns_end;  // lo and hi of the plan

    kind kind_at(std::int32_t i) const noexcept {
        if (zero || i < columns->n0 || i >= columns->n1) return kind::zero;
        if (i < zl_zero || i >= zr_zero) return kind::zero;
        if (i < zl_free || i >= zr_free) return kind::general;
        return i >= columns->f0 && i < columns->f1 ? kind::full : kind::general;
    }

    coverage::box_row row_at(std::int32_t i) const noexcept {
        coverage::box_row r{box->left, box->right, row_offset, false, 0.0, 0.0, 0.0};
        const int k = i < zl_free ? left_corner : i >= zr_free ? right_corner : -1;
        if (k >= 0) {
            const double dy = pixel::corner_y(*box, k) - py;
            r.corner = true;
            r.corner_x = pixel::corner_x(*box, k);
            r.corner_dy2 = dy * dy;
            r.corner_radius = box->radius[k];
        }
        return r;
    }
};

// The corner's term of pixel i, rounded as the kernels round the distance it may become:
// sqrt(dx^2 + dy^2) - r in double, then single. Where it is 0.5 or more the pixel is zero
// (the distance is at least that); where it is -0.5 or less the corner cannot change the pixel
// (its coverage is 1 with or without it, or the edges decide). Across a corner's columns it only
// falls (left corner) or only rises (right corner), so the stretches are found by walks.
float corner_term(const rounded_box& b, int k, double dy2, std::int32_t i) noexcept {
    const double dx = pixel::corner_x(b, k) - centre(i);
    return static_cast<float>(std::sqrt(dx * dx + dy2) - b.radius[k]);
}

// Where |dx| = sqrt(reach^2 - dy^2) puts the corner term's flip, as a column; `none` when the
// term never reaches it in this row.
double flip_column(double cx, double dy2, double reach, double side, double none) noexcept {
    const double q = reach * reach - dy2;
    if (!(reach > 0.0) || !(q >= 0.0)) return none;
    return cx + side * std::sqrt(q) - 0.5;
}

// Below this radius a corner's columns are few, and computing them all costs less than the walks
// (instruction counts of the kernel at radii 12 to 120); either way gives the same bytes.
constexpr double walked_radius = 48.0;

void find_corner_reach(const rounded_box& b, box_in_row& r, std::int32_t lo, std::int32_t hi) noexcept {
    // Unwalked, every column of a corner is its own: [lo, zl) and [zr, hi).
    r.columns_start = lo;
    r.columns_end = hi;
    r.zl_zero = lo;
    r.zl_free = r.zl;
    r.zr_free = r.zr;
    r.zr_zero = hi;
    if (r.left_corner >= 0 && b.radius[r.left_corner] >= walked_radius) {
        const int k = r.left_corner;
        const double dy = pixel::corner_y(b, k) - r.py, dy2 = dy * dy;
        const double cx = pixel::corner_x(b, k), radius = b.radius[k];
        const double zl = r.zl;
        r.zl_zero = first_true_near(lo, r.zl, std::floor(flip_column(cx, dy2, radius + 0.5, -1.0, zl)),
                                    [&](std::int32_t i) { return corner_term(b, k, dy2, i) < 0.5f; });
        r.zl_free = first_true_near(r.zl_zero, r.zl,
                                    std::ceil(flip_column(cx, dy2, radius - 0.5, -1.0, zl)),
                                    [&](std::int32_t i) { return corner_term(b, k, dy2, i) <= -0.5f; });
    }
    if (r.right_corner >= 0 && b.radius[r.right_corner] >= walked_radius) {
        const int k = r.right_corner;
        const double dy = pixel::corner_y(b, k) - r.py, dy2 = dy * dy;
        const double cx = pixel::corner_x(b, k), radius = b.radius[k];
        const double zr = r.zr;
        r.zr_free = first_true_near(r.zr, hi, std::floor(flip_column(cx, dy2, radius - 0.5, 1.0, zr)),
                                    [&](std::int32_t i) { return corner_term(b, k, dy2, i) > -0.5f; });
        r.zr_zero = first_true_near(r.zr_free, hi,
                                    std::ceil(flip_column(cx, dy2, radius + 0.5, 1.0, r.zr_free)),
                                    [&](std::int32_t i) { return corner_term(b, k, dy2, i) >= 0.5f; });
    }
}

box_in_row plan_row(const rounded_box& b, const axis_span& columns, std::int32_t j,
                    std::int32_t lo, std::int32_t hi) noexcept {
    box_in_row r{};
    r.box = &b;
    r.columns = &columns;
    r.py = centre(j);
    r.row_offset = pixel::edge_offset(r.py, b.top, b.bottom);
    const float offset = static_cast<float>(r.row_offset);
    r.zero = offset >= 0.5f;
    r.cover = pixel::clamp01(0.5f - offset);
    const double* radius = b.radius;
    // The same choice as pixel::corner_at.
    r.left_corner = r.py < b.top + radius[top_left]         ? top_left
                    : r.py > b.bottom - radius[bottom_left] ? bottom_left
                                                            : -1;
    r.right_corner = r.py < b.top + radius[top_right]         ? top_right
                     : r.py > b.bottom - radius[bottom_right] ? bottom_right
                                                              : -1;
    r.zl = lo;
    if (r.left_corner >= 0) {
        const double edge = b.left + radius[r.left_corner];
        r.zl = first_true_near(lo, hi, std::ceil(edge - 0.5),
                               [&](std::int32_t i) { return !(centre(i) < edge); });
    }
    r.zr = hi;
    if (r.right_corner >= 0) {
        const double edge = b.right - radius[r.right_corner];
        r.zr = first_true_near(lo, hi, std::floor(edge - 0.5) + 1.0,
                               [&](std::int32_t i) { return centre(i) > edge; });
    }
    r.zr = std::max(r.zr, r.zl);
    find_corner_reach(b, r, lo, hi);
    return r;
}

struct changed_rows {
    changed_box box{0, 0, 0, 0};
    bool any = false;

    void add(std::int32_t x0, std::int32_t x1, std::int32_t j) noexcept {
        if (!any) {
            box = {x0, j, x1, j + 1};
            any = true;
            return;
        }
        box.x0 = std::min(box.x0, x0);
        box.x1 = std::max(box.x1, x1);
        box.y0 = std::min(box.y0, j);
        box.y1 = std::max(box.y1, j + 1);
    }
};

// Pixels of a general run go through a scratch of alpha bytes this long at a time.
constexpr std::int32_t scratch_pixels = 512;

// The first and one past the last non-zero byte of alpha[0 .. n); first == n when all are 0.
void trim(const std::uint8_t* alpha, std::int32_t n, std::int32_t* first, std::int32_t* last) noexcept {
    *first = 0;
    *last = n;
    while (*first < n && alpha[*first] == 0) ++*first;
    if (*first == n) return;
    while (alpha[*last - 1] == 0) --*last;
}

// What one row writes: runs of one alpha, and runs whose alpha bytes are kept here. Rows without
// corners whose boxes cover them alike write the same, so one recipe serves a whole band of them
// (a general pixel there is min(column coverage, row coverage), the same in each such row).
struct row_recipe {
    struct run {
        std::int32_t x0, n;
        std::uint32_t alpha;  // 0: the bytes at `bytes_at`
        std::int32_t bytes_at;
    };
    run runs[16];
    int count = 0;
    std::uint8_t bytes[scratch_pixels];
    std::int32_t used = 0;
    bool complete = true;  // false when a general run was too long to keep
    // The general runs computed in this row, untrimmed: the bytes of [x0, x0 + n) at bytes_at,
    // unless they are all 0 (then they are not kept).
    struct computed_run {
        std::int32_t x0, n, bytes_at;
        bool zero;
    };
    computed_run computed[16];
    int computed_count = 0;

    void start_row() noexcept {
        count = 0;
        used = 0;
        complete = true;
        computed_count = 0;
    }

    // Where the shape is its own mirror (pixel `mirror` - 1 - i has the bytes of pixel i, mirror
    // not 0): out[0, x1 - x0) from the mirrors of [x0, x1) in a run computed earlier in the row,
    // reversed. false when none holds them all; nothing is stored then. *zero: all their bytes
    // are 0.
    bool copy_mirrored(std::int64_t mirror, std::int32_t x0, std::int32_t x1, std::uint8_t* out,
                       bool* zero) const noexcept {
        if (mirror == 0) return false;
        const std::int64_t from = mirror - x1, to = mirror - x0;  // the mirrors, reversed
        for (int k = 0; k < computed_count; ++k) {
            const computed_run& c = computed[k];
            if (from < c.x0 || to > std::int64_t{c.x0} + c.n) continue;
            *zero = c.zero;
            if (c.zero) return true;
            const std::uint8_t* const last = bytes + c.bytes_at + (to - 1 - c.x0);
            for (std::int32_t i = 0; i < x1 - x0; ++i) out[i] = *(last - i);
            return true;
        }
        return false;
    }

    // Rows j0 .. j1 - 1 all written as this recipe says, run by run.
    void apply(const pixel_target& target, std::int32_t j0, std::int32_t j1, path p,
               changed_rows& changed) const noexcept {
        std::uint8_t* const first = target.origin + static_cast<std::ptrdiff_t>(j0) * target.pitch;
        for (int k = 0; k < count; ++k) {
            const run& r = runs[k];
            if (r.alpha == 255 && target.bytes_per_pixel == 4 && r.n <= 4) {
                // The straight sides of a stroke: a few paint words per row, stored in place (the
                // bytes every path stores at full alpha) without a call per row.
                std::uint32_t word;
                std::memcpy(&word, target.colour, 4);
                std::uint8_t* at = first + static_cast<std::ptrdiff_t>(r.x0) * 4;
                for (std::int32_t j = j0; j < j1; ++j, at += target.pitch) {
                    for (std::int32_t i = 0; i < r.n; ++i) std::memcpy(at + 4 * i, &word, 4);
                }
            } else {
                std::uint8_t* row = first;
                for (std::int32_t j = j0; j < j1; ++j, row += target.pitch) {
                    if (r.alpha != 0) {
                        blend::blend_constant(target, row, r.x0, r.n, r.alpha, p);
                    } else {
                        blend::blend_varying(target, row, r.x0, r.n, bytes + r.bytes_at, p);
                    }
                }
            }
            changed.add(r.x0, r.x0 + r.n, j0);
            changed.add(r.x0, r.x0 + r.n, j1 - 1);
        }
    }
};

// The alpha bytes of a general run: kept in the recipe when they fit, else written at once.
// `mirror` as in row_recipe::copy_mirrored.
void general_run(const box_in_row& outer, const box_in_row* inner, const pixel_target& target,
                 std::uint8_t* row, std::int32_t j, std::int32_t x0, std::int32_t x1,
                 std::uint32_t alpha, path p, std::int64_t mirror, row_recipe& recipe,
                 changed_rows& changed) noexcept {
    const coverage::box_row o = outer.row_at(x0);
    coverage::box_row i_row{};
    if (inner != nullptr) i_row = inner->row_at(x0);
    const coverage::box_row* in = inner != nullptr ? &i_row : nullptr;
    const std::int32_t n = x1 - x0;
    if (n <= scratch_pixels - recipe.used && recipe.count < 16) {
        std::uint8_t* bytes = recipe.bytes + recipe.used;
        bool zero = false;
        if (!recipe.copy_mirrored(mirror, x0, x1, bytes, &zero)) {
            coverage::paint_alpha_run(o, in, alpha, x0, n, bytes, p);
        }
        if (zero) return;
        std::int32_t first, last;
        trim(bytes, n, &first, &last);
        if (recipe.computed_count < 16) {
            recipe.computed[recipe.computed_count++] = {x0, n, recipe.used, first == n};
        }
        if (first == n) return;
        recipe.runs[recipe.count++] = {x0 + first, last - first, 0, recipe.used + first};
        recipe.used += n;
        return;
    }
    recipe.complete = false;
    std::uint8_t scratch[scratch_pixels];
    for (std::int32_t x = x0; x < x1; x += scratch_pixels) {
        const std::int32_t m = std::min(scratch_pixels, x1 - x);
        coverage::paint_alpha_run(o, in, alpha, x, m, scratch, p);
        std::int32_t first, last;
        trim(scratch, m, &first, &last);
        if (first == m) continue;
        blend::blend_varying(target, row, x + first, last - first, scratch + first, p);
        changed.add(x + first, x + last, j);
    }
}

// A coordinate that every sum and difference of the kernels takes exactly: a multiple of 1/256
// below 2^30 in size (with pixel centres, which are halves below 2^31, the results are multiples
// of 1/256 below 2^33, well within a double's 53 bits).
bool exact_coordinate(double v) noexcept {
    return std::fabs(v) < 1073741824.0 && v * 256.0 == std::trunc(v * 256.0);
}

// The sum S of the boxes' edges on one axis where pixel S - 1 - i along it has the bytes of
// pixel i, else 0 (also for S = 0: half of such a box lies off the surface): the boxes' low and
// high edges on the axis sum to the integer S, the radii of the corners facing each other across
// it are equal, the low corners end before the high ones begin, and every coordinate is exact.
// Across the columns, say: pixel S - 1 - i has the centre S - px and the mirrored corner (the
// left one's columns are px < left + r, the right one's px > right - r), each of its edge
// offsets is the other one of pixel i (left - (S - px) is px - right exactly), and its dx is the
// negated dx of pixel i: the same numbers throughout, so the same bytes. Down the rows likewise.
enum class mirror_axis { columns, rows };

std::int64_t mirror_sum(const rect_shape& shape, mirror_axis axis) noexcept {
    const bool columns = axis == mirror_axis::columns;
    // Each pair: a corner on the low side and the one facing it on the high side.
    const int pairs[2][2] = {{top_left, columns ? top_right : bottom_left},
                             {columns ? bottom_left : top_right, bottom_right}};
    const auto symmetric = [&](const rounded_box& b, double sum) {
        const double low = columns ? b.left : b.top, high = columns ? b.right : b.bottom;
        if (!(low + high == sum) || !exact_coordinate(low) || !exact_coordinate(high)) return false;
        for (const auto& [a, c] : pairs) {
            const double r = b.radius[a];
            if (r != b.radius[c] || !exact_coordinate(r) || !(low + r <= high - r)) return false;
        }
        return true;
    };
    const rounded_box& outer = shape.outer;
    const double sum = columns ? outer.left + outer.right : outer.top + outer.bottom;
    if (!(std::fabs(sum) < 1073741824.0) || sum != std::trunc(sum) || sum == 0.0) return 0;
    if (!symmetric(outer, sum) || (shape.outline && !symmetric(shape.inner, sum))) return 0;
    return static_cast<std::int64_t>(sum);
}

bool steady(const box_in_row& r) noexcept { return r.left_corner < 0 && r.right_corner < 0; }

// The rows [first, end) of [y0, y1) where no corner of the box reaches, by the very comparisons
// of plan_row (each monotone down the rows).
struct free_rows {
    std::int32_t first, end;
};

free_rows free_rows_of(const rounded_box& b, std::int32_t y0, std::int32_t y1) noexcept {
    const double* r = b.radius;
    const double top_reach = b.top + std::max(r[top_left], r[top_right]);
    const double bottom_reach = b.bottom - std::max(r[bottom_left], r[bottom_right]);
    return {first_true_near(y0, y1, std::ceil(top_reach - 0.5),
                       [&](std::int32_t j) {
                           const double py = centre(j);
                           return !(py < b.top + r[top_left]) && !(py < b.top + r[top_right]);
                       }),
            first_true_near(y0, y1, std::floor(bottom_reach - 0.5) + 1.0, [&](std::int32_t j) {
                const double py = centre(j);
                return py > b.bottom - r[bottom_left] || py > b.bottom - r[bottom_right];
            })};
}

// Sorts the few cuts of a row and drops repeats; returns how many are left.
int sort_unique(std::int32_t* cuts, int count) noexcept {
    for (int i = 1; i < count; ++i) {
        const std::int32_t v = cuts[i];
        int k = i;
        for (; k > 0 && cuts[k - 1] > v; --k) cuts[k] = cuts[k - 1];
        cuts[k] = v;
    }
    int kept = count > 0 ? 1 : 0;
    for (int i = 1; i < count; ++i) {
        if (cuts[i] != cuts[kept - 1]) cuts[kept++] = cuts[i];
    }
    return kept;
}

path resolve(path p) noexcept {
    if (p != path::best) return p;
    if (path_available(path::avx2)) return path::avx2;
    if (path_available(path::sse2)) return path::sse2;
    return path::scalar;
}

}  // namespace

bool path_available(path p) noexcept {
    switch (p) {
        case path::scalar:
        case path::best:
            return true;
#if defined(__x86_64__) && defined(__SSE2__)
        case path::sse2:
            return true;
        case path::avx2:
            return __builtin_cpu_supports("avx2");
#endif
        default:
            return false;
    }
}

changed_box draw_rect(const rect_shape& shape, const pixel_target& target, std::uint8_t alpha,
                      path p) noexcept {
    p = resolve(p);
    changed_rows changed;
    const std::int32_t lo = target.clip_x0, hi = target.clip_x1;
    if (alpha == 0 || lo >= hi || target.clip_y0 >= target.clip_y1) return changed.box;

    const rounded_box& outer = shape.outer;
    const rounded_box& inner = shape.inner;
    const axis_span outer_columns = span_of(outer.left, outer.right, lo, hi);
    const axis_span inner_columns = span_of(inner.left, inner.right, lo, hi);
    const axis_span rows = span_of(outer.top, outer.bottom, target.clip_y0, target.clip_y1);
    const std::int32_t start = std::max(lo, outer_columns.n0);
    const std::int32_t end = std::min(hi, outer_columns.n1);
    if (start >= end) return changed.box;

    const axis_span inner_rows = span_of(inner.top, inner.bottom, target.clip_y0, target.clip_y1);
    const free_rows outer_free = free_rows_of(outer, target.clip_y0, target.clip_y1);
    const free_rows inner_free = free_rows_of(inner, target.clip_y0, target.clip_y1);

    // The rows after j that write what row j writes: all fully inside the outer box's top and
    // bottom, clear of its corners, and either all outside the inner box's rows or all fully
    // inside them and clear of its corners (then every pixel's coverage is the same function of
    // its column alone).
    auto band_end = [&](std::int32_t j, const box_in_row& o, const box_in_row& in) {
        if (!steady(o) || o.cover != 1.0f) return j + 1;
        std::int32_t e = std::min(rows.f1, outer_free.end);
        if (shape.outline) {
            if (in.zero) {
                e = std::min(e, j < inner_rows.n0 ? inner_rows.n0 : target.clip_y1);
            } else if (steady(in) && in.cover == 1.0f) {
                e = std::min({e, inner_rows.f1, inner_free.end});
            } else {
                return j + 1;
            }
        }
        return std::max(e, j + 1);
    };

    const std::int64_t mirror = mirror_sum(shape, mirror_axis::columns);
    // Rows [mirrored_lo, mirrored_hi) are written already, each with the recipe of its mirror
    // S - 1 - j above it: the rows of the top corners, whose recipes are of one row each, go to the
    // bottom ones too, one after another upwards while they follow on without a gap.
    const std::int64_t mirror_rows = mirror_sum(shape, mirror_axis::rows);
    bool mirroring = mirror_rows != 0;
    std::int32_t mirrored_lo = rows.n1, mirrored_hi = rows.n1;
    row_recipe recipe;
    for (std::int32_t j = rows.n0; j < rows.n1; ++j) {
        if (j == mirrored_lo) {
            j = mirrored_hi - 1;
            continue;
        }
        const box_in_row o = plan_row(outer, outer_columns, j, lo, hi);
        if (o.zero) continue;
        box_in_row in{};
        if (shape.outline) in = plan_row(inner, inner_columns, j, lo, hi);
        std::uint8_t* row = target.origin + static_cast<std::ptrdiff_t>(j) * target.pitch;

        // Every place where a pixel's kind or corner may change, within the outer box's columns.
        std::int32_t cuts[18];
        int count = 0;
        auto cut = [&](std::int32_t x) { cuts[count++] = std::clamp(x, start, end); };
        // Pushed in the order a box inside the clip usually gives them, so that the sort mostly
        // finds them in place.
        cut(start);
        cut(outer_columns.f0);
        o.add_left_corner_cuts(cut);
        if (shape.outline) {
            cut(inner_columns.n0);
            cut(inner_columns.f0);
            in.add_left_corner_cuts(cut);
            in.add_right_corner_cuts(cut);
            cut(inner_columns.f1);
            cut(inner_columns.n1);
        }
        o.add_right_corner_cuts(cut);
        cut(outer_columns.f1);
        cut(end);
        count = sort_unique(cuts, count);

        recipe.start_row();
        for (int c = 0; c + 1 < count; ++c) {
            const std::int32_t x0 = cuts[c], x1 = cuts[c + 1];
            const kind ko = o.kind_at(x0);
            const kind ki = shape.outline ? in.kind_at(x0) : kind::zero;
            if (ko == kind::zero) continue;
            if (ko == kind::full && ki != kind::general) {
                float cover = o.cover;
                if (shape.outline) {
                    cover = pixel::outline_coverage(cover, ki == kind::full ? in.cover : 0.0f);
                }
                const std::uint32_t a = pixel::paint_alpha(alpha, cover);
                if (a == 0) continue;
                if (recipe.count < 16) {
                    recipe.runs[recipe.count++] = {x0, x1 - x0, a, 0};
                } else {
                    recipe.complete = false;
                    blend::blend_constant(target, row, x0, x1 - x0, a, p);
                    changed.add(x0, x1, j);
                }
                continue;
            }
            general_run(o, shape.outline ? &in : nullptr, target, row, j, x0, x1, alpha, p, mirror,
                        recipe, changed);
        }
        // A band stops at the rows written as mirrors (rows below them may follow too).
        const std::int32_t written = j < mirrored_lo ? mirrored_lo : rows.n1;
        const std::int32_t last = recipe.complete ? std::min(band_end(j, o, in), written) : j + 1;
        recipe.apply(target, j, last, p, changed);
        if (mirroring) {
            const std::int64_t below = mirror_rows - 1 - j;
            mirroring = recipe.complete && last == j + 1 && below > j && below < rows.n1 &&
                        (mirrored_lo == rows.n1 || below == mirrored_lo - 1);
            if (mirroring) {
                const auto m = static_cast<std::int32_t>(below);
                recipe.apply(target, m, m + 1, p, changed);
                if (mirrored_lo == rows.n1) mirrored_hi = m + 1;
                mirrored_lo = m;
            }
        }
        j = last - 1;
    }
    return changed.box;
}

}  // namespace vestra::kernels::draw
