#include "core/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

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

// Each mask byte spread to eight pixel masks (all ones for a set bit), so
// opaque glyphs are drawn eight pixels at a time with SSE2.
struct alignas(16) ByteMasks {
    uint32_t masks[256][8];
    constexpr ByteMasks()
        : masks {}
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                masks[b][k] = (b >> (7 - k)) & 1 ? 0xFFFFFFFFu : 0;
    }
};
constexpr ByteMasks s_byte_masks;

// Calls [pixel](i, set) for the [count] glyph pixels of one mask row from
// column [column] on; columns beyond the glyph's [width] count as clear.
// The mask is read a byte at a time, its bits shifted out from the top.
template<typename Pixel>
inline void for_row(uint8_t const* bits, int32_t width, int32_t column, int32_t count, Pixel pixel)
{
    int32_t i = 0;
    while (i < count) {
        int32_t c = column + i;
        if (c >= width) {
            for (; i < count; ++i)
                pixel(i, 0u);
            return;
        }
        int32_t bit = c & 7;
        uint32_t b = uint32_t(bits[c >> 3]) << (24 + bit);
        int32_t take = std::min({ 8 - bit, count - i, width - c });
        for (int32_t k = 0; k < take; ++k, b <<= 1)
            pixel(i + k, b >> 31);
        i += take;
    }
}

}

void Surface::draw_glyph_opaque(int32_t x, int32_t y, int32_t cell_width, int32_t cell_height, GlyphMask const& glyph)
{
    Rect cell = intersect({ x, y, x + cell_width, y + cell_height }, m_clip);
    if (cell.empty())
        return;
    uint32_t fg = resolve_colour(m_text_colour);
    uint32_t bg = resolve_colour(m_background_colour);
    uint32_t diff = fg ^ bg;
    int32_t column = cell.left - x, count = cell.width();
    // The common cell: whole mask bytes from the glyph's left edge, eight
    // pixels at a time with no branch per pixel.
    if (column == 0 && (count & 7) == 0 && glyph.width >= count) [[likely]] {
        int32_t bytes = count >> 3;
        __m128i vbg = _mm_set1_epi32(int32_t(bg)), vdiff = _mm_set1_epi32(int32_t(diff));
        for (int32_t py = cell.top; py < cell.bottom; ++py) {
            uint32_t* p = row(py) + cell.left;
            int32_t gy = py - y;
            if (gy >= glyph.height) {
                std::fill_n(p, count, bg);
                continue;
            }
            uint8_t const* bits = glyph.bits + size_t(gy) * size_t(glyph.pitch);
            for (int32_t i = 0; i < bytes; ++i, p += 8) {
                auto const* m = reinterpret_cast<__m128i const*>(s_byte_masks.masks[bits[i]]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(vbg, _mm_and_si128(vdiff, _mm_load_si128(m))));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), _mm_xor_si128(vbg, _mm_and_si128(vdiff, _mm_load_si128(m + 1))));
            }
        }
        return;
    }
    for (int32_t py = cell.top; py < cell.bottom; ++py) {
        uint32_t* p = row(py) + cell.left;
        int32_t gy = py - y;
        if (gy >= glyph.height) {
            std::fill_n(p, count, bg);
            continue;
        }
        // A set bit selects the text colour without a branch.
        for_row(glyph.bits + size_t(gy) * size_t(glyph.pitch), glyph.width, column, count,
                [p, bg, diff](int32_t i, uint32_t set) { p[i] = bg ^ (diff & (0u - set)); });
    }
}

void Surface::draw_glyph_mix(int32_t x, int32_t y, GlyphMask const& glyph, Colour colour, uint8_t mix)
{
    Rect cell = intersect({ x, y, x + glyph.width, y + glyph.height }, m_clip);
    if (cell.empty() || mix == rop::NOP)
        return;
    uint32_t pen = resolve_colour(colour);
    int32_t column = cell.left - x, count = cell.width();
    for (int32_t py = cell.top; py < cell.bottom; ++py) {
        uint32_t* p = row(py) + cell.left;
        uint8_t const* bits = glyph.bits + size_t(py - y) * size_t(glyph.pitch);
        if (mix == rop::COPY_PEN) [[likely]] {
            for_row(bits, glyph.width, column, count, [p, pen](int32_t i, uint32_t set) {
                if (set)
                    p[i] = pen;
            });
        } else {
            for_row(bits, glyph.width, column, count, [p, pen, mix](int32_t i, uint32_t set) {
                if (set)
                    p[i] = mix_pixel(pen, p[i], mix);
            });
        }
    }
}

void Surface::draw_glyph_transparent(int32_t x, int32_t y, GlyphMask const& glyph, Colour colour)
{
    draw_glyph_mix(x, y, glyph, colour, rop::COPY_PEN);
}

}
