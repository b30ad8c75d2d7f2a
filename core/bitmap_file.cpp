/*
 * Draws uncompressed bitmaps held in memory and encodes surface areas as such files. For drawing,
 * read_image turns the header into an Image without testing that the colour table or the rows lie
 * inside the data. That is tested later, for each row, pixel and table entry, so a truncated file
 * still draws the part it has. Encoding uses no Image and writes one fixed layout. Numbers are
 * read and written byte by byte, so neither alignment nor the machine's byte order matters.
 */
#include "core/bitmap_file.h"

#include <algorithm>
#include <cstring>

namespace zub {

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = 40;

uint32_t read_32(uint8_t const* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t read_16(uint8_t const* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void write_32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// What drawing needs of a file, every offset checked against its size
// when used.
struct Image {
    uint8_t const* data;
    uint64_t size;
    int64_t width;
    int64_t height;      // rows, positive
    bool top_down;
    uint32_t bits;       // per pixel
    uint64_t pixels;     // offset of the first stored row
    uint64_t stride;     // bytes per stored row
    uint64_t table;      // offset of the colour table
    uint64_t table_size; // entries

    // The colour of table entry [index], black for one beyond the table or
    // the data.
    uint32_t entry(uint32_t index) const
    {
        // Computed in 64 bits, so a table offset near 2^32 cannot wrap round to a small one that
        // passes the size test.
        uint64_t at = table + 4 * uint64_t(index);
        if (index >= table_size || at + 4 > size)
            return 0;
        return rgb(data[at + 2], data[at + 1], data[at]);
    }

    // The colour of pixel [x] of stored row [row]; false when it lies
    // beyond the data.
    bool pixel(uint8_t const* row, uint64_t row_bytes, int64_t x, uint32_t& colour) const
    {
        uint64_t bit = uint64_t(x) * bits;
        uint64_t at = bit >> 3;
        // A pixel needs 1 byte for up to 8 bits, else 2, 3 or 4, and all of them must lie in the
        // row's available bytes.
        if (at + (bits + 7) / 8 > row_bytes)
            return false;
        uint8_t const* p = row + at;
        switch (bits) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 gives bit 10, so byte 1 shifted right
            // by 7 - 2 = 5.
            colour = entry(p[0] >> (7 - (bit & 7)) & 1);
            return true;
        case 4:
            // Even pixels are in the high four bits, odd ones in the low: x = 3 gives bit 12, the
            // low half of byte 1.
            colour = entry((bit & 4) ? p[0] & 15 : p[0] >> 4);
            return true;
        case 8:
            colour = entry(p[0]);
            return true;
        case 16: {
            uint32_t v = read_16(p);
            // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 248
            // | 7 = 255, and 0 stays 0.
            auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
            colour = rgb(five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31));
            return true;
        }
        default: // 24 and 32
            colour = rgb(p[2], p[1], p[0]);
            return true;
        }
    }
};

bool read_image(uint8_t const* data, size_t size, Image& image)
{
    // This one test covers all the header reads below, the last of which ends at byte 50 of the
    // 54.
    if (size < FILE_HEADER_SIZE + INFO_HEADER_SIZE)
        return false;
    int32_t width = int32_t(read_32(data + 18));
    int32_t height = int32_t(read_32(data + 22));
    uint32_t bits = read_16(data + 28);
    uint32_t compression = read_32(data + 30);
    if (width <= 0 || height == 0 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    image.data = data;
    image.size = size;
    image.width = width;
    image.top_down = height < 0;
    // Negated in 64 bits, because the lowest 32-bit height has no positive 32-bit counterpart.
    image.height = height < 0 ? -int64_t(height) : int64_t(height);
    image.bits = bits;
    image.pixels = read_32(data + 10);
    // Rounds the row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12
    // bytes. As width is positive the result is at least 4, which lets the drawing loop divide by
    // it.
    image.stride = (uint64_t(width) * bits + 31) / 32 * 4;
    // The information header states its own length, so a longer one moves the table along; with 40
    // it starts at 54.
    image.table = FILE_HEADER_SIZE + uint64_t(read_32(data + 14));
    uint32_t used = read_32(data + 46);
    uint64_t full = bits <= 8 ? uint64_t(1) << bits : 0;
    // A count of 0, or one too large for the pixel size, means the full table: at 4 bits, 5 gives
    // 5 entries but 0 or 300 gives 16.
    image.table_size = used != 0 && used < full ? used : full;
    return true;
}

}

bool bitmap_file_size(uint8_t const* image, size_t size, int32_t& width, int32_t& height)
{
    // Only the length is tested here, so a true result does not mean that the image can be drawn.
    // On false, width and height are left untouched.
    if (size < FILE_HEADER_SIZE + INFO_HEADER_SIZE)
        return false;
    width = int32_t(read_32(image + 18));
    height = int32_t(read_32(image + 22));
    return true;
}

void draw_bitmap_file(Surface& s, uint8_t const* data, size_t size, int64_t left, int64_t top, int64_t width,
                      int64_t height)
{
    Image image;
    if (!read_image(data, size, image))
        return;
    if (width == 0)
        width = image.width;
    if (height == 0)
        height = image.height;
    if (width <= 0 || height <= 0)
        return;
    // The destination pixels within the clip; each takes the source pixel
    // its centre falls on.
    Rect clip = s.clip();
    int64_t x0 = std::max<int64_t>(left, clip.left), x1 = std::min<int64_t>(left + width, clip.right);
    int64_t y0 = std::max<int64_t>(top, clip.top), y1 = std::min<int64_t>(top + height, clip.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (image.pixels >= image.size)
        return;
    uint64_t available = image.size - image.pixels;
    for (int64_t y = y0; y < y1; ++y) {
        // Products of two 33-bit values, in 128 bits.
        int64_t sy = int64_t((2 * __int128(y - top) + 1) * image.height / (2 * __int128(height)));
        uint64_t stored = uint64_t(image.top_down ? sy : image.height - 1 - sy);
        // The row's bytes within the data.
        if (stored > available / image.stride)
            continue;
        uint64_t start = stored * image.stride;
        if (start >= available)
            continue;
        // A row cut off by the end of the data keeps its leading bytes, and pixels beyond them
        // leave the surface as it was.
        uint64_t row_bytes = std::min<uint64_t>(image.stride, available - start);
        uint8_t const* row = data + image.pixels + start;
        uint32_t* out = s.row(int32_t(y));
        for (int64_t x = x0; x < x1; ++x) {
            int64_t sx = int64_t((2 * __int128(x - left) + 1) * image.width / (2 * __int128(width)));
            uint32_t colour;
            if (image.pixel(row, row_bytes, sx, colour))
                out[x] = colour;
        }
    }
}

std::vector<uint8_t> encode_bitmap_file(Surface const& s, Rect from)
{
    std::vector<uint8_t> file;
    if (from.empty())
        return file;
    uint32_t width = uint32_t(from.width()), height = uint32_t(from.height());
    size_t stride = size_t(width) * 4;
    size_t offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
    size_t total = offset + stride * height;
    // The zero fill supplies what is not written below: the compression, the colours used, the
    // fourth byte of each pixel and the pixels outside the surface.
    file.assign(total, 0);
    uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    write_32(p + 2, uint32_t(total));
    write_32(p + 10, uint32_t(offset));
    write_32(p + 14, INFO_HEADER_SIZE);
    write_32(p + 18, width);
    write_32(p + 22, height);
    p[26] = 1; // planes
    p[28] = 32;
    write_32(p + 34, uint32_t(stride * height));
    // The rows bottom up; pixels beyond the surface stay black.
    for (uint32_t r = 0; r < height; ++r) {
        int32_t y = from.bottom - 1 - int32_t(r);
        if (y < 0 || y >= s.height())
            continue;
        uint8_t* out = p + offset + stride * r;
        for (uint32_t c = 0; c < width; ++c) {
            int32_t x = from.left + int32_t(c);
            if (x < 0 || x >= s.width())
                continue;
            uint32_t v = s.row(y)[x];
            // Blue is the low byte of a surface pixel and comes first in the file.
            out[4 * c] = uint8_t(v);
            out[4 * c + 1] = uint8_t(v >> 8);
            out[4 * c + 2] = uint8_t(v >> 16);
        }
    }
    return file;
}

}
