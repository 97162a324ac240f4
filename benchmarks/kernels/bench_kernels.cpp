// The kernels alone, without Python: each drawing against a memset of the same w*h*4 bytes into
// the same buffer, and the fast kernels against the scalar reference.
//
//     bench_kernels [--quick]
//
// The buffer is the usual 32-bit pixel layout (one word per pixel, rows w words apart), written
// before timing so that no page faults are timed. Subjects of a case are timed in rounds, each a
// batch of calls of every subject, rotating their order; the figures are medians over the
// rounds, and ratios medians of the per-round ratios. Prints a Markdown table.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shape_kernels.hpp"

namespace k = vestra::kernels;

namespace {

struct bench_case {
    bool outline;
    std::int32_t w, h, radius;
};

double seconds_per_call(const std::function<void()>& fn, long calls) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / static_cast<double>(calls);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const int rounds = quick ? 5 : 11;
    const double batch = quick ? 0.004 : 0.02;
    std::vector<bench_case> cases;
    for (const bool outline : {false, true}) {
        cases.push_back({outline, 2, 2, 1});
        cases.push_back({outline, 24, 24, 6});
        cases.push_back({outline, 200, 48, 12});
        for (const auto& [w, h] : {std::pair{640, 480}, {1920, 1080}, {4096, 4096}}) {
            const std::int32_t least = std::min(w, h);
            for (const std::int32_t r : {4, least / 4, least / 2}) cases.push_back({outline, w, h, r});
        }
        cases.push_back({outline, 64, 4096, 2});
    }
    const k::paint colour{40, 120, 220, 255};
    const float width = 2.0f;

    std::printf("| case | memset µs | fast µs | fast ÷ memset | reference µs | reference ÷ fast |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const bench_case& c : cases) {
        if (quick && std::int64_t{c.w} * c.h > 1920 * 1080) continue;
        const std::size_t bytes = std::size_t(c.w) * std::size_t(c.h) * 4;
        // Pixels from a 64-byte boundary, as a pygame surface's are.
        std::vector<std::uint8_t> memory(bytes + 64, 1);
        std::uint8_t* const data =
            memory.data() + ((64 - reinterpret_cast<std::uintptr_t>(memory.data()) % 64) % 64);
        const k::rgb_plane rgb{data + 2, 4, std::ptrdiff_t{c.w} * 4, -1};
        const k::alpha_plane alpha{data + 3, 4, std::ptrdiff_t{c.w} * 4};
        const std::int32_t r = k::effective_radius(c.w, c.h, c.radius);
        const auto fill = [&] {
            std::memset(data, 0x5A, bytes);
            asm volatile("" : : "r"(data) : "memory");
        };
        const auto fast = [&] {
            if (c.outline) k::draw_outlined_rounded_rect(rgb, alpha, c.w, c.h, r, width, colour);
            else k::draw_filled_rounded_rect(rgb, alpha, c.w, c.h, r, colour);
            asm volatile("" : : "r"(data) : "memory");
        };
        const auto reference = [&] {
            if (c.outline) {
                k::reference::draw_outlined_rounded_rect(rgb, alpha, c.w, c.h, r, width, colour);
            } else {
                k::reference::draw_filled_rounded_rect(rgb, alpha, c.w, c.h, r, colour);
            }
            asm volatile("" : : "r"(data) : "memory");
        };
        const std::function<void()> subjects[3] = {fill, fast, reference};
        // The reference is slow at the largest sizes: fewer rounds of it would still be long.
        const bool with_reference = std::int64_t{c.w} * c.h <= 1920 * 1080;
        const int count = with_reference ? 3 : 2;
        long calls[3];
        for (int s = 0; s < count; ++s) {
            subjects[s]();
            const double once = seconds_per_call(subjects[s], 1);
            calls[s] = std::max(1L, std::min(1000000L, static_cast<long>(batch / std::max(once, 1e-9))));
        }
        std::vector<double> times[3], fast_vs_fill, ref_vs_fast;
        for (int round = 0; round < rounds; ++round) {
            double t[3] = {0, 0, 0};
            for (int i = 0; i < count; ++i) {
                const int s = (i + round) % count;
                t[s] = seconds_per_call(subjects[s], calls[s]);
                times[s].push_back(t[s]);
            }
            fast_vs_fill.push_back(t[1] / t[0]);
            if (with_reference) ref_vs_fast.push_back(t[2] / t[1]);
        }
        char name[80];
        std::snprintf(name, sizeof name, "%s %dx%d r%d", c.outline ? "outline 2" : "filled", c.w,
                      c.h, c.radius);
        std::printf("| %s | %.3f | %.3f | %.2f |", name, median(times[0]) * 1e6,
                    median(times[1]) * 1e6, median(fast_vs_fill));
        if (with_reference) {
            std::printf(" %.3f | %.2f |\n", median(times[2]) * 1e6, median(ref_vs_fast));
        } else {
            std::printf(" - | - |\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
