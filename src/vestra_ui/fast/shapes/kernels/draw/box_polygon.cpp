// Flattening rounded boxes (see box_polygon.hpp).
#include "box_polygon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vestra::kernels::draw {

namespace {

// One corner's quarter-ellipse: centre, radii, the angle it starts at, and its two ends, where
// it meets the box's edges, exactly. Angles grow the way the boundary runs (x = cx + rx cos t,
// y = cy + ry sin t, y down): pi at the left edge, 3 pi / 2 at the top, 2 pi at the right,
// 5 pi / 2 at the bottom.
struct arc {
    double cx, cy, rx, ry, start;
    point first, last;
    double sweep = 0.5 * std::numbers::pi;  // within one quadrant, either way round
};

arc corner_arc(const rounded_box& b, int k) noexcept {
    constexpr double pi = std::numbers::pi;
    const double rx = b.rx[k], ry = b.ry[k];
    switch (k) {
        case top_left:
            return {b.left + rx, b.top + ry, rx, ry, pi, {b.left, b.top + ry}, {b.left + rx, b.top}};
        case top_right:
            return {b.right - rx, b.top + ry, rx, ry, 1.5 * pi, {b.right - rx, b.top}, {b.right, b.top + ry}};
        case bottom_right:
            return {b.right - rx, b.bottom - ry, rx, ry, 2.0 * pi, {b.right, b.bottom - ry},
                    {b.right - rx, b.bottom}};
        default:
            return {b.left + rx, b.bottom - ry, rx, ry, 2.5 * pi, {b.left + rx, b.bottom},
                    {b.left, b.bottom - ry}};
    }
}

// The corner order along the boundary.
constexpr int boundary_order[4] = {top_left, top_right, bottom_right, bottom_left};

// Flattens one quarter arc into `steps` equal chords, their inner points at `scale` times the
// radii, near the window only; appends every point but the first.
struct arc_flattener {
    const arc& a;
    const window& near;
    double step, scale;
    std::vector<point>& out;

    point at(double t, double s) const noexcept {
        return {a.cx + a.rx * s * std::cos(t), a.cy + a.ry * s * std::sin(t)};
    }

    // Chords i0 .. i1 (of the arc's `steps`); the end point is the arc's own where i1 == steps.
    void run(long i0, long i1, long steps, point from) {
        const point to = i1 == steps ? a.last : at(a.start + step * static_cast<double>(i1), scale);
        // Within a quarter the arc is monotone on both axes: its box is its ends' box.
        const bool away = std::max(from.x, to.x) < near.x0 || std::min(from.x, to.x) > near.x1 ||
                          std::max(from.y, to.y) < near.y0 || std::min(from.y, to.y) > near.y1;
        if (i1 - i0 == 1 || away) {
            out.push_back(to);
            return;
        }
        const long mid = i0 + (i1 - i0) / 2;
        const point m = at(a.start + step * static_cast<double>(mid), scale);
        run(i0, mid, steps, from);
        run(mid, i1, steps, m);
    }
};

void append_arc(const arc& a, const window& near, std::vector<point>& out) {
    out.push_back(a.first);
    if (a.rx == 0.0) return;
    // An ellipse is a circle of its larger radius squeezed along one axis, which only brings
    // chords closer to the curve: the circle's chord count bounds the ellipse's deviation.
    const double r = std::max(a.rx, a.ry);
    // A chord of angle s strays r (1 - cos(s / 2)) inside the circle; the scaled inner points
    // split that into max_deviation on each side.
    const double chord_cos = 1.0 - 2.0 * max_deviation / r;
    const double s_max = chord_cos > -1.0 ? 2.0 * std::acos(chord_cos) : std::numbers::pi;
    const double quarter = std::fabs(a.sweep);
    double count = std::ceil(quarter / s_max);
    // Bounded so that the count is an exact integer; finer than any pixel needs by far.
    count = std::clamp(count, 1.0, 1e15);
    const long steps = static_cast<long>(count);
    const double step = a.sweep / count;
    // Points at radius rho: the chord's middle lies at rho cos(step / 2), and the two strays
    // rho - r and r - rho cos(step / 2) are equal.
    const double scale = 2.0 / (1.0 + std::cos(0.5 * quarter / count));
    const bool all_near = std::min(a.first.x, a.last.x) >= near.x0 &&
                          std::max(a.first.x, a.last.x) <= near.x1 &&
                          std::min(a.first.y, a.last.y) >= near.y0 &&
                          std::max(a.first.y, a.last.y) <= near.y1;
    if (!all_near) {
        arc_flattener f{a, near, step, scale, out};
        f.run(0, steps, steps, a.first);
        return;
    }
    // The whole arc shows: its points by rotating the first one step at a time, one product of
    // unit numbers a point (rounding drifts by far less than the deviation allowed).
    const double turn_c = std::cos(step), turn_s = std::sin(step);
    double c = std::cos(a.start + step), s = std::sin(a.start + step);
    const double ax = a.rx * scale, ay = a.ry * scale;
    for (long i = 1; i < steps; ++i) {
        out.push_back({a.cx + ax * c, a.cy + ay * s});
        const double nc = c * turn_c - s * turn_s;
        s = s * turn_c + c * turn_s;
        c = nc;
    }
    out.push_back(a.last);
}

// Keeps the part of `poly` on the inner side of the line through a and b (the side a polygon
// running as box_polygon's do has its inside on).
void clip_half_plane(std::vector<point>& poly, point a, point b, std::vector<point>& scratch) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    // An edge of no length (a square corner's two ends) has no direction to cut by.
    if (std::fabs(ex) + std::fabs(ey) < 1e-9) return;
    auto side = [&](point p) { return ex * (p.y - a.y) - ey * (p.x - a.x); };
    scratch.clear();
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const point p = poly[i], q = poly[(i + 1) % n];
        const double sp = side(p), sq = side(q);
        if (sp >= 0.0) scratch.push_back(p);
        if ((sp >= 0.0) != (sq >= 0.0)) {
            const double t = sp / (sp - sq);
            scratch.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    poly.swap(scratch);
}

// Whether two diagonal corners' zones overlap, beyond rounding: then the boundary is not the four
// arcs joined by the edges, and the box is cut by each arc's chords instead.
bool zones_overlap(const rounded_box& b) noexcept {
    constexpr double slack = 1e-9;
    auto overlap = [&](int left_k, int right_k, bool left_on_top) {
        const int top_k = left_on_top ? left_k : right_k, bottom_k = left_on_top ? right_k : left_k;
        return b.left + b.rx[left_k] - (b.right - b.rx[right_k]) > slack &&
               b.top + b.ry[top_k] - (b.bottom - b.ry[bottom_k]) > slack;
    };
    return overlap(top_left, bottom_right, true) || overlap(bottom_left, top_right, false);
}

}  // namespace

void elliptic_arc(double cx, double cy, double rx, double ry, double t0, double t1,
                  const window& near, std::vector<point>& out) {
    auto at = [&](double t) { return point{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    if (!(rx > 0.0) || !(ry > 0.0) || t0 == t1) {
        out.push_back(at(t0));
        return;
    }
    // Pieces within one quadrant each, split where the angle crosses a multiple of pi / 2.
    constexpr double quarter = 0.5 * std::numbers::pi;
    const double dir = t1 > t0 ? 1.0 : -1.0;
    double t = t0;
    while (dir * (t1 - t) > 0.0) {
        const double k = dir > 0 ? std::floor(t / quarter) + 1.0 : std::ceil(t / quarter) - 1.0;
        double next = k * quarter;
        // Past t1, or (at angles too large for a quarter to tell apart) no step at all: the rest
        // of the arc is one piece.
        if (dir * (next - t1) > 0.0 || !(dir * (next - t) > 0.0)) next = t1;
        arc a{cx, cy, rx, ry, t, at(t), at(next), next - t};
        append_arc(a, near, out);
        out.pop_back();  // each piece's last point is the next one's first
        t = next;
    }
    out.push_back(at(t1));
}

void box_polygon(const rounded_box& box, const window& near, std::vector<point>& out) {
    if (!zones_overlap(box)) {
        for (const int k : boundary_order) append_arc(corner_arc(box, k), near, out);
        return;
    }
    std::vector<point> poly = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
                               {box.left, box.bottom}};
    std::vector<point> chords, scratch;
    for (const int k : boundary_order) {
        if (box.rx[k] == 0.0) continue;
        chords.clear();
        append_arc(corner_arc(box, k), near, chords);
        for (std::size_t i = 0; i + 1 < chords.size(); ++i) {
            clip_half_plane(poly, chords[i], chords[i + 1], scratch);
        }
    }
    out.insert(out.end(), poly.begin(), poly.end());
}

void intersect_convex(std::vector<point>& polygon, const std::vector<point>& by) {
    std::vector<point> scratch;
    const std::size_t n = by.size();
    for (std::size_t i = 0; i < n && !polygon.empty(); ++i) {
        clip_half_plane(polygon, by[i], by[(i + 1) % n], scratch);
    }
}

}  // namespace vestra::kernels::draw
