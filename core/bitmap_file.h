#pragma once
// Device-independent bitmap files: drawing one onto a surface, scaled, and
// writing part of a surface as one.
//
// A file is a 14-byte file header ("BM", the file size, a reserved word,
// the offset of the pixel data), an information header (its size, then the
// width and the height, 32-bit, a negative height meaning the rows run top
// down; the bits per pixel at file offset 28, the compression at 30, the
// colours used at 46), a colour table of 4-byte entries (blue, green, red,
// 0) and the pixel rows, each padded to a multiple of 4 bytes.

#include "core/surface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zub {

// The size of the image the header of [image] ([size] bytes) describes:
// false when there is no whole header. [height] is negative for an image
// stored top down.
bool bitmap_file_size(uint8_t const* image, size_t size, int32_t& width, int32_t& height);

// Draws the bitmap file [image] of [size] bytes onto [s], the whole image
// stretched to the area of [width] x [height] pixels whose top-left corner
// is ([left], [top]); a width or height of 0 takes the image's own. Pixels
// are read only within the [size] bytes: the parts of a short or lying file
// that lie beyond them are not drawn, and an image of a kind not drawn
// (compressed, or of another pixel size) draws nothing. Uncompressed
// images of 1, 4, 8, 16, 24 and 32 bits per pixel are drawn.
void draw_bitmap_file(Surface& s, uint8_t const* image, size_t size, int64_t left, int64_t top, int64_t width,
                      int64_t height);

// The bitmap file of the [from] rectangle of [s] (limited to its pixels):
// 32 bits per pixel, no colour table, rows bottom up. Empty when the
// rectangle has no pixels.
std::vector<uint8_t> encode_bitmap_file(Surface const& s, Rect from);

}
