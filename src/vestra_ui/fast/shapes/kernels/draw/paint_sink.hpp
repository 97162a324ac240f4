// The compositor of paints other than one colour over one coverage: gradients, whose colour is
// taken at each pixel's centre, and a fill with a border in one pass, where each pixel is met
// once by the border over the ring's coverage and the fill over the inside's. Pixels that see
// one colour alone are handed to a blend_sink, so they get exactly the bytes a plain call gives.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "base/kernel_paths.hpp"
#include "blend_sink.hpp"
#include "coverage_runs.hpp"
#include "paint.hpp"
#include "pixel_target.hpp"

namespace vestra::kernels::draw {

struct paint_scratch {
    blend_scratch fill, border;
    std::vector<coverage_run> fill_runs, border_runs;
    std::vector<premultiplied_colour> colours;             // a run's colours
    std::vector<std::uint8_t> fill_columns, border_columns;  // a horizontal gradient's pixels
};

class paint_sink final : public coverage_sink {
public:
    // `border` null: the rows given to row() are the fill's. Rows lie within the columns
    // [x0, x0 + width).
    paint_sink(const pixel_target& target, const paint& fill, const paint* border, blend_mode mode,
               paths::vector_set set, std::int32_t x0, std::int32_t width, paint_scratch& scratch);

    // The fill alone, at the runs' coverage.
    void row(std::int32_t y, const coverage_run* runs, std::int32_t count) noexcept override;
    void rows(std::int32_t y0, std::int32_t y1, const coverage_run* runs,
              std::int32_t count) noexcept override;

    // Rows [y0, y1) of the shape with a border: `outer` the whole shape's coverage, `inner` that
    // of the shape inside the border; the ring's is their difference.
    void layers(std::int32_t y0, std::int32_t y1, const coverage_run* outer, std::int32_t outer_count,
                const coverage_run* inner, std::int32_t inner_count) noexcept;

    changed_box finish() noexcept;

private:
    // A paint, the runs of a row it alone paints, and the blend_sink that paints them where its
    // colour is one across the row: always for a colour, on the opaque rows of a vertical
    // gradient (its target's colour set row by row).
    struct layer {
        const paint* source;
        bool ring;  // painted over the border's ring, not the inside
        bool solid, opaque;
        paint_variation variation;
        pixel_target target;  // the paint's bytes in the pixel's places, as its blend mode takes them
        std::uint8_t alpha;
        bool premultiplied;
        std::optional<blend_sink> sink;
        std::vector<coverage_run>* runs;
        std::vector<std::uint8_t>* columns;  // a horizontal gradient's opaque pixels, by column
        bool columns_made;
    };
    void setup(layer& l, const paint* p, bool ring, blend_scratch& scratch, std::vector<coverage_run>& runs,
               std::vector<std::uint8_t>& columns);
    void forward(layer& l, std::int32_t y0, std::int32_t y1) noexcept;
    void gradient_run(layer& l, std::int32_t y, const coverage_run& run) noexcept;
    void solid_pixel(const layer& l, std::uint8_t* p, std::uint32_t coverage) noexcept;
    void mixed(std::int32_t y0, std::int32_t y1, std::int32_t x, std::int32_t n, const coverage_run* outer,
               const coverage_run* inner) noexcept;
    std::uint8_t* pixel(std::int32_t x, std::int32_t y) const noexcept;
    void mark(std::int32_t y0, std::int32_t y1, std::int32_t x0, std::int32_t x1) noexcept;

    const pixel_target& target_;
    blend_mode mode_;
    paths::vector_set set_;
    std::int32_t x0_, width_;
    std::vector<premultiplied_colour>& colours_;
    layer fill_, border_;
    changed_box changed_{0, 0, 0, 0};
};

// The calling thread's one place for a paint_sink, kept off the stack (a paint_sink is large, and
// drawing may run on the smallest thread stacks). Empty between calls.
class thread_paint_sink {
public:
    template <typename... Args>
    paint_sink& emplace(Args&&... args) {
        return slot().emplace(std::forward<Args>(args)...);
    }
    ~thread_paint_sink() { slot().reset(); }

private:
    static std::optional<paint_sink>& slot() noexcept;
};

}  // namespace vestra::kernels::draw
