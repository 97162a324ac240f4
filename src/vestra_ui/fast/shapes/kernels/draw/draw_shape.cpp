#include "draw_shape.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "base/word_fill.hpp"
#include "blend_sink.hpp"
#include "box_polygon.hpp"
#include "coverage_cells.hpp"
#include "paint_sink.hpp"
#include "row_sinks.hpp"

namespace vestra::kernels::draw {

namespace {

bool finite_box(const rounded_box& b) noexcept {
    bool ok = std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
              std::isfinite(b.bottom);
    for (int k = 0; k < 4; ++k) ok = ok && std::isfinite(b.rx[k]) && std::isfinite(b.ry[k]);
    return ok;
}

// v rounded down (or up) to a pixel edge, within [lo, hi]; a NaN (never made from the finite
// boxes and points checked before) is lo.
std::int32_t edge_within(double v, bool up, std::int32_t lo, std::int32_t hi) noexcept {
    const double e = up ? std::ceil(v) : std::floor(v);
    if (!(e > static_cast<double>(lo))) return lo;
    if (!(e < static_cast<double>(hi))) return hi;
    return static_cast<std::int32_t>(e);
}

// The rows whose every pixel sees only vertical edges of a piece: below its top corners' arcs
// and above its bottom ones, or none. There every row has the same coverage.
struct row_band {
    double top, bottom;
};

row_band straight_rows(const rounded_box& b) noexcept {
    return {std::max(b.top + b.ry[top_left], b.top + b.ry[top_right]),
            std::min(b.bottom - b.ry[bottom_left], b.bottom - b.ry[bottom_right])};
}

// Whether the piece is its own mirror across the line x = sum / 2 (or y = sum / 2): its edges and
// its hole's sum to `sum` on that axis, and the radii facing across it are equal.
bool mirrors(const shape_piece& p, std::int32_t sum, bool columns) noexcept {
    auto box_mirrors = [&](const rounded_box& b) {
        const double total = columns ? b.left + b.right : b.top + b.bottom;
        const int a0 = top_left, a1 = columns ? top_right : bottom_left;
        const int c0 = columns ? bottom_left : top_right, c1 = bottom_right;
        return total == static_cast<double>(sum) && b.rx[a0] == b.rx[a1] && b.ry[a0] == b.ry[a1] &&
               b.rx[c0] == b.rx[c1] && b.ry[c0] == b.ry[c1];
    };
    return box_mirrors(p.outer) && (!p.has_hole || box_mirrors(p.hole));
}

// What a thread keeps between calls (see coverage_scratch); released when it has grown large.
struct draw_scratch {
    coverage_scratch coverage[6];  // three parts of rows; a border's inner shape has three more
    blend_scratch blend;
    paint_scratch paints;
    run_buffers mirrored, mirrored_inner;  // a border's outer and inner rows
    std::vector<point> points, hole;
    std::vector<std::size_t> ends;  // polygon k is points[ends[k - 1], ends[k])

    void trim() {
        constexpr std::size_t kept = std::size_t{8} << 20;
        std::size_t held = (points.capacity() + hole.capacity()) * sizeof(point) +
                           blend.alphas.capacity() + mirrored.bytes.capacity() + mirrored_inner.bytes.capacity() +
                           paints.fill.alphas.capacity() + paints.border.alphas.capacity() +
                           (blend.prepared.capacity() + mirrored.runs.capacity()) * sizeof(coverage_run);
        for (const coverage_scratch& c : coverage) {
            // The pieces let go of their own memory (coverage_cells.cpp); the band's sums stay.
            held += c.sums.capacity() * sizeof(cell_sums) + c.touched.capacity() * 8;
        }
        if (held > kept) *this = draw_scratch{};
    }
};

// `gradient` (or null): the paint in place of the target's colour, composited in `mode`.
// Which pixels a shape's painting computes: its window (the clip rectangle within the pixels
// its pieces can touch), the band of rows between its corners, all alike, of which one is
// computed for all, and, for a shape that is its own mirror across a column or a row line and
// lies whole in the clip rectangle, the left or top part that is computed and mirrored.
struct paint_plan {
    std::int32_t x0, y0, x1, y1;
    std::int32_t b0, b1;  // the band [b0, b1), or b0 == b1
    std::int32_t sum_x, sum_y;
    bool mirror_x, mirror_y;
    std::int32_t half_x;       // the columns computed end here
    std::int32_t computed_y1;  // and the rows here: below the band's one row, the middle or the bottom
};

bool plan_of(const shape& s, const pixel_target& t, paint_plan* out) noexcept {
    if (s.count == 0) return false;
    for (int p = 0; p < s.count; ++p) {
        if (!finite_box(s.pieces[p].outer) || (s.pieces[p].has_hole && !finite_box(s.pieces[p].hole))) {
            return false;
        }
    }
    double left = s.pieces[0].outer.left, top = s.pieces[0].outer.top;
    double right = s.pieces[0].outer.right, bottom = s.pieces[0].outer.bottom;
    for (int p = 1; p < s.count; ++p) {
        const rounded_box& b = s.pieces[p].outer;
        left = std::min(left, b.left);
        top = std::min(top, b.top);
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }
    paint_plan& w = *out;
    w.x0 = edge_within(left, false, t.clip_x0, t.clip_x1);
    w.x1 = edge_within(right, true, t.clip_x0, t.clip_x1);
    w.y0 = edge_within(top, false, t.clip_y0, t.clip_y1);
    w.y1 = edge_within(bottom, true, t.clip_y0, t.clip_y1);
    if (w.x0 >= w.x1 || w.y0 >= w.y1) return false;
    w.b0 = w.b1 = w.y1;
    if (s.count == 1) {
        row_band band = straight_rows(s.pieces[0].outer);
        if (s.pieces[0].has_hole) {
            const row_band inner = straight_rows(s.pieces[0].hole);
            band = {std::max(band.top, inner.top), std::min(band.bottom, inner.bottom)};
        }
        w.b0 = edge_within(band.top, true, w.y0, w.y1);
        w.b1 = std::max(w.b0, edge_within(band.bottom, false, w.y0, w.y1));
        if (w.b1 - w.b0 < 2) w.b0 = w.b1 = w.y1;
    }
    const shape_piece& only = s.pieces[0];
    const bool whole = s.count == 1 && w.x0 == std::floor(left) && w.x1 == std::ceil(right) &&
                       w.y0 == std::floor(top) && w.y1 == std::ceil(bottom);
    w.sum_x = w.x0 + w.x1;
    w.sum_y = w.y0 + w.y1;
    w.mirror_x = whole && mirrors(only, w.sum_x, true);
    w.mirror_y = whole && mirrors(only, w.sum_y, false) && (w.b0 == w.y1 || w.b0 + w.b1 == w.sum_y);
    w.half_x = w.mirror_x ? w.sum_x / 2 + w.sum_x % 2 : w.x1;
    if (w.mirror_y) {
        if (w.b0 == w.y1) w.b0 = w.b1 = w.sum_y / 2 + w.sum_y % 2;
        w.b1 = std::max(w.b1, w.b0);
    }
    w.computed_y1 = !w.mirror_y ? w.y1 : w.b1 > w.b0 ? w.b0 + 1 : w.b0;
    return true;
}

changed_box paint_pieces(const shape& s, const pixel_target& t, std::uint8_t alpha, bool premultiplied,
                         draw_scratch& scratch, const paint* gradient = nullptr,
                         blend_mode mode = blend_mode::over) {
    const changed_box none{0, 0, 0, 0};
    paint_plan plan{};
    if ((alpha == 0 && !premultiplied && gradient == nullptr) || !plan_of(s, t, &plan)) return none;
    const std::int32_t x0 = plan.x0, x1 = plan.x1, y0 = plan.y0, y1 = plan.y1;
    const std::int32_t b0 = plan.b0, b1 = plan.b1, sum_x = plan.sum_x, sum_y = plan.sum_y;
    const bool mirror_x = plan.mirror_x, mirror_y = plan.mirror_y;
    const std::int32_t half_x = plan.half_x, computed_y1 = plan.computed_y1;

    // Every polygon, outer boundaries and holes (run the other way round, a hole takes its area
    // away), made before any pixel is written; curves finely only where pixels are computed.
    const window near{x0 - 1.0, y0 - 1.0, half_x + 1.0, computed_y1 + 1.0};
    std::vector<point>& points = scratch.points;
    std::vector<std::size_t>& ends = scratch.ends;
    points.clear();
    ends.clear();
    for (int p = 0; p < s.count; ++p) {
        const shape_piece& piece = s.pieces[p];
        const std::size_t outer_at = points.size();
        box_polygon(piece.outer, near, points);
        ends.push_back(points.size());
        if (!piece.has_hole) continue;
        std::vector<point>& hole = scratch.hole;
        hole.clear();
        box_polygon(piece.hole, near, hole);
        if (!piece.hole_inside) {
            intersect_convex(hole, std::vector<point>(points.begin() + static_cast<std::ptrdiff_t>(outer_at), points.end()));
        }
        points.insert(points.end(), hole.rbegin(), hole.rend());
        ends.push_back(points.size());
    }
    // The rows above the band, the band's one row, the rows below it (none where the top part
    // mirrors to them): each part's cells are all made before the first part's rows are painted.
    const std::int32_t parts[3] = {y0, b0, b1};
    const std::int32_t part_end[3] = {b0, std::min(b0 + 1, b1), mirror_y ? b1 : y1};
    std::optional<coverage_cells> cells[3];
    for (int k = 0; k < 3; ++k) {
        if (parts[k] >= part_end[k]) continue;
        cells[k].emplace(x0, parts[k], half_x, part_end[k], scratch.coverage[k]);
        std::size_t from = 0;
        for (const std::size_t end : ends) {
            cells[k]->add_polygon(points.data() + from, end - from);
            from = end;
        }
        cells[k]->prepare();
    }
    std::optional<blend_sink> colour;
    thread_paint_sink painted;
    paint_sink* painting = nullptr;
    coverage_sink* sink = nullptr;
    if (gradient != nullptr) {
        sink = painting = &painted.emplace(t, *gradient, nullptr, mode, paths::chosen(), x0, x1 - x0, scratch.paints);
    } else {
        sink = &colour.emplace(t, alpha, paths::chosen(), x1 - x0, scratch.blend, premultiplied);
        // A shape larger than the last-level cache would only push its own pixels out of it.
        const auto window_bytes = static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0) *
                                  static_cast<std::size_t>(t.bytes_per_pixel);
        if (window_bytes > rows::last_level_cache_bytes()) colour->stream_full_runs();
    }
    repeated_rows band_rows(*sink, b0, b1);
    mirrored_rows mirrored(*sink, sum_y);
    coverage_sink* rows[3] = {mirror_y ? static_cast<coverage_sink*>(&mirrored) : sink, &band_rows, sink};
    std::optional<mirrored_columns> columns[3];
    for (int k = 0; k < 3; ++k) {
        if (!cells[k]) continue;
        if (mirror_x) {
            columns[k].emplace(*rows[k], sum_x, x1 - x0, scratch.mirrored);
            rows[k] = &*columns[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (cells[k]) cells[k]->emit(*rows[k]);
    }
    return colour ? colour->finish() : painting->finish();
}

// Polygons as they are: the window is their bounds within the clip rectangle, every row computed.
changed_box paint_polygons(const point* points, const std::size_t* ends, std::size_t count,
                           const pixel_target& t, std::uint8_t alpha, bool premultiplied,
                           draw_scratch& scratch, const paint* gradient = nullptr,
                           blend_mode mode = blend_mode::over) {
    const changed_box none{0, 0, 0, 0};
    if ((alpha == 0 && !premultiplied && gradient == nullptr) || count == 0 || ends[count - 1] == 0) {
        return none;
    }
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (std::size_t i = 0; i < ends[count - 1]; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return none;
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    const std::int32_t x0 = edge_within(left, false, t.clip_x0, t.clip_x1);
    const std::int32_t x1 = edge_within(right, true, t.clip_x0, t.clip_x1);
    const std::int32_t y0 = edge_within(top, false, t.clip_y0, t.clip_y1);
    const std::int32_t y1 = edge_within(bottom, true, t.clip_y0, t.clip_y1);
    if (x0 >= x1 || y0 >= y1) return none;
    coverage_cells cells(x0, y0, x1, y1, scratch.coverage[0]);
    std::size_t from = 0;
    for (std::size_t p = 0; p < count; ++p) {
        cells.add_polygon(points + from, ends[p] - from);
        from = ends[p];
    }
    cells.prepare();
    if (gradient != nullptr) {
        thread_paint_sink painted;
        paint_sink& sink = painted.emplace(t, *gradient, nullptr, mode, paths::chosen(), x0, x1 - x0, scratch.paints);
        cells.emit(sink);
        return sink.finish();
    }
    blend_sink sink(t, alpha, paths::chosen(), x1 - x0, scratch.blend, premultiplied);
    cells.emit(sink);
    return sink.finish();
}

// The last row a cells object handed on (its runs valid until it hands on another).
struct last_row final : coverage_sink {
    const coverage_run* runs = nullptr;
    std::int32_t count = 0;
    void row(std::int32_t, const coverage_run* r, std::int32_t n) noexcept override {
        runs = r;
        count = n;
    }
};

// A shape with a border: each piece (its hole left out) is the outer shape, the holes the inner
// one. Both are rasterised over the same window, row by row in step, and each row's two
// coverages are composited together; band rows and mirrors are computed once, as for one colour.
changed_box paint_layers(const shape& s, const pixel_target& t, const paint& fill, const paint& border,
                         blend_mode mode, draw_scratch& scratch) {
    const changed_box none{0, 0, 0, 0};
    paint_plan plan{};
    if (!plan_of(s, t, &plan)) return none;
    const window near{plan.x0 - 1.0, plan.y0 - 1.0, plan.half_x + 1.0, plan.computed_y1 + 1.0};
    std::vector<point>& outer = scratch.points;
    std::vector<point>& inner = scratch.hole;
    std::vector<std::size_t>& ends = scratch.ends;
    outer.clear();
    inner.clear();
    ends.clear();
    std::vector<std::size_t> inner_ends;
    std::vector<point> hole;
    for (int p = 0; p < s.count; ++p) {
        const shape_piece& piece = s.pieces[p];
        const std::size_t outer_at = outer.size();
        box_polygon(piece.outer, near, outer);
        ends.push_back(outer.size());
        if (!piece.has_hole) continue;
        hole.clear();
        box_polygon(piece.hole, near, hole);
        if (!piece.hole_inside) {
            intersect_convex(hole, std::vector<point>(outer.begin() + static_cast<std::ptrdiff_t>(outer_at), outer.end()));
        }
        inner.insert(inner.end(), hole.begin(), hole.end());
        inner_ends.push_back(inner.size());
    }
    const std::int32_t parts[3] = {plan.y0, plan.b0, plan.b1};
    const std::int32_t part_end[3] = {plan.b0, std::min(plan.b0 + 1, plan.b1), plan.mirror_y ? plan.b1 : plan.y1};
    std::optional<coverage_cells> outer_cells[3], inner_cells[3];
    auto rasterise = [&](std::optional<coverage_cells>& cells, int k, coverage_scratch& memory,
                         const std::vector<point>& points, const std::vector<std::size_t>& polygon_ends) {
        if (polygon_ends.empty()) return;
        cells.emplace(plan.x0, parts[k], plan.half_x, part_end[k], memory);
        std::size_t from = 0;
        for (const std::size_t end : polygon_ends) {
            cells->add_polygon(points.data() + from, end - from);
            from = end;
        }
        cells->prepare();
    };
    for (int k = 0; k < 3; ++k) {
        if (parts[k] >= part_end[k]) continue;
        rasterise(outer_cells[k], k, scratch.coverage[k], outer, ends);
        rasterise(inner_cells[k], k, scratch.coverage[3 + k], inner, inner_ends);
    }
    const std::int32_t width = plan.x1 - plan.x0;
    thread_paint_sink painted;
    paint_sink& sink = painted.emplace(t, fill, &border, mode, paths::chosen(), plan.x0, width, scratch.paints);
    last_row o, i;
    std::optional<mirrored_columns> outer_columns, inner_columns;
    coverage_sink* outer_rows = &o;
    coverage_sink* inner_rows = &i;
    if (plan.mirror_x) {
        outer_rows = &outer_columns.emplace(o, plan.sum_x, width, scratch.mirrored);
        inner_rows = &inner_columns.emplace(i, plan.sum_x, width, scratch.mirrored_inner);
    }
    for (int k = 0; k < 3; ++k) {
        if (!outer_cells[k]) continue;
        for (std::int32_t y = parts[k]; y < part_end[k]; ++y) {
            o.count = i.count = 0;
            outer_cells[k]->emit(*outer_rows, y, y + 1);
            if (inner_cells[k]) inner_cells[k]->emit(*inner_rows, y, y + 1);
            if (o.count == 0 && i.count == 0) continue;
            sink.layers(y, k == 1 ? plan.b1 : y + 1, o.runs, o.count, i.runs, i.count);
            const std::int32_t mirror = plan.sum_y - 1 - y;
            if (plan.mirror_y && k != 1 && mirror != y) sink.layers(mirror, mirror + 1, o.runs, o.count, i.runs, i.count);
        }
    }
    return sink.finish();
}

// Copy is source-over at the coverage alone onto the pixels seen without per-pixel alpha, with
// the colour's alpha as the paint's alpha byte: every byte then moves by the coverage.
struct mode_target {
    pixel_target target;
    std::uint8_t alpha;
    bool premultiplied;
};

mode_target for_mode(const pixel_target& target, std::uint8_t alpha, blend_mode mode) noexcept {
    mode_target m{target, alpha, mode == blend_mode::premultiplied};
    if (mode == blend_mode::copy) {
        if (target.alpha_byte >= 0) {
            m.target.colour[target.alpha_byte] = alpha;
            m.target.alpha_byte = -1;
        }
        m.alpha = 255;
    }
    return m;
}

// Runs `paint` on the thread's scratch; a failed allocation has written nothing, since every
// allocation is made before the first pixel is written.
template <typename Paint>
draw_result with_scratch(Paint&& painter) noexcept {
    thread_local draw_scratch scratch;
    try {
        const changed_box changed = painter(scratch);
        scratch.trim();
        return {changed, false};
    } catch (const std::bad_alloc&) {
        scratch = draw_scratch{};
        return {{0, 0, 0, 0}, true};
    }
}

}  // namespace

draw_result draw_shape(const shape& s, const pixel_target& target, std::uint8_t alpha,
                       blend_mode mode) noexcept {
    const mode_target m = for_mode(target, alpha, mode);
    return with_scratch([&](draw_scratch& scratch) {
        return paint_pieces(s, m.target, m.alpha, m.premultiplied, scratch);
    });
}

draw_result draw_polygons(const point* points, const std::size_t* ends, std::size_t count,
                          const pixel_target& target, std::uint8_t alpha, blend_mode mode) noexcept {
    const mode_target m = for_mode(target, alpha, mode);
    return with_scratch([&](draw_scratch& scratch) {
        return paint_polygons(points, ends, count, m.target, m.alpha, m.premultiplied, scratch);
    });
}

namespace {

// A solid paint's bytes and alpha in the target's colour, for the one-colour path.
pixel_target with_colour(const pixel_target& target, const paint& p) noexcept {
    pixel_target t = target;
    for (int b = 0; b < 4; ++b) t.colour[b] = p.bytes[b];
    return t;
}

}  // namespace

draw_result draw_painted_shape(const shape& s, const pixel_target& target, const paint& fill,
                               const paint* border, blend_mode mode) noexcept {
    if (border != nullptr) {
        return with_scratch([&](draw_scratch& scratch) {
            return paint_layers(s, target, fill, *border, mode, scratch);
        });
    }
    if (fill.kind == paint_kind::solid) return draw_shape(s, with_colour(target, fill), fill.alpha, mode);
    return with_scratch([&](draw_scratch& scratch) {
        return paint_pieces(s, target, 255, mode == blend_mode::premultiplied, scratch, &fill, mode);
    });
}

draw_result draw_painted_polygons(const point* points, const std::size_t* ends, std::size_t count,
                                  const pixel_target& target, const paint& fill, blend_mode mode) noexcept {
    if (fill.kind == paint_kind::solid) {
        return draw_polygons(points, ends, count, with_colour(target, fill), fill.alpha, mode);
    }
    return with_scratch([&](draw_scratch& scratch) {
        return paint_polygons(points, ends, count, target, 255, mode == blend_mode::premultiplied, scratch,
                              &fill, mode);
    });
}

}  // namespace vestra::kernels::draw
