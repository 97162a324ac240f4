#include "paint_sink.hpp"

#include <algorithm>
#include <climits>

#include "base/blend_div255.hpp"
#include "blend_pixels.hpp"

namespace vestra::kernels::draw {

namespace {

changed_box joined(const changed_box& a, const changed_box& b) noexcept {
    if (a.x1 <= a.x0) return b;
    if (b.x1 <= b.x0) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::uint32_t coverage_at(const coverage_run* run, std::int32_t x) noexcept {
    if (run == nullptr) return 0;
    return run->bytes != nullptr ? run->bytes[x - run->x] : run->constant;
}

// Pixels [x, x + n) of `run`.
coverage_run part(const coverage_run& run, std::int32_t x, std::int32_t n) noexcept {
    return {x, n, run.bytes != nullptr ? run.bytes + (x - run.x) : nullptr, run.constant};
}

}  // namespace

paint_sink::paint_sink(const pixel_target& target, const paint& fill, const paint* border, blend_mode mode,
                       paths::vector_set set, std::int32_t width, paint_scratch& scratch)
    : target_(target), mode_(mode), set_(set), fill_runs_(scratch.fill_runs),
      border_runs_(scratch.border_runs) {
    setup(fill_, &fill, scratch.fill, width);
    setup(border_, border, scratch.border, width);
    // A row has at most one run per pixel.
    fill_runs_.reserve(static_cast<std::size_t>(width) + 1);
    border_runs_.reserve(static_cast<std::size_t>(width) + 1);
}

void paint_sink::setup(layer& l, const paint* p, blend_scratch& scratch, std::int32_t width) {
    l.source = p;
    l.target = target_;
    l.alpha = 0;
    l.premultiplied = mode_ == blend_mode::premultiplied;
    if (p == nullptr || p->kind != paint_kind::solid) return;
    for (int b = 0; b < 4; ++b) l.target.colour[b] = p->bytes[b];
    l.alpha = p->alpha;
    // Copy is source-over at the coverage alone onto the pixels seen without their alpha, the
    // colour's alpha standing at the alpha byte (as draw_shape paints one colour).
    if (mode_ == blend_mode::copy) {
        if (l.target.alpha_byte >= 0) {
            l.target.colour[l.target.alpha_byte] = p->alpha;
            l.target.alpha_byte = -1;
        }
        l.alpha = 255;
    }
    l.sink.emplace(l.target, l.alpha, set_, width, scratch, l.premultiplied);
}

std::uint8_t* paint_sink::pixel(std::int32_t x, std::int32_t y) const noexcept {
    return target_.origin + static_cast<std::ptrdiff_t>(y) * target_.pitch +
           static_cast<std::ptrdiff_t>(x) * target_.bytes_per_pixel;
}

void paint_sink::mark(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1) noexcept {
    changed_ = joined(changed_, {x0, y0, x1, y1});
}

void paint_sink::solid_pixel(const layer& l, std::uint8_t* p, std::uint32_t coverage) noexcept {
    if (l.premultiplied) {
        blend::blend_premultiplied_pixel(l.target, p, coverage, l.alpha);
        return;
    }
    const std::uint32_t a = l.alpha == 255 ? coverage : blend::div255_round(l.alpha * coverage);
    if (a != 0) blend::blend_pixel(l.target, p, a);
}

// A run painted by one layer alone: a colour's runs are gathered for its blend_sink, a
// gradient's pixels composited here.
void paint_sink::one_paint(layer& l, std::int32_t y0, std::int32_t y1, const coverage_run& run,
                           bool ring) noexcept {
    if (l.sink) {
        (&l == &fill_ ? fill_runs_ : border_runs_).push_back(run);
        return;
    }
    const premultiplied_colour none{};
    for (std::int32_t y = y0; y < y1; ++y) {
        std::uint8_t* p = pixel(run.x, y);
        for (std::int32_t i = 0; i < run.n; ++i, p += target_.bytes_per_pixel) {
            const std::uint32_t c = run.bytes != nullptr ? run.bytes[i] : run.constant;
            if (c == 0) continue;
            const premultiplied_colour at = paint_colour_at(*l.source, run.x + i + 0.5, y + 0.5);
            composite_pixel(target_, p, ring ? c : 0, ring ? 0 : c, ring ? at : none, ring ? none : at, mode_);
        }
    }
    mark(y0, y1, run.x, run.x + run.n);
}

// Pixels [x, x + n) under both an outer and an inner run (either may be null): each pixel goes
// to the one layer it sees, or is composited from both.
void paint_sink::mixed(std::int32_t y0, std::int32_t y1, std::int32_t x, std::int32_t n,
                       const coverage_run* outer, const coverage_run* inner) noexcept {
    const premultiplied_colour none{};
    for (std::int32_t y = y0; y < y1; ++y) {
        std::uint8_t* p = pixel(x, y);
        for (std::int32_t px = x; px < x + n; ++px, p += target_.bytes_per_pixel) {
            const std::uint32_t o = coverage_at(outer, px), in = coverage_at(inner, px);
            const std::uint32_t ring = o > in ? o - in : 0;
            const double cx = px + 0.5, cy = y + 0.5;
            if (ring == 0 && in == 0) continue;
            if (ring == 0 && fill_.sink) {
                solid_pixel(fill_, p, in);
            } else if (in == 0 && border_.sink) {
                solid_pixel(border_, p, ring);
            } else {
                const premultiplied_colour b = ring != 0 ? paint_colour_at(*border_.source, cx, cy) : none;
                const premultiplied_colour f = in != 0 ? paint_colour_at(*fill_.source, cx, cy) : none;
                composite_pixel(target_, p, ring, in, b, f, mode_);
            }
        }
    }
    mark(y0, y1, x, x + n);
}

void paint_sink::row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept {
    rows(y, y + 1, runs, count);
}

void paint_sink::rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
                      std::int32_t count) noexcept {
    fill_runs_.clear();
    for (std::int32_t k = 0; k < count; ++k) one_paint(fill_, y0, y1, runs[k], false);
    if (!fill_runs_.empty()) {
        fill_.sink->rows(y0, y1, fill_runs_.data(), static_cast<std::int32_t>(fill_runs_.size()));
    }
}

void paint_sink::layers(std::int32_t y0, std::int32_t y1, const coverage_run* outer,
                        std::int32_t outer_count, const coverage_run* inner,
                        std::int32_t inner_count) noexcept {
    fill_runs_.clear();
    border_runs_.clear();
    // A sweep over both rows' runs, in pieces [x, end) inside one run of each or of neither.
    std::int32_t a = 0, b = 0;
    std::int32_t x = INT32_MIN;
    for (;;) {
        while (a < outer_count && outer[a].x + outer[a].n <= x) ++a;
        while (b < inner_count && inner[b].x + inner[b].n <= x) ++b;
        if (a == outer_count && b == inner_count) break;
        const bool in_outer = a < outer_count && outer[a].x <= x;
        const bool in_inner = b < inner_count && inner[b].x <= x;
        std::int32_t end = INT32_MAX;
        if (a < outer_count) end = std::min(end, in_outer ? outer[a].x + outer[a].n : outer[a].x);
        if (b < inner_count) end = std::min(end, in_inner ? inner[b].x + inner[b].n : inner[b].x);
        if (in_outer || in_inner) {
            const std::int32_t n = end - x;
            const coverage_run* o = in_outer ? &outer[a] : nullptr;
            const coverage_run* i = in_inner ? &inner[b] : nullptr;
            if (i == nullptr) {
                one_paint(border_, y0, y1, part(*o, x, n), true);
            } else if (o == nullptr ||
                       (o->bytes == nullptr && i->bytes == nullptr && o->constant == i->constant)) {
                one_paint(fill_, y0, y1, part(*i, x, n), false);
            } else {
                mixed(y0, y1, x, n, o, i);
            }
        }
        x = end;
    }
    if (!fill_runs_.empty()) {
        fill_.sink->rows(y0, y1, fill_runs_.data(), static_cast<std::int32_t>(fill_runs_.size()));
    }
    if (!border_runs_.empty()) {
        border_.sink->rows(y0, y1, border_runs_.data(), static_cast<std::int32_t>(border_runs_.size()));
    }
}

changed_box paint_sink::finish() noexcept {
    changed_box c = changed_;
    if (fill_.sink) c = joined(c, fill_.sink->finish());
    if (border_.sink) c = joined(c, border_.sink->finish());
    return c;
}

}  // namespace vestra::kernels::draw
