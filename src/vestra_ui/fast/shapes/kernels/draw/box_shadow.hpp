// Box shadows: a rounded box blurred by a Gaussian, each pixel's coverage the integral of the
// Gaussian centred on the pixel's centre over the box, computed in closed form along one axis and
// by a short quadrature along the curve of each rounded corner.
#pragma once

#include <cstdint>

#include "draw_shape.hpp"
#include "pixel_target.hpp"
#include "shape_geometry.hpp"

namespace vestra::kernels::draw {

// The box a shadow blurs: the rect (x, y, w, h) with its corners' radii fitted as
// make_rect_shape fits them, then grown by `spread` on every side (a negative spread shrinks it),
// each radius r > 0 growing to r + s when r >= s > 0, to r + s (1 + (r / s - 1)^3) when
// 0 < r < s, to max(0, r + s) when s < 0, and fitted again; a radius of 0 stays 0. False when
// nothing is left: w or h <= 0 before, or no width or height after. All inputs finite.
bool make_shadow_box(double x, double y, double w, double h, double spread, const double rx[4],
                     const double ry[4], rounded_box* out) noexcept;

// Paints `box` blurred by a Gaussian of standard deviation `sigma` (>= 0, finite) in the paint of
// `target` at opacity `alpha`, blended as draw_shape blends. Each pixel's coverage is 255 times the
// Gaussian's integral over the box, centred on the pixel's centre, rounded; pixels farther than
// 3 sigma from the box (whose coverage rounds to 0) are left alone. Sigma 0 paints the box itself,
// each pixel covered by its exact area. Every allocation is made before the first pixel is
// written: out_of_memory means nothing was.
draw_result draw_shadow(const rounded_box& box, double sigma, const pixel_target& target,
                        std::uint8_t alpha, blend_mode mode = blend_mode::over) noexcept;

// The same in `fill` (a solid paint's bytes and alpha stand for the target's colour; a gradient's
// colour at each pixel's centre is met at the pixel's coverage, as draw_painted_shape meets it).
draw_result draw_painted_shadow(const rounded_box& box, double sigma, const pixel_target& target,
                                const paint& fill, blend_mode mode) noexcept;

// The pixels draw_shadow may touch for `box` and `sigma`: the box grown by 3 sigma.
rounded_box shadow_extent(const rounded_box& box, double sigma) noexcept;

}  // namespace vestra::kernels::draw
