#include "stroke_polygons.hpp"

#include <cmath>

namespace vestra::kernels::draw {

namespace {

point operator+(point a, point b) { return {a.x + b.x, a.y + b.y}; }
point operator-(point a, point b) { return {a.x - b.x, a.y - b.y}; }
point operator*(double s, point a) { return {s * a.x, s * a.y}; }
double dot(point a, point b) { return a.x * b.x + a.y * b.y; }
double cross(point a, point b) { return a.x * b.y - a.y * b.x; }

// The sharpest turn mitered: the miter reaches 1 / cos(turn / 2) half-widths, at most 4 widths.
constexpr double miter_limit = 4.0;

struct segment {
    point from, to, dir, normal;  // dir unit along it; normal = dir turned a quarter
    double length;
};

// How a piece ends at one joint: its edge there runs from `side_pos` (on the +normal side)
// to `side_neg`, and a bevel triangle may follow the piece.
struct joint_cut {
    point pos, neg;
};

void add_polygon(std::vector<point>& points, std::vector<std::size_t>& ends,
                 std::initializer_list<point> corners) {
    points.insert(points.end(), corners);
    ends.push_back(points.size());
}

segment segment_between(point a, point b) {
    const point d = b - a;
    const double length = std::hypot(d.x, d.y);
    const point dir = (1.0 / length) * d;
    return {a, b, dir, {-dir.y, dir.x}, length};
}

// A piece from its start cut to its end cut, one way round: +normal side forward, then back
// along the -normal side (every piece and bevel turns the same way, so that their coverage adds).
void add_piece(std::vector<point>& points, std::vector<std::size_t>& ends, const joint_cut& start,
               const joint_cut& end) {
    add_polygon(points, ends, {start.pos, end.pos, end.neg, start.neg});
}

}  // namespace

void stroke_polyline(const point* polyline, std::size_t n, bool closed, double width,
                     std::vector<point>& points, std::vector<std::size_t>& ends) {
    if (!(width > 0.0)) return;
    const double h = 0.5 * width;
    // One segment (draw.line), the most common call: its band, with no joints to work out.
    if (n == 2 && (polyline[0].x != polyline[1].x || polyline[0].y != polyline[1].y)) {
        const segment s = segment_between(polyline[0], polyline[1]);
        add_piece(points, ends, {s.from + h * s.normal, s.from - h * s.normal},
                  {s.to + h * s.normal, s.to - h * s.normal});
        return;
    }
    std::vector<point> p;
    p.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (p.empty() || polyline[i].x != p.back().x || polyline[i].y != p.back().y) p.push_back(polyline[i]);
    }
    if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    if (p.size() < 2) return;
    if (p.size() == 2) closed = false;  // a closed pair is its one segment, there and back

    std::vector<segment> segs;
    const std::size_t count = closed ? p.size() : p.size() - 1;
    segs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) segs.push_back(segment_between(p[i], p[(i + 1) % p.size()]));

    // The cut at the start and at the end of each segment's piece.
    std::vector<joint_cut> start(count), end(count);
    for (std::size_t i = 0; i < count; ++i) {
        const segment& s = segs[i];
        start[i] = {s.from + h * s.normal, s.from - h * s.normal};
        end[i] = {s.to + h * s.normal, s.to - h * s.normal};
    }
    const std::size_t joints = closed ? count : count - 1;
    for (std::size_t j = 0; j < joints; ++j) {
        const std::size_t a = j, b = (j + 1) % count;  // the joint ends segment a, starts b
        const segment &sa = segs[a], &sb = segs[b];
        const point joint = sa.to;
        const point m_raw = sa.normal + sb.normal;
        const double m_len = std::hypot(m_raw.x, m_raw.y);
        const double turn = cross(sa.dir, sb.dir);
        if (m_len < 1e-9) {  // a reversal: squared ends, nothing joins them
            continue;
        }
        const point m = (1.0 / m_len) * m_raw;
        const double c = dot(m, sa.normal);  // cos(turn / 2), the same for both normals
        const double reach = h / c;          // from the joint to the inner corner and the tip
        // How far along each segment the inner corner lies from the joint.
        const double along = reach * std::sqrt(std::max(0.0, 1.0 - c * c));
        const bool clean = along <= 0.5 * sa.length && along <= 0.5 * sb.length;
        const double inner_side = turn > 0.0 ? 1.0 : -1.0;  // the normal's sign toward the turn
        const point inner = joint + (inner_side * reach) * m;
        const bool mitered = 1.0 / c <= miter_limit;
        const point outer_a = joint - (inner_side * h) * sa.normal;
        const point outer_b = joint - (inner_side * h) * sb.normal;
        if (clean) {
            const point outer = mitered ? joint - (inner_side * reach) * m : point{0, 0};
            joint_cut& ea = end[a];
            joint_cut& sb_cut = start[b];
            if (inner_side > 0) {
                ea.pos = sb_cut.pos = inner;
                ea.neg = mitered ? outer : outer_a;
                sb_cut.neg = mitered ? outer : outer_b;
            } else {
                ea.neg = sb_cut.neg = inner;
                ea.pos = mitered ? outer : outer_a;
                sb_cut.pos = mitered ? outer : outer_b;
            }
            if (!mitered) {
                // The bevel: the two outer corners and the inner corner they share.
                if (inner_side > 0) {
                    add_polygon(points, ends, {inner, outer_b, outer_a});
                } else {
                    add_polygon(points, ends, {inner, outer_a, outer_b});
                }
            }
        } else {
            // Too sharp for its segments: square ends and a bevel from the joint itself.
            if (inner_side > 0) {
                add_polygon(points, ends, {joint, outer_b, outer_a});
            } else {
                add_polygon(points, ends, {joint, outer_a, outer_b});
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) add_piece(points, ends, start[i], end[i]);
}

}  // namespace vestra::kernels::draw
