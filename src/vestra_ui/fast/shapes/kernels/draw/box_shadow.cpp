// A box shadow's coverage. The Gaussian is separable, so a plain box's integral is a product of
// two differences of the normal distribution function, one per column and one per row. A rounded
// corner takes away its notch, the corner's square less its quarter-ellipse: over the notch's
// rows the integral is a quadrature in theta (y = ry sin theta, which leaves no square-root
// singularity at the box's edge), the distribution function giving the integral across each row
// in closed form. Only the quadrature nodes within a few sigmas of a pixel's row, and only the
// pixels within a few sigmas of a notch, take part. A small notch keeps each node's distribution
// function over all its columns, so that a row's notch is dense multiply-adds; a top and a bottom
// corner alike in radii and columns share their nodes; a box that mirrors across its middle column
// or row (window and radii) has only its left or top part computed, the rest its mirror.
#include "box_shadow.hpp"

#include <algorithm>
#include <optional>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#include "base/blend_div255.hpp"
#include "base/word_fill.hpp"
#include "blend_sink.hpp"
#include "paint_sink.hpp"

namespace vestra::kernels::draw {

namespace {

constexpr double half_pi = 1.57079632679489661923;
// The box grown by this many sigmas holds every pixel whose coverage rounds above 0 (the
// Gaussian's one-sided tail past 3 sigma is 0.00135 < 0.5 / 255).
constexpr double reach_sigmas = 3.0;
// The Gaussian past this many sigmas (a tail below 3e-7) is left out of the sums.
constexpr double tail_sigmas = 5.0;
// A factor this close to 1 is taken as 1 (it moves a coverage by under 0.0003 of a level), so
// that the rows and columns well inside the box are alike.
constexpr double nearly_one = 1.0 - 1.0 / 1048576.0;
// Quadrature panels over the part of a quarter ellipse that the rows painted see: enough that
// each spans at most panel_sigmas sigma along the curve on either axis (8 Gauss-Legendre points
// integrate a Gaussian across 6 sigma to within 4e-5 of its whole, a hundredth of a level), at
// most this many (a curve seen over more than 50000 sigma gets coarser panels:
// then only pixels whose centres lie within a few sigma of the curve, a small fraction of a
// pixel, may be off by more than a level).
constexpr double panel_sigmas = 6.0;
constexpr int most_panels = 8192;
// The smallest sigma computed with; a smaller one would overflow the Gaussian's density, and
// moves no pixel's coverage by a measurable amount.
constexpr double least_sigma = 0x1p-64;

// Gauss-Legendre, 8 points on [-1, 1], in increasing order.
constexpr double legendre_x[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                  -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                  0.7966664774136267,  0.9602898564975363};
constexpr double legendre_w[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                  0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                  0.2223810344533745, 0.1012285362903763};

// The one factor that makes every pair of radii along a side fit it, as make_rect_shape fits them.
void fit(rounded_box* b) noexcept {
    for (int k = 0; k < 4; ++k) {
        if (!(b->rx[k] > 0.0) || !(b->ry[k] > 0.0)) b->rx[k] = b->ry[k] = 0.0;
    }
    const double w = b->right - b->left, h = b->bottom - b->top;
    const double pairs[4][2] = {{w, b->rx[top_left] + b->rx[top_right]},
                                {w, b->rx[bottom_left] + b->rx[bottom_right]},
                                {h, b->ry[top_left] + b->ry[bottom_left]},
                                {h, b->ry[top_right] + b->ry[bottom_right]}};
    double f = 1.0;
    for (const auto& [side, sum] : pairs) {
        if (sum > side) f = std::min(f, side / sum);
    }
    if (!(f < 1.0)) return;
    for (int k = 0; k < 4; ++k) {
        b->rx[k] *= f;
        b->ry[k] *= f;
        if (b->rx[k] == 0.0 || b->ry[k] == 0.0) b->rx[k] = b->ry[k] = 0.0;
    }
}

double grown_radius(double r, double s) noexcept {
    if (!(r > 0.0)) return 0.0;
    if (s < 0.0) return std::max(0.0, r + s);
    if (r >= s) return r + s;
    const double q = r / s - 1.0;
    return r + s * (1.0 + q * q * q);
}

// The standard normal distribution function and density, from tables made once (with the C
// library's erfc and exp, so the same on every run) and read by cubic Hermite interpolation
// between knots 1/64 apart, the derivative at each knot known exactly (the density, and -z times
// it): the error is below 1e-9, against the 0.5 / 255 a coverage byte can absorb. Beyond 9 sigma
// the function is 0 or 1 and the density 0, to within 1e-18.
struct normal_tables {
    static constexpr double step = 1.0 / 64.0, reach = 9.0;
    static constexpr int knots = static_cast<int>(2 * reach / step) + 1;
    double cdf[knots], pdf[knots];

    normal_tables() noexcept {
        for (int i = 0; i < knots; ++i) {
            const double z = -reach + i * step;
            cdf[i] = 0.5 * std::erfc(-z * 0.70710678118654752440);
            pdf[i] = std::exp(-0.5 * z * z) * 0.39894228040143267794;
        }
    }
};

const normal_tables& tables() noexcept {
    static const normal_tables made;  // made once, by whichever thread comes first
    return made;
}

// Interpolation in knot i's interval at fraction f of it, of a function with values v0, v1 and
// derivatives d0, d1 (per unit of z) at its ends.
double hermite(double f, double v0, double v1, double d0, double d1) noexcept {
    const double h = normal_tables::step;
    const double f2 = f * f, f3 = f2 * f;
    return v0 * (2 * f3 - 3 * f2 + 1) + v1 * (3 * f2 - 2 * f3) + h * (d0 * (f3 - 2 * f2 + f) + d1 * (f3 - f2));
}

// (The tables passed in: fetched once per shadow, and the reads inlined.)
inline double normal_cdf(const normal_tables& t, double z) noexcept {
    const double at = (z + normal_tables::reach) / normal_tables::step;
    if (!(at > 0.0)) return 0.0;  // NaN too, which the callers never make
    if (!(at < normal_tables::knots - 1)) return 1.0;
    const auto i = static_cast<int>(at);  // in [0, knots - 1): the conversion cannot overflow
    return hermite(at - i, t.cdf[i], t.cdf[i + 1], t.pdf[i], t.pdf[i + 1]);
}

// exp(-z^2 / 2): the density without its constant.
inline double gaussian(const normal_tables& t, double z) noexcept {
    const double at = (z + normal_tables::reach) / normal_tables::step;
    if (!(at > 0.0) || !(at < normal_tables::knots - 1)) return 0.0;
    const auto i = static_cast<int>(at);
    const double z0 = -normal_tables::reach + i * normal_tables::step, z1 = z0 + normal_tables::step;
    const double value = hermite(at - i, t.pdf[i], t.pdf[i + 1], -z0 * t.pdf[i], -z1 * t.pdf[i + 1]);
    return value * 2.50662827463100050242;
}

// The first pixel index whose centre is at or after v (or the last at or before it), within
// [lo, hi]; v finite or infinite, never NaN here.
std::int32_t centre_index(double v, bool after, std::int32_t lo, std::int32_t hi) noexcept {
    const double e = after ? std::ceil(v - 0.5) : std::floor(v - 0.5);
    if (!(e > static_cast<double>(lo))) return lo;
    if (!(e < static_cast<double>(hi))) return hi;
    return static_cast<std::int32_t>(e);
}

// v rounded down (or up) to a pixel edge, within [lo, hi].
std::int32_t edge_within(double v, bool up, std::int32_t lo, std::int32_t hi) noexcept {
    const double e = up ? std::ceil(v) : std::floor(v);
    if (!(e > static_cast<double>(lo))) return lo;
    if (!(e < static_cast<double>(hi))) return hi;
    return static_cast<std::int32_t>(e);
}

std::uint8_t coverage_byte(double c) noexcept {
    if (!(c > 0.0)) return 0;
    if (!(c < 1.0)) return 255;
    return static_cast<std::uint8_t>(c * 255.0 + 0.5);
}

// coverage_byte of each of c[0, n) met at `alpha` (alpha times it, div 255 rounded, as
// blend::div255_round makes it), in loops with no branches that vectorise: the doubles clamped
// (a NaN, which the sums never make, to 0) and rounded, then the meeting in 16 bits, where alpha
// times a byte plus 128 and the sum's own high byte stay below 65536.
void coverage_bytes(const double* c, std::uint8_t* out, std::int32_t n, std::uint32_t alpha) noexcept {
    const auto a = static_cast<std::uint16_t>(alpha);
    constexpr std::int32_t chunk = 64;
    for (std::int32_t at = 0; at < n; at += chunk) {
        const std::int32_t m = std::min(chunk, n - at);
        std::uint16_t bytes[chunk];
        for (std::int32_t i = 0; i < m; ++i) {
            double v = c[at + i] > 0.0 ? c[at + i] : 0.0;
            v = v < 1.0 ? v : 1.0;
            bytes[i] = static_cast<std::uint16_t>(static_cast<std::int32_t>(v * 255.0 + 0.5));
        }
        for (std::int32_t i = 0; i < m; ++i) {
            const auto t = static_cast<std::uint16_t>(a * bytes[i] + 128);
            out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(t + (t >> 8)) >> 8);
        }
    }
}

// One rounded corner in its own frame: u runs into the box from its vertical edge x_edge, t into
// it from its horizontal edge y_edge; the notch is 0 <= t <= b, 0 <= u <= a (1 - sqrt(1 - (1 -
// t / b)^2)). Node j (theta increasing) is at depth t_j = b (1 - sin theta_j) and reaches e_j =
// a (1 - cos theta_j) across.
struct corner_notch {
    double x_edge, sx, y_edge, sy, a, b;
    std::size_t first, count;             // its nodes in the shared arrays
    std::int32_t row0, row1, col0, col1;  // the pixels it reaches, inclusive (row1 < row0: none)
    // Whether each node's band holds all the corner's columns, each the node's distribution
    // function less the column's q0 (a small notch: then a row's sum is dense multiply-adds).
    bool dense;
    bool shares;  // its nodes and bands those of the corner above it
};

// A notch with at most this many nodes times columns has dense bands.
constexpr std::size_t most_dense = 32768;

struct shadow_scratch {
    blend_scratch blend;
    paint_scratch paints;
    std::vector<double> column_q0, column_q1, column_f, row_q0, row_q1, row_f, coverage, notch, steps;
    std::vector<double> node_t, node_e, node_w, band, weights, node_g, node_r;
    std::vector<std::int32_t> band_col0, band_col1;
    std::vector<std::size_t> band_at;
    std::vector<std::uint8_t> bytes;

    void trim() {
        constexpr std::size_t kept = std::size_t{8} << 20;
        const std::size_t doubles = column_q0.capacity() * 3 + row_q0.capacity() * 3 + coverage.capacity() * 3 +
                                    node_t.capacity() * 3 + band.capacity() + weights.capacity() +
                                    node_g.capacity() * 2;
        const std::size_t held = doubles * sizeof(double) + blend.alphas.capacity() + bytes.capacity() +
                                 paints.colours.capacity() * sizeof(premultiplied_colour) +
                                 blend.prepared.capacity() * sizeof(prepared_run) +
                                 band_col0.capacity() * 8 + band_at.capacity() * sizeof(std::size_t);
        if (held > kept) *this = shadow_scratch{};
    }
};

// Hands rows' coverage on as runs, for the rows [y0, y1) and [mirror0, mirror1): bytes[0, lo) and
// bytes[hi, n) as they are, less the zeros at their outer ends, and the columns [lo, hi) between
// them all at coverage `middle`.
void emit(coverage_sink& sink, std::int32_t y0, std::int32_t y1, std::int32_t mirror0, std::int32_t mirror1,
          std::int32_t x0, const std::uint8_t* bytes,
          std::int32_t lo, std::int32_t hi, std::uint8_t middle, std::int32_t n) noexcept {
    std::int32_t first = 0, last = n;
    while (first < lo && bytes[first] == 0) ++first;
    while (last > hi && bytes[last - 1] == 0) --last;
    coverage_run runs[3];
    std::int32_t count = 0;
    if (hi <= lo || middle == 0) {
        // No middle: the stretches either side end at zeros of their own.
        std::int32_t left_end = lo, right_start = hi;
        while (left_end > first && bytes[left_end - 1] == 0) --left_end;
        while (right_start < last && bytes[right_start] == 0) ++right_start;
        if (left_end > first) runs[count++] = {x0 + first, left_end - first, bytes + first, 0};
        if (last > right_start) runs[count++] = {x0 + right_start, last - right_start, bytes + right_start, 0};
    } else {
        if (lo > first) runs[count++] = {x0 + first, lo - first, bytes + first, 0};
        runs[count++] = {x0 + lo, hi - lo, nullptr, middle};
        if (last > hi) runs[count++] = {x0 + hi, last - hi, bytes + hi, 0};
    }
    if (count == 0) return;
    for (const auto& [from, to] : {std::pair{y0, y1}, std::pair{mirror0, mirror1}}) {
        if (to - from == 1) {
            sink.row(from, runs, count);
        } else if (to > from) {
            sink.rows(from, to, runs, count);
        }
    }
}

// What a thread keeps between calls, released when it has grown large.
shadow_scratch& thread_scratch() {
    thread_local shadow_scratch scratch;
    return scratch;
}

// `gradient` (or null): the paint in place of the target's colour, composited in `mode`.
changed_box paint_blurred(const rounded_box& box, double sigma, const pixel_target& t, std::uint8_t alpha,
                  bool premultiplied, shadow_scratch& s, const paint* gradient = nullptr,
                  blend_mode mode = blend_mode::over) {
    const changed_box none{0, 0, 0, 0};
    if (alpha == 0 && !premultiplied && gradient == nullptr) return none;
    sigma = std::max(sigma, least_sigma);
    const double reach = reach_sigmas * sigma, tail = tail_sigmas * sigma;
    const std::int32_t x0 = edge_within(box.left - reach, false, t.clip_x0, t.clip_x1);
    const std::int32_t x1 = edge_within(box.right + reach, true, t.clip_x0, t.clip_x1);
    const std::int32_t y0 = edge_within(box.top - reach, false, t.clip_y0, t.clip_y1);
    const std::int32_t y1 = edge_within(box.bottom + reach, true, t.clip_y0, t.clip_y1);
    if (x0 >= x1 || y0 >= y1) return none;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    const double inv_sigma = 1.0 / sigma;
    const normal_tables& nt = tables();
    // A box whose window and radii mirror across its middle column (or row) has its left (or top)
    // part computed, [0, cw) columns and [0, ch) rows of the window, and mirrored.
    const bool mirror_x = box.left + box.right == static_cast<double>(x0) + static_cast<double>(x1) &&
                          box.rx[top_left] == box.rx[top_right] && box.ry[top_left] == box.ry[top_right] &&
                          box.rx[bottom_left] == box.rx[bottom_right] && box.ry[bottom_left] == box.ry[bottom_right];
    const bool mirror_y = box.top + box.bottom == static_cast<double>(y0) + static_cast<double>(y1) &&
                          box.rx[top_left] == box.rx[bottom_left] && box.ry[top_left] == box.ry[bottom_left] &&
                          box.rx[top_right] == box.rx[bottom_right] && box.ry[top_right] == box.ry[bottom_right];
    const std::int32_t cw = mirror_x ? w - w / 2 : w, ch = mirror_y ? h - h / 2 : h;

    // Each column's share of the Gaussian left of the box (q0), right of it (q1) and within it (f).
    auto axis = [&](std::int32_t from, std::int32_t n, double lo, double hi, std::vector<double>& q0,
                    std::vector<double>& q1, std::vector<double>& f) {
        q0.resize(static_cast<std::size_t>(n));
        q1.resize(static_cast<std::size_t>(n));
        f.resize(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            const double c = from + i + 0.5;
            const double a = normal_cdf(nt, (lo - c) * inv_sigma), b = normal_cdf(nt, (c - hi) * inv_sigma);
            const double inside = 1.0 - a - b;
            q0[static_cast<std::size_t>(i)] = a;
            q1[static_cast<std::size_t>(i)] = b;
            f[static_cast<std::size_t>(i)] = inside >= nearly_one ? 1.0 : std::max(inside, 0.0);
        }
    };
    axis(x0, cw, box.left, box.right, s.column_q0, s.column_q1, s.column_f);
    axis(y0, ch, box.top, box.bottom, s.row_q0, s.row_q1, s.row_f);

    // The corners' quadrature nodes, and for each node the columns where its distribution
    // function is neither 0 nor 1.
    corner_notch corners[4];
    int corner_count = 0;
    s.node_t.clear();
    s.node_e.clear();
    s.node_w.clear();
    std::size_t most_nodes = 0;
    const double density = inv_sigma * 0.39894228040143267794;  // 1 / (sigma sqrt(2 pi))
    // Each corner's notch and the part of its curve seen, [theta0, theta1] (none: active false).
    corner_notch found[4];
    double theta_lo[4] = {}, theta_hi[4] = {};
    bool active[4] = {};
    for (int k = 0; k < 4; ++k) {
        const double a = box.rx[k], b = box.ry[k];
        if (!(a > 0.0) || !(b > 0.0)) continue;
        const bool left = k == top_left || k == bottom_left, top = k == top_left || k == top_right;
        corner_notch& c = found[k];
        c = {left ? box.left : box.right, left ? 1.0 : -1.0, top ? box.top : box.bottom, top ? 1.0 : -1.0,
             a, b, 0, 0, 0, -1, 0, -1, false, false};
        // The notch's integral at a pixel is at most its area times the Gaussian's density at the
        // notch's nearest point: past `near` on either axis it is below a fiftieth of a level.
        // (`most`: that bound at distance 0, in fiftieths of a level.)
        const double most = a * b * (1.0 - 0.25 * std::numbers::pi) * density * density * 255.0 * 50.0;
        if (!(most > 1.0)) continue;
        const double near = std::min(tail, sigma * std::sqrt(2.0 * std::log(most)));
        const double rows_lo = top ? c.y_edge - near : c.y_edge - b - near;
        const double rows_hi = top ? c.y_edge + b + near : c.y_edge + near;
        const double cols_lo = left ? c.x_edge - near : c.x_edge - a - near;
        const double cols_hi = left ? c.x_edge + a + near : c.x_edge + near;
        c.row0 = centre_index(rows_lo, true, y0, y1);
        c.row1 = centre_index(rows_hi, false, y0 - 1, y0 + ch - 1);
        c.col0 = centre_index(cols_lo, true, x0, x1);
        c.col1 = centre_index(cols_hi, false, x0 - 1, x0 + cw - 1);
        if (c.row1 < c.row0 || c.col1 < c.col0) continue;
        // Only the part of the curve within the Gaussian's reach of the rows painted: depths t in
        // [v - tail, v + tail] over those rows' v, theta = asin(1 - t / b).
        const double va = c.sy * (c.row0 + 0.5 - c.y_edge), vb = c.sy * (c.row1 + 0.5 - c.y_edge);
        const double t_lo = std::min(va, vb) - tail, t_hi = std::max(va, vb) + tail;
        theta_lo[k] = std::asin(std::clamp(1.0 - t_hi / b, 0.0, 1.0));
        theta_hi[k] = std::asin(std::clamp(1.0 - t_lo / b, 0.0, 1.0));
        active[k] = theta_hi[k] > theta_lo[k];
    }
    // The nodes over [theta0, theta1] of a corner.
    auto add_nodes = [&](corner_notch& c, double theta0, double theta1) {
        const double a = c.a, b = c.b;
        c.first = s.node_t.size();
        const double wanted = std::ceil((theta1 - theta0) * std::max(a, b) / (panel_sigmas * sigma));
        const int panels = wanted < 1.0 ? 1 : wanted > most_panels ? most_panels : static_cast<int>(wanted);
        const double step = (theta1 - theta0) / panels;
        for (int p = 0; p < panels; ++p) {
            const double mid = theta0 + (p + 0.5) * step, half = 0.5 * step;
            for (int i = 0; i < 8; ++i) {
                const double theta = mid + half * legendre_x[i];
                const double sn = std::sin(theta), cs = std::cos(theta);
                s.node_t.push_back(b * (1.0 - sn));
                s.node_e.push_back(a * (1.0 - cs));
                s.node_w.push_back(half * legendre_w[i] * b * cs * density);
            }
        }
        c.count = s.node_t.size() - c.first;
        c.dense = c.count * static_cast<std::size_t>(c.col1 - c.col0 + 1) <= most_dense;
        most_nodes = std::max(most_nodes, c.count);
    };
    // A top corner and the bottom one below it with the same radii and columns have the same
    // nodes and bands in their own frames (over both parts of the curve seen), made once.
    for (const int k : {top_left, top_right}) {
        const int under = k + 2;
        corner_notch &c = found[k], &d = found[under];
        if (active[k] && active[under] && c.a == d.a && c.b == d.b && c.col0 == d.col0 && c.col1 == d.col1) {
            add_nodes(c, std::min(theta_lo[k], theta_lo[under]), std::max(theta_hi[k], theta_hi[under]));
            d.first = c.first;
            d.count = c.count;
            d.dense = c.dense;
            d.shares = true;
            continue;
        }
        if (active[k]) add_nodes(c, theta_lo[k], theta_hi[k]);
        if (active[under]) add_nodes(d, theta_lo[under], theta_hi[under]);
    }
    for (int k = 0; k < 4; ++k) {
        if (active[k]) corners[corner_count++] = found[k];
    }
    const std::size_t nodes = s.node_t.size();
    s.band_col0.resize(nodes);
    s.band_col1.resize(nodes);
    s.band_at.resize(nodes);
    std::size_t band_size = 0;
    for (int k = 0; k < corner_count; ++k) {
        const corner_notch& c = corners[k];
        if (c.shares) continue;
        for (std::size_t j = c.first; j < c.first + c.count; ++j) {
            const double centre = c.x_edge + c.sx * s.node_e[j];
            s.band_col0[j] = centre_index(centre - tail, true, c.col0, c.col1 + 1);
            s.band_col1[j] = centre_index(centre + tail, false, c.col0 - 1, c.col1);
            s.band_at[j] = band_size;
            if (c.dense) {
                band_size += static_cast<std::size_t>(c.col1 - c.col0 + 1);
            } else if (s.band_col1[j] >= s.band_col0[j]) {
                band_size += static_cast<std::size_t>(s.band_col1[j] - s.band_col0[j] + 1);
            }
        }
    }
    s.band.resize(band_size);
    for (int k = 0; k < corner_count; ++k) {
        const corner_notch& c = corners[k];
        if (c.shares) continue;
        for (std::size_t j = c.first; j < c.first + c.count; ++j) {
            double* out = s.band.data() + s.band_at[j];
            if (c.dense) {
                // 1 short of the band, 0 past it, less q0 (the share beyond the corner's edge).
                const double* const q0 = (c.sx > 0.0 ? s.column_q0.data() : s.column_q1.data()) + (c.col0 - x0);
                const std::int32_t n = c.col1 - c.col0 + 1;
                const std::int32_t before = s.band_col0[j] - c.col0;
                const std::int32_t after = std::max(s.band_col1[j] + 1 - c.col0, before);
                const double e = s.node_e[j];
                for (std::int32_t i = 0; i < before; ++i) out[i] = c.sx > 0.0 ? 1.0 : 0.0;
                for (std::int32_t i = before; i < after; ++i) {
                    const double u = c.sx * (c.col0 + i + 0.5 - c.x_edge);
                    out[i] = normal_cdf(nt, (e - u) * inv_sigma);
                }
                for (std::int32_t i = after; i < n; ++i) out[i] = c.sx > 0.0 ? 0.0 : 1.0;
                for (std::int32_t i = 0; i < n; ++i) out[i] -= q0[i];
                continue;
            }
            for (std::int32_t col = s.band_col0[j]; col <= s.band_col1[j]; ++col) {
                const double u = c.sx * (col + 0.5 - c.x_edge);
                *out++ = normal_cdf(nt, (s.node_e[j] - u) * inv_sigma);
            }
        }
    }
    s.weights.resize(most_nodes);
    // A dense notch's rows follow one another: each node's Gaussian at the next row is its value
    // at this one times a ratio, itself a constant factor from row to row (exp(-h^2) for a row
    // step h = 1 / sigma), the node's value made from the tables only on the first row it reaches.
    // (With sigma below 1/2 the ratios would span too wide a range: every row reads the tables.)
    const bool stepped = sigma >= 0.5;
    std::size_t stepped_nodes = 0;
    for (int k = 0; k < corner_count; ++k) {
        if (stepped && corners[k].dense) stepped_nodes = std::max(stepped_nodes, corners[k].count);
    }
    s.node_g.resize(stepped_nodes * 4);
    s.node_r.resize(stepped_nodes * 4);
    const double row_ratio = stepped ? std::exp(-inv_sigma * inv_sigma) : 0.0;
    // Per corner: the nodes [j0, j1) whose values are held, for the row `row` (none yet: -1 rows).
    std::size_t held_j0[4] = {}, held_j1[4] = {};
    std::int32_t held_row[4] = {-1, -1, -1, -1};
    s.coverage.resize(static_cast<std::size_t>(w));
    s.notch.resize(static_cast<std::size_t>(w) + 1);
    s.steps.resize(static_cast<std::size_t>(w) + 1);
    s.bytes.resize(static_cast<std::size_t>(w));

    std::optional<blend_sink> colour;
    thread_paint_sink painted;
    paint_sink* painting = nullptr;
    coverage_sink* sink_ = nullptr;
    std::uint32_t met = 255;  // the alpha the coverage bytes are met at
    if (gradient != nullptr) {
        sink_ = painting = &painted.emplace(t, *gradient, nullptr, mode, paths::chosen(), x0, w, s.paints);
    } else {
        // Source-over's blended alphas, alpha times the coverage div 255, made here with the bytes
        // (so that the columns alike at that alpha join the middle): the sink is handed alpha 255.
        if (!premultiplied) {
            met = alpha;
            alpha = 255;
        }
        sink_ = &colour.emplace(t, alpha, paths::chosen(), w, s.blend, premultiplied);
        const auto window_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                                  static_cast<std::size_t>(t.bytes_per_pixel);
        if (window_bytes > rows::last_level_cache_bytes()) colour->stream_full_runs();
    }
    coverage_sink& sink = *sink_;

    // Nothing is allocated from here on.
    const double* const fx = s.column_f.data();
    std::uint8_t* const bytes = s.bytes.data();
    double* const cover = s.coverage.data();
    double* const notch = s.notch.data();
    double* const steps = s.steps.data();
    // The columns whose factor is 1: there a row's coverage is its own factor, where no notch
    // reaches.
    std::int32_t plateau0 = 0, plateau1 = 0;
    while (plateau0 < cw && fx[plateau0] != 1.0) ++plateau0;
    plateau1 = plateau0;
    while (plateau1 < cw && fx[plateau1] == 1.0) ++plateau1;
    // Mirrored, the plateau runs on to its mirror, if it reaches the middle.
    if (mirror_x) plateau1 = plateau1 == cw ? w - plateau0 : plateau0;
    const std::int32_t sum_y = y0 + y1, computed_y1 = y0 + ch;
    auto notched = [&](std::int32_t y) {
        for (int k = 0; k < corner_count; ++k) {
            if (y >= corners[k].row0 && y <= corners[k].row1) return true;
        }
        return false;
    };
    std::int32_t y = y0;
    while (y < computed_y1) {
        const double fy = s.row_f[static_cast<std::size_t>(y - y0)];
        std::int32_t end = y + 1;
        std::int32_t lo = plateau0, hi = plateau1;
        if (!notched(y)) {
            // Rows that no notch reaches, alike as long as their factor is.
            while (end < computed_y1 && !notched(end) && s.row_f[static_cast<std::size_t>(end - y0)] == fy) ++end;
        } else {
            for (int k = 0; k < corner_count; ++k) {
                const corner_notch& c = corners[k];
                if (y < c.row0 || y > c.row1) continue;
                if (c.sx > 0.0) {
                    lo = std::max(lo, c.col1 + 1 - x0);
                } else {
                    hi = std::min(hi, c.col0 - x0);
                }
            }
        }
        // Mirrored, the columns either side of the middle run are each other's mirrors.
        if (mirror_x) {
            lo = std::max(lo, w - hi);
            hi = w - lo;
        }
        // Columns [0, a_end) and [b_start, w) computed, [m_start, w) mirrored from [0, w - m_start).
        const bool middle = hi - lo >= 16;
        const std::int32_t a_end = middle ? lo : cw;
        const std::int32_t b_start = mirror_x || !middle ? w : hi;
        const std::int32_t m_start = !mirror_x ? w : middle ? hi : cw;
        for (std::int32_t i = 0; i < a_end; ++i) cover[i] = fx[i] * fy;
        for (std::int32_t i = b_start; i < w; ++i) cover[i] = fx[i] * fy;
        const double cy = y + 0.5;
        for (int k = 0; k < corner_count; ++k) {
            const corner_notch& c = corners[k];
            if (y < c.row0 || y > c.row1) continue;
            const double v = c.sy * (cy - c.y_edge);
            // Depth decreases along the nodes: those within the Gaussian's reach of this row.
            const double* const t0 = s.node_t.data() + c.first;
            const double* const t1 = t0 + c.count;
            const std::size_t j0 = static_cast<std::size_t>(
                std::partition_point(t0, t1, [&](double d) { return d > v + tail; }) - t0);
            const std::size_t j1 = static_cast<std::size_t>(
                std::partition_point(t0, t1, [&](double d) { return d >= v - tail; }) - t0);
            if (j0 >= j1) continue;
            const std::int32_t n = c.col1 - c.col0 + 1;
            double* const out = cover + (c.col0 - x0);
            if (c.dense) {
                // Four nodes at a time: out[col] -= sum of weight times band.
                double* const wt = s.weights.data();
                if (stepped) {
                    double* const g = s.node_g.data() + static_cast<std::size_t>(k) * stepped_nodes;
                    double* const r = s.node_r.data() + static_cast<std::size_t>(k) * stepped_nodes;
                    const bool next = held_row[k] >= 0 && y == held_row[k] + 1;
                    const double h = c.sy * inv_sigma;
                    for (std::size_t j = j0; j < j1; ++j) {
                        if (next && j >= held_j0[k] && j < held_j1[k]) {
                            g[j] *= r[j];
                            r[j] *= row_ratio;
                        } else {
                            const double d = (t0[j] - v) * inv_sigma;
                            g[j] = gaussian(nt, d);
                            r[j] = std::exp(d * h - 0.5 * h * h);
                        }
                        wt[j - j0] = s.node_w[c.first + j] * g[j];
                    }
                    held_j0[k] = j0;
                    held_j1[k] = j1;
                    held_row[k] = y;
                } else {
                    for (std::size_t j = j0; j < j1; ++j) {
                        wt[j - j0] = s.node_w[c.first + j] * gaussian(nt, (t0[j] - v) * inv_sigma);
                    }
                }
                const double* const band0 = s.band.data() + s.band_at[c.first];
                const auto stride = static_cast<std::size_t>(n);
                std::size_t j = j0;
                for (; j + 4 <= j1; j += 4) {
                    const double w0 = wt[j - j0], w1 = wt[j - j0 + 1], w2 = wt[j - j0 + 2], w3 = wt[j - j0 + 3];
                    const double* const r0 = band0 + j * stride;
                    const double* const r1 = r0 + stride;
                    const double* const r2 = r1 + stride;
                    const double* const r3 = r2 + stride;
                    for (std::int32_t i = 0; i < n; ++i) {
                        out[i] -= (w0 * r0[i] + w1 * r1[i]) + (w2 * r2[i] + w3 * r3[i]);
                    }
                }
                for (; j < j1; ++j) {
                    const double w0 = wt[j - j0];
                    const double* const r0 = band0 + j * stride;
                    for (std::int32_t i = 0; i < n; ++i) out[i] -= w0 * r0[i];
                }
                continue;
            }
            // notch[col] = sum over the nodes of weight (P(node's reach) - q0[col]): the nodes'
            // distribution functions where they are tabled, 1 short of their band (as steps
            // summed along the columns), 0 past it.
            for (std::int32_t i = 0; i <= n; ++i) notch[i] = steps[i] = 0.0;
            double all = 0.0;
            for (std::size_t j = j0; j < j1; ++j) {
                const std::size_t node = c.first + j;
                const double d = (t0[j] - v) * inv_sigma;
                const double weight = s.node_w[node] * gaussian(nt, d);
                all += weight;
                const std::int32_t b0 = s.band_col0[node] - c.col0, b1 = s.band_col1[node] - c.col0;
                if (c.sx > 0.0) {
                    steps[0] += weight;
                    steps[b0] -= weight;
                } else {
                    steps[b1 + 1] += weight;
                    steps[n] -= weight;
                }
                if (b1 < b0) continue;
                const double* const band = s.band.data() + s.band_at[node];
                for (std::int32_t i = b0; i <= b1; ++i) notch[i] += weight * band[i - b0];
            }
            const double* const q0 = (c.sx > 0.0 ? s.column_q0.data() : s.column_q1.data()) + (c.col0 - x0);
            double ones = 0.0;
            for (std::int32_t i = 0; i < n; ++i) {
                ones += steps[i];
                out[i] -= notch[i] + ones - all * q0[i];
            }
        }
        coverage_bytes(cover, bytes, a_end, met);
        coverage_bytes(cover + b_start, bytes + b_start, w - b_start, met);
        for (std::int32_t i = m_start; i < w; ++i) bytes[i] = bytes[w - 1 - i];
        // The columns either side of the middle whose bytes are the middle's join it.
        const auto middle_byte = static_cast<std::uint8_t>(blend::div255_round(met * coverage_byte(fy)));
        if (middle) {
            while (lo > 0 && bytes[lo - 1] == middle_byte) --lo;
            while (hi < w && bytes[hi] == middle_byte) ++hi;
        }
        // The rows' mirrors, less a middle row (its own mirror).
        const std::int32_t mirror0 = mirror_y ? std::max(sum_y - end, computed_y1) : 0;
        const std::int32_t mirror1 = mirror_y ? sum_y - y : 0;
        emit(sink, y, end, mirror0, mirror1, x0, bytes, middle ? lo : w, middle ? hi : w, middle_byte, w);
        y = end;
    }
    return colour ? colour->finish() : painting->finish();
}

}  // namespace

bool make_shadow_box(double x, double y, double w, double h, double spread, const double rx[4],
                     const double ry[4], rounded_box* out) noexcept {
    shape fitted{};
    if (!make_rect_shape(x, y, w, h, 0.0, rx, ry, &fitted)) return false;
    rounded_box b = fitted.pieces[0].outer;
    b.left -= spread;
    b.top -= spread;
    b.right += spread;
    b.bottom += spread;
    if (!(b.right > b.left) || !(b.bottom > b.top)) return false;
    for (int k = 0; k < 4; ++k) {
        b.rx[k] = grown_radius(b.rx[k], spread);
        b.ry[k] = grown_radius(b.ry[k], spread);
    }
    fit(&b);
    // A spread or a rect near the largest doubles may grow past them: nothing is drawn then.
    bool finite = std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
                  std::isfinite(b.bottom) && std::isfinite(b.right - b.left) && std::isfinite(b.bottom - b.top);
    for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(b.rx[k]) && std::isfinite(b.ry[k]);
    if (!finite) return false;
    *out = b;
    return true;
}

rounded_box shadow_extent(const rounded_box& box, double sigma) noexcept {
    const double reach = reach_sigmas * sigma;
    return {box.left - reach, box.top - reach, box.right + reach, box.bottom + reach, {0, 0, 0, 0}, {0, 0, 0, 0}};
}

namespace {

// Either entry: `gradient` null paints the target's colour at `alpha`, else the gradient.
draw_result blurred(const rounded_box& box, double sigma, const pixel_target& target, std::uint8_t alpha,
                    const paint* gradient, blend_mode mode) noexcept {
    bool finite = std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
                  std::isfinite(box.bottom) && std::isfinite(sigma);
    for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(box.rx[k]) && std::isfinite(box.ry[k]);
    if (!finite || !(sigma >= 0.0)) return {{0, 0, 0, 0}, false};
    if (!(sigma > 0.0)) {
        shape s{};
        s.count = 1;
        s.pieces[0].outer = box;
        s.pieces[0].has_hole = false;
        s.pieces[0].hole_inside = true;
        return gradient != nullptr ? draw_painted_shape(s, target, *gradient, nullptr, mode)
                                   : draw_shape(s, target, alpha, mode);
    }
    // Copy is source-over at the coverage alone onto the pixels seen without per-pixel alpha, as
    // draw_shape paints one colour (a gradient's compositor copies by itself).
    pixel_target t = target;
    if (gradient == nullptr && mode == blend_mode::copy) {
        if (t.alpha_byte >= 0) {
            t.colour[t.alpha_byte] = alpha;
            t.alpha_byte = -1;
        }
        alpha = 255;
    }
    if (gradient != nullptr) alpha = 255;
    shadow_scratch& scratch = thread_scratch();
    try {
        const changed_box changed =
            paint_blurred(box, sigma, t, alpha, mode == blend_mode::premultiplied, scratch, gradient, mode);
        scratch.trim();
        return {changed, false};
    } catch (const std::bad_alloc&) {
        scratch = shadow_scratch{};
        return {{0, 0, 0, 0}, true};
    }
}

}  // namespace

draw_result draw_shadow(const rounded_box& box, double sigma, const pixel_target& target,
                        std::uint8_t alpha, blend_mode mode) noexcept {
    return blurred(box, sigma, target, alpha, nullptr, mode);
}

draw_result draw_painted_shadow(const rounded_box& box, double sigma, const pixel_target& target,
                                const paint& fill, blend_mode mode) noexcept {
    if (fill.kind != paint_kind::solid) return blurred(box, sigma, target, 255, &fill, mode);
    pixel_target t = target;
    for (int b = 0; b < 4; ++b) t.colour[b] = fill.bytes[b];
    return blurred(box, sigma, t, fill.alpha, nullptr, mode);
}

}  // namespace vestra::kernels::draw
