#include "paint_sink.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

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
                       paths::vector_set set, std::int32_t x0, std::int32_t width, paint_scratch& scratch)
    : target_(target), mode_(mode), set_(set), x0_(x0), width_(width), colours_(scratch.colours) {
    setup(fill_, &fill, false, scratch.fill, scratch.fill_runs, scratch.fill_columns);
    setup(border_, border, true, scratch.border, scratch.border_runs, scratch.border_columns);
    if (colours_.size() < static_cast<std::size_t>(width)) colours_.resize(static_cast<std::size_t>(width));
}

void paint_sink::setup(layer& l, const paint* p, bool ring, blend_scratch& scratch,
                       std::vector<coverage_run>& runs, std::vector<std::uint8_t>& columns) {
    l.source = p;
    l.ring = ring;
    l.target = target_;
    l.alpha = 0;
    l.premultiplied = mode_ == blend_mode::premultiplied;
    l.runs = &runs;
    l.columns = &columns;
    l.columns_made = false;
    if (p == nullptr) return;
    // A row has at most one run per pixel.
    runs.reserve(static_cast<std::size_t>(width_) + 1);
    l.solid = p->kind == paint_kind::solid;
    l.opaque = opaque(*p);
    l.variation = variation_of(*p);
    if (l.variation == paint_variation::columns_alike && l.opaque) {
        columns.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(target_.bytes_per_pixel));
    }
    if (!l.solid && l.variation != paint_variation::rows_alike) return;
    // One colour across a row: a colour's own bytes and alpha, or (set row by row) the opaque
    // colour of a vertical gradient's row.
    for (int b = 0; b < 4; ++b) l.target.colour[b] = p->bytes[b];
    l.alpha = l.solid ? p->alpha : 255;
    // Copy is source-over at the coverage alone onto the pixels seen without their alpha, the
    // colour's alpha standing at the alpha byte (as draw_shape paints one colour).
    if (mode_ == blend_mode::copy) {
        if (l.target.alpha_byte >= 0) {
            l.target.colour[l.target.alpha_byte] = l.alpha;
            l.target.alpha_byte = -1;
        }
        l.alpha = 255;
    }
    l.sink.emplace(l.target, l.alpha, set_, width_, scratch, l.premultiplied);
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

// A row's runs that one layer alone paints, painted: by its blend_sink where the layer has one
// colour across the row, else pixel by pixel.
void paint_sink::forward(layer& l, std::int32_t y0, std::int32_t y1) noexcept {
    const std::vector<coverage_run>& runs = *l.runs;
    if (runs.empty()) return;
    const auto count = static_cast<std::int32_t>(runs.size());
    if (l.solid) {
        l.sink->rows(y0, y1, runs.data(), count);
        return;
    }
    for (std::int32_t y = y0; y < y1; ++y) {
        if (l.sink) {
            const premultiplied_colour c = paint_colour_at(*l.source, runs[0].x + 0.5, y + 0.5);
            if (c.alpha == 1.0) {
                std::uint8_t bytes[4];
                opaque_bytes(c, target_, bytes);
                for (int b = 0; b < 4; ++b) {
                    if (b != l.target.unused_byte) l.target.colour[b] = bytes[b];
                }
                l.sink->rows(y, y + 1, runs.data(), count);
                continue;
            }
        }
        for (const coverage_run& run : runs) gradient_run(l, y, run);
    }
    mark(y0, y1, runs.front().x, runs.back().x + runs.back().n);
}

// A run of a gradient on row y. Covered in full by opaque colours, its pixels are those colours'
// bytes; otherwise each is composited with its colour.
void paint_sink::gradient_run(layer& l, std::int32_t y, const coverage_run& run) noexcept {
    const int step = target_.bytes_per_pixel;
    std::uint8_t* p = pixel(run.x, y);
    if (l.opaque && run.bytes == nullptr && run.constant == 255) {
        if (l.variation == paint_variation::columns_alike) {
            if (!l.columns_made) {
                store_opaque_row(*l.source, target_, y, x0_, width_, colours_.data(), l.columns->data(),
                                 paths::has_avx2(set_));
                l.columns_made = true;
            }
            std::memcpy(p, l.columns->data() + static_cast<std::size_t>(run.x - x0_) * step,
                        static_cast<std::size_t>(run.n) * step);
            return;
        }
        store_opaque_row(*l.source, target_, y, run.x, run.n, colours_.data(), p, paths::has_avx2(set_));
        return;
    }
    paint_row(*l.source, y, run.x, run.n, colours_.data());
    const premultiplied_colour none{};
    for (std::int32_t i = 0; i < run.n; ++i, p += step) {
        const std::uint32_t c = run.bytes != nullptr ? run.bytes[i] : run.constant;
        if (c == 0) continue;
        const premultiplied_colour& at = colours_[static_cast<std::size_t>(i)];
        composite_pixel(target_, p, l.ring ? c : 0, l.ring ? 0 : c, l.ring ? at : none, l.ring ? none : at, mode_);
    }
}

// Pixels [x, x + n) under both an outer and an inner run (either may be null): each pixel goes
// to the one layer it sees, or is composited from both.
void paint_sink::mixed(std::int32_t y0, std::int32_t y1, std::int32_t x, std::int32_t n,
                       const coverage_run* outer, const coverage_run* inner) noexcept {
    const premultiplied_colour none{};
    const int step = target_.bytes_per_pixel;
    // Two opaque colours over a fully covered pixel leave nothing of it: down a band of rows
    // such a pixel is composited once and its bytes stored in every row.
    const bool covering = y1 - y0 > 1 && fill_.solid && border_.solid && fill_.opaque && border_.opaque;
    for (std::int32_t px = x; px < x + n; ++px) {
        const std::uint32_t o = coverage_at(outer, px), in = coverage_at(inner, px);
        const std::uint32_t ring = o > in ? o - in : 0;
        if (ring == 0 && in == 0) continue;
        const double cx = px + 0.5;
        std::int32_t y = y0;
        if (covering && o == 255 && ring != 0 && in != 0) {
            std::uint8_t* const first = pixel(px, y0);
            composite_pixel(target_, first, ring, in, border_.source->solid, fill_.source->solid, mode_);
            for (y = y0 + 1; y < y1; ++y) std::memcpy(pixel(px, y), first, static_cast<std::size_t>(step));
            continue;
        }
        for (; y < y1; ++y) {
            std::uint8_t* const p = pixel(px, y);
            const double cy = y + 0.5;
            if (ring == 0 && fill_.solid) {
                solid_pixel(fill_, p, in);
            } else if (in == 0 && border_.solid) {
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
    fill_.runs->assign(runs, runs + count);
    forward(fill_, y0, y1);
}

void paint_sink::layers(std::int32_t y0, std::int32_t y1, const coverage_run* outer,
                        std::int32_t outer_count, const coverage_run* inner,
                        std::int32_t inner_count) noexcept {
    fill_.runs->clear();
    border_.runs->clear();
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
                border_.runs->push_back(part(*o, x, n));
            } else if (o == nullptr ||
                       (o->bytes == nullptr && i->bytes == nullptr && o->constant == i->constant)) {
                fill_.runs->push_back(part(*i, x, n));
            } else {
                mixed(y0, y1, x, n, o, i);
            }
        }
        x = end;
    }
    forward(fill_, y0, y1);
    forward(border_, y0, y1);
}

changed_box paint_sink::finish() noexcept {
    changed_box c = changed_;
    if (fill_.sink) c = joined(c, fill_.sink->finish());
    if (border_.sink) c = joined(c, border_.sink->finish());
    return c;
}

std::optional<paint_sink>& thread_paint_sink::slot() noexcept {
    thread_local std::optional<paint_sink> sink;
    return sink;
}

}  // namespace vestra::kernels::draw
