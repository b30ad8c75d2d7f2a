// How fast solid fills write pixels: rectangles of several widths filled
// over the 1600 x 1200 shadow screen's size, in million pixels a second.
//
//   ninja -C build fill_rate && build/fill_rate
//
// Not a test: the figure depends on the machine; it is here to be measured.

#include "core/palette.h"
#include "core/surface.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

using namespace zub;

int main()
{
    Surface s;
    if (!s.create(1600, 1200)) {
        std::fprintf(stderr, "fill_rate: no memory for the surface\n");
        return 1;
    }
    struct Shape {
        char const* name;
        int32_t width, height;
    };
    Shape const shapes[] = {
        { "whole screen", 1600, 1200 },
        { "640 x 480", 640, 480 },
        { "100 x 100", 100, 100 },
        { "16 x 16", 16, 16 },
        { "rows of 1280 x 1", 1280, 1 },
    };
    for (Shape const& shape : shapes) {
        // About 2,000 million pixels, the rectangles moving across the
        // screen so that no two fills are the same.
        int64_t per_fill = int64_t(shape.width) * shape.height;
        int64_t fills = 2'000'000'000 / per_fill;
        auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < fills; ++i) {
            int32_t x = int32_t(i * 7 % (1600 - shape.width + 1));
            int32_t y = int32_t(i * 13 % (1200 - shape.height + 1));
            s.fill_rect({ x, y, x + shape.width, y + shape.height }, rgb(uint32_t(i) & 255, 0, 0));
        }
        std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("%-18s %8.0f million pixels a second\n", shape.name,
            double(fills * per_fill) / seconds.count() / 1e6);
    }
    // Keeps the fills from being thrown away.
    return s.pixel(0, 0) == 0x12345678 ? 2 : 0;
}
