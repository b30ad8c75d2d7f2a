// Bitmap files over arbitrary bytes: drawn at their own size, stretched
// and shrunk onto a small surface, never a read outside the input or a
// write outside the surface (the sanitizers watch both).

#include "core/bitmap_file.h"
#include "core/surface.h"

#include <cstdlib>
#include <vector>

using namespace zub;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // An exact copy, so that a read past its end is seen.
    std::vector<uint8_t> image(data, data + size);
    static Surface s;
    if (!s.exists() && !s.create(64, 48))
        std::abort();
    s.reset_clip();
    draw_bitmap_file(s, image.data(), image.size(), 0, 0, 0, 0);
    draw_bitmap_file(s, image.data(), image.size(), -5, 7, 100, 3);
    draw_bitmap_file(s, image.data(), image.size(), 10, -20, 1, 200);
    s.set_clip({ 3, 3, 20, 20 });
    draw_bitmap_file(s, image.data(), image.size(), -(int64_t(1) << 32), -(int64_t(1) << 32), int64_t(1) << 33,
                     int64_t(1) << 33);
    int32_t width = 0, height = 0;
    if (bitmap_file_size(image.data(), image.size(), width, height) != (size >= 54))
        std::abort();
    // What the surface writes reads back as itself.
    std::vector<uint8_t> file = encode_bitmap_file(s, { 0, 0, 64, 48 });
    Surface back;
    if (!back.create(64, 48))
        std::abort();
    draw_bitmap_file(back, file.data(), file.size(), 0, 0, 0, 0);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (back.row(y)[x] != s.row(y)[x])
                std::abort();
    return 0;
}
