#include "host/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zub {

Surface g_shadow_screen;

Rect intersect(Rect a, Rect b)
{
    Rect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    if (r.empty())
        return {};
    return r;
}

Rect unite(Rect a, Rect b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

bool Surface::create(int32_t width, int32_t height)
{
    destroy();
    size_t count = size_t(width) * size_t(height);
    m_pixels = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    if (!m_pixels)
        return false;
    m_width = width;
    m_height = height;
    std::fill_n(m_pixels, count, WHITE);
    m_clip = bounds();
    m_text_colour = rgb(0, 0, 0);
    m_background_colour = rgb(255, 255, 255);
    return true;
}

void Surface::destroy()
{
    std::free(m_pixels);
    m_pixels = nullptr;
    m_width = m_height = 0;
    m_clip = {};
}

uint32_t Surface::pixel(int32_t x, int32_t y) const
{
    if (x < m_clip.left || x >= m_clip.right || y < m_clip.top || y >= m_clip.bottom)
        return 0xFFFFFFFF;
    return row(y)[x];
}

void Surface::set_pixel(int32_t x, int32_t y, Colour colour)
{
    if (x < m_clip.left || x >= m_clip.right || y < m_clip.top || y >= m_clip.bottom)
        return;
    row(y)[x] = resolve_colour(colour);
}

void Surface::fill_rect(Rect rect, Colour colour)
{
    Rect r = intersect(rect, m_clip);
    if (r.empty())
        return;
    uint32_t value = resolve_colour(colour);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(row(y) + r.left, r.width(), value);
}

void Surface::fill_rect_mix(Rect rect, Colour colour, uint8_t mix)
{
    if (mix == rop::COPY_PEN) {
        fill_rect(rect, colour);
        return;
    }
    Rect r = intersect(rect, m_clip);
    if (r.empty() || mix == rop::NOP)
        return;
    uint32_t pen = resolve_colour(colour);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* p = row(y) + r.left;
        for (int32_t i = 0; i < r.width(); ++i)
            p[i] = mix_pixel(pen, p[i], mix);
    }
}

void Surface::invert_rect(Rect rect)
{
    Rect r = intersect(rect, m_clip);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* p = row(y) + r.left;
        for (int32_t i = 0; i < r.width(); ++i)
            p[i] ^= WHITE;
    }
}

namespace {

template<typename Combine>
void combine_row(uint32_t* dst, uint32_t const* src, int32_t count, bool backwards, Combine combine)
{
    if (backwards) {
        for (int32_t i = count - 1; i >= 0; --i)
            dst[i] = combine(dst[i], src[i]);
    } else {
        for (int32_t i = 0; i < count; ++i)
            dst[i] = combine(dst[i], src[i]);
    }
}

}

void Surface::copy_rect(Surface const& source, Rect from, int32_t x, int32_t y, RasterOp op)
{
    // Clip the source to its pixels and the destination to the clip
    // rectangle, moving the other rectangle's edges along.
    Rect src = intersect(from, source.bounds());
    if (src.empty())
        return;
    x += src.left - from.left;
    y += src.top - from.top;
    Rect dst = intersect({ x, y, x + src.width(), y + src.height() }, m_clip);
    if (dst.empty())
        return;
    src.left += dst.left - x;
    src.top += dst.top - y;
    int32_t width = dst.width();
    int32_t height = dst.height();

    // Within one surface, rows and pixels are visited so that every source
    // pixel is read before the copy overwrites it.
    bool same = &source == this;
    bool bottom_up = same && dst.top > src.top;
    bool backwards = same && dst.top == src.top && dst.left > src.left;
    for (int32_t i = 0; i < height; ++i) {
        int32_t r = bottom_up ? height - 1 - i : i;
        uint32_t* d = row(dst.top + r) + dst.left;
        uint32_t const* s = source.row(src.top + r) + src.left;
        switch (op) {
        case RasterOp::Copy:
            std::memmove(d, s, size_t(width) * sizeof(uint32_t));
            break;
        case RasterOp::Or:
            combine_row(d, s, width, backwards, [](uint32_t a, uint32_t b) { return a | b; });
            break;
        case RasterOp::And:
            combine_row(d, s, width, backwards, [](uint32_t a, uint32_t b) { return a & b; });
            break;
        case RasterOp::Xor:
            combine_row(d, s, width, backwards, [](uint32_t a, uint32_t b) { return a ^ b; });
            break;
        }
    }
}

void Surface::scroll_rect(Rect rect, int32_t dy)
{
    Rect r = intersect(rect, bounds());
    if (r.empty() || dy == 0 || dy >= r.height() || -dy >= r.height())
        return;
    Rect saved = m_clip;
    m_clip = r;
    if (dy < 0)
        copy_rect(*this, { r.left, r.top - dy, r.right, r.bottom }, r.left, r.top, RasterOp::Copy);
    else
        copy_rect(*this, { r.left, r.top, r.right, r.bottom - dy }, r.left, r.top + dy, RasterOp::Copy);
    m_clip = saved;
}

namespace {

// Calls [pixel](x, set) for the glyph pixels of one row across [left, right)
// of the screen, the glyph's left edge at [x0]; pixels beyond the glyph's
// width count as clear.
template<typename Pixel>
inline void for_row(uint8_t const* bits, int32_t glyph_width, int32_t x0, int32_t left, int32_t right, Pixel pixel)
{
    int32_t gx = left - x0;
    int32_t end = std::min(right - x0, glyph_width);
    int32_t px = left;
    // Whole bytes of the mask at a time once the start is byte-aligned.
    while (gx < end && (gx & 7)) {
        pixel(px++, (bits[gx >> 3] & (0x80 >> (gx & 7))) != 0);
        ++gx;
    }
    while (gx + 8 <= end) {
        uint8_t byte = bits[gx >> 3];
        for (int32_t i = 0; i < 8; ++i)
            pixel(px + i, (byte & (0x80 >> i)) != 0);
        px += 8;
        gx += 8;
    }
    while (gx < end) {
        pixel(px++, (bits[gx >> 3] & (0x80 >> (gx & 7))) != 0);
        ++gx;
    }
    while (px < right)
        pixel(px++, false);
}

}

void Surface::draw_glyph_opaque(int32_t x, int32_t y, int32_t cell_width, int32_t cell_height, GlyphMask const& glyph)
{
    Rect cell = intersect({ x, y, x + cell_width, y + cell_height }, m_clip);
    if (cell.empty())
        return;
    uint32_t fg = resolve_colour(m_text_colour);
    uint32_t bg = resolve_colour(m_background_colour);
    for (int32_t py = cell.top; py < cell.bottom; ++py) {
        uint32_t* p = row(py);
        int32_t gy = py - y;
        if (gy >= glyph.height) {
            std::fill_n(p + cell.left, cell.width(), bg);
            continue;
        }
        for_row(glyph.bits + size_t(gy) * size_t(glyph.pitch), glyph.width, x, cell.left, cell.right,
                [p, fg, bg](int32_t px, bool set) { p[px] = set ? fg : bg; });
    }
}

void Surface::draw_glyph_transparent(int32_t x, int32_t y, GlyphMask const& glyph, Colour colour)
{
    draw_glyph_mix(x, y, glyph, colour, rop::COPY_PEN);
}

void Surface::draw_glyph_mix(int32_t x, int32_t y, GlyphMask const& glyph, Colour colour, uint8_t mix)
{
    Rect cell = intersect({ x, y, x + glyph.width, y + glyph.height }, m_clip);
    if (cell.empty() || mix == rop::NOP)
        return;
    uint32_t pen = resolve_colour(colour);
    for (int32_t py = cell.top; py < cell.bottom; ++py) {
        uint32_t* p = row(py);
        uint8_t const* bits = glyph.bits + size_t(py - y) * size_t(glyph.pitch);
        if (mix == rop::COPY_PEN) [[likely]] {
            for_row(bits, glyph.width, x, cell.left, cell.right, [p, pen](int32_t px, bool set) {
                if (set)
                    p[px] = pen;
            });
        } else {
            for_row(bits, glyph.width, x, cell.left, cell.right, [p, pen, mix](int32_t px, bool set) {
                if (set)
                    p[px] = mix_pixel(pen, p[px], mix);
            });
        }
    }
}

}
