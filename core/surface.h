#pragma once
// The drawing surface: a block of 32-bit pixels (0x00RRGGBB, y downwards)
// with the drawing state a device context keeps (clip rectangle, text and
// background colours) and the operations the screen code draws with. The
// shadow screen, 1600 x 1200 pixels, is the one the window shows.
//
// Every operation clips to the clip rectangle, which never extends beyond
// the pixels. Rectangles exclude their right and bottom edges.

#include "core/palette.h"

#include <cstddef>
#include <cstdint>

namespace zub {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// Returns the part of [a] that lies inside [b].
Rect intersect(Rect a, Rect b);

// Returns the smallest rectangle holding [a] and [b]; an empty one adds nothing.
Rect unite(Rect a, Rect b);

// How copied pixels combine with the destination.
enum class RasterOp : uint8_t {
    Copy, // SRCCOPY
    Or,   // SRCPAINT
    And,  // SRCAND
    Xor,  // SRCINVERT
};

// The mix modes of pen and brush drawing, numbered as the VDU variable block
// stores them (gfx_fg_rop, gfx_bg_rop). Code c combines pen P and screen D
// bit by bit through the truth table c - 1: bit (2 P + D) of it is the result.
namespace rop {
constexpr uint8_t BLACK = 1;
constexpr uint8_t XOR_PEN = 7;
constexpr uint8_t MASK_PEN = 9;
constexpr uint8_t NOP = 11;
constexpr uint8_t COPY_PEN = 13;
constexpr uint8_t MERGE_PEN = 15;
constexpr uint8_t WHITE = 16;
}

// Returns pen [pen] combined with screen pixel [screen] by mix [mix]
// (0x00RRGGBB values); a mix outside 1..16 leaves the screen pixel.
inline uint32_t mix_pixel(uint32_t pen, uint32_t screen, uint8_t mix)
{
    switch (mix) {
    case rop::COPY_PEN:
        return pen;
    case rop::XOR_PEN:
        return pen ^ screen;
    case rop::MERGE_PEN:
        return pen | screen;
    case rop::MASK_PEN:
        return pen & screen;
    case rop::NOP:
        return screen;
    default:
        break;
    }
    if (mix < 1 || mix > 16)
        return screen;
    uint32_t table = mix - 1u;
    uint32_t result = 0;
    if (table & 1)
        result |= ~pen & ~screen;
    if (table & 2)
        result |= ~pen & screen;
    if (table & 4)
        result |= pen & ~screen;
    if (table & 8)
        result |= pen & screen;
    return result & 0x00FFFFFF;
}

// A point in pixels. The figures take coordinates within +-COORDINATE_LIMIT,
// so that their arithmetic fits 64 bits.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};
constexpr int32_t COORDINATE_LIMIT = 1 << 24;

// The patterns of 1-pixel lines.
enum class LineStyle : uint8_t {
    Solid,
    Dot,
    Dash,
    DashDot,
};

// A 1-pixel pen: its colour, mix (rop::), style, and the place in the
// pattern where the next pixel falls, so that consecutive lines of one
// figure continue the pattern.
struct Pen {
    Colour colour = 0;
    uint8_t mix = rop::COPY_PEN;
    LineStyle style = LineStyle::Solid;
    uint32_t phase = 0;
};

// How a flood fill decides which pixels belong to the area: those of the
// given colour (Surface), or those not of it (Border).
enum class FloodType : uint8_t {
    Surface,
    Border,
};

// The parts of an ellipse between two radial points: the outline only, the
// area cut off by the chord, or the sector.
enum class ArcFigure : uint8_t {
    Arc,
    Chord,
    Pie,
};

// A 1-bit glyph mask: [height] rows of [pitch] bytes, bit 7 of the first
// byte the leftmost pixel. A set bit is drawn in the text colour.
struct GlyphMask {
    uint8_t const* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 1;
};

class Surface {
public:
    Surface() = default;
    Surface(Surface const&) = delete;
    Surface& operator=(Surface const&) = delete;
    ~Surface() { destroy(); }

    // Allocates [width] x [height] pixels, all white, and resets the drawing
    // state. Returns false when the memory cannot be had.
    bool create(int32_t width, int32_t height);
    void destroy();

    bool exists() const { return m_pixels != nullptr; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    Rect bounds() const { return { 0, 0, m_width, m_height }; }
    uint32_t* row(int32_t y) { return m_pixels + size_t(y) * size_t(m_width); }
    uint32_t const* row(int32_t y) const { return m_pixels + size_t(y) * size_t(m_width); }

    // The clip rectangle; [rect] is limited to the pixels.
    void set_clip(Rect rect) { m_clip = intersect(rect, bounds()); }
    void reset_clip() { m_clip = bounds(); }
    Rect clip() const { return m_clip; }

    // The colours opaque text is drawn in: glyph pixels in the text colour,
    // the rest of the cell in the background colour. A fresh surface draws
    // black on white.
    void set_text_colour(Colour colour) { m_text_colour = colour; }
    void set_background_colour(Colour colour) { m_background_colour = colour; }
    Colour text_colour() const { return m_text_colour; }
    Colour background_colour() const { return m_background_colour; }

    // Returns the pixel at ([x], [y]), or 0xFFFFFFFF (no colour) outside the
    // clip rectangle.
    uint32_t pixel(int32_t x, int32_t y) const;
    // Sets the pixel at ([x], [y]) to [colour], inside the clip rectangle.
    void set_pixel(int32_t x, int32_t y, Colour colour);

    // Sets every pixel of [rect] to [colour].
    void fill_rect(Rect rect, Colour colour);

    // Combines every pixel of [rect] with [colour] by [mix] (rop::).
    void fill_rect_mix(Rect rect, Colour colour, uint8_t mix);

    // Sets [count] (at least 1) pixels from ([x], [y]) downwards to [pen]
    // (0x00RRGGBB), all inside the clip rectangle already: the dots of
    // PLOT one pixel wide, which are stored without clipping.
    void fill_column_inside(int32_t x, int32_t y, int32_t count, uint32_t pen)
    {
        uint32_t* p = row(y) + x;
        size_t stride = size_t(m_width);
        do {
            *p = pen;
            p += stride;
        } while (--count);
    }

    // Inverts every pixel of [rect].
    void invert_rect(Rect rect);

    // Combines the [from] rectangle of [source] into this surface with its
    // top-left corner at ([x], [y]), by [op]. [source] may be this surface,
    // also with the two rectangles overlapping.
    void copy_rect(Surface const& source, Rect from, int32_t x, int32_t y, RasterOp op);

    // Copies the [from] rectangle of [source] onto the [to] rectangle of
    // this surface, scaled to its size: each destination pixel takes the
    // source pixel its centre falls on (so 10 rows stretched to 20 repeat
    // each row twice). [source] must not be this surface. Source pixels
    // outside [source] leave their destination pixels as they were.
    void stretch_rect(Surface const& source, Rect from, Rect to);

    // Moves the pixels inside [rect] by [dy] rows (negative: up), keeping
    // them inside it; the rows uncovered are left as they were.
    void scroll_rect(Rect rect, int32_t dy);

    // Draws [glyph] with its top-left corner at ([x], [y]) in the text
    // colour. Opaque drawing first fills the [cell_width] x [cell_height]
    // cell there with the background colour.
    void draw_glyph_opaque(int32_t x, int32_t y, int32_t cell_width, int32_t cell_height, GlyphMask const& glyph);
    void draw_glyph_transparent(int32_t x, int32_t y, GlyphMask const& glyph, Colour colour);

    // Draws [glyph] transparently with its top-left corner at ([x], [y]):
    // each set pixel becomes [colour] combined with the screen by [mix].
    void draw_glyph_mix(int32_t x, int32_t y, GlyphMask const& glyph, Colour colour, uint8_t mix);

    // The figures. Pens draw every pixel of theirs once, so that an
    // exclusive-OR figure drawn twice leaves the screen as it was; filled
    // figures cover the pixels whose centres lie inside them, a centre on
    // a left or top edge inside, on a right or bottom edge outside.

    // Draws a line from [from] to [to] with [pen], [to] itself excluded; a
    // line of no length draws nothing.
    void draw_line(Point from, Point to, Pen& pen);

    // Stores [pixel] (0x00RRGGBB) at the pixels of the solid line from
    // [from] to [to], [to] itself included when [last] is set, both points
    // inside the clip rectangle, so that every pixel between them is: the
    // pixels draw_line and then draw_dot would store in the copying mix.
    void draw_line_inside(Point from, Point to, uint32_t pixel, bool last);

    // Draws the pixel at [at] with [pen] as the line from [at] to the
    // point one pixel right of and below it does, for [at] with both
    // coordinates under COORDINATE_LIMIT: the last point of a line that
    // includes it.
    void draw_dot(Point at, Pen& pen);

    // Fills the polygon of [count] [points] (even-odd rule) with [colour]
    // combined by [mix].
    void fill_polygon(Point const* points, int count, Colour colour, uint8_t mix);

    // Fills the ellipse inscribed in [box] with [colour] combined by [mix].
    void fill_ellipse(Rect box, Colour colour, uint8_t mix);

    // Draws the outline of the ellipse inscribed in [box]: the pixels of
    // the filled ellipse that have an edge on its outside.
    void draw_ellipse(Rect box, Pen const& pen);

    // Draws the [figure] of the ellipse inscribed in [box] that runs
    // counter-clockwise (as seen on the screen) from the ray through
    // [start] to the ray through [end], rays from the box's centre; one
    // ray for both is the whole ellipse. An arc is drawn in [colour] by
    // [mix] as an outline, a chord or pie filled.
    void draw_arc(Rect box, Point start, Point end, ArcFigure figure, Colour colour, uint8_t mix);

    // Flood fills from ([x], [y]) within the clip rectangle: the connected
    // (4-neighbour) pixels of colour [boundary] (FloodType::Surface) or of
    // any other colour (FloodType::Border) are combined with [colour] by
    // [mix]. [boundary] is 0x00RRGGBB or a palette index.
    void flood_fill(int32_t x, int32_t y, FloodType type, Colour boundary, Colour colour, uint8_t mix);

private:
    // Combines pixels [x0, x1) of row [y], already clipped, with [pen] (a
    // resolved colour) by [mix].
    void span(int32_t y, int32_t x0, int32_t x1, uint32_t pen, uint8_t mix);
    // The span of row [y] clipped first.
    void clipped_span(int32_t y, int64_t x0, int64_t x1, uint32_t pen, uint8_t mix);

    uint32_t* m_pixels = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    Rect m_clip;
    Colour m_text_colour = rgb(0, 0, 0);
    Colour m_background_colour = rgb(255, 255, 255);
};

constexpr int32_t SHADOW_WIDTH = 1600;
constexpr int32_t SHADOW_HEIGHT = 1200;
constexpr uint32_t WHITE = 0x00FFFFFF;

// The shadow screen: drawn by the interpreter thread, copied to the window
// by the main thread without a lock (a paint may show a half-drawn picture
// until the next invalidation repaints it).
extern Surface g_shadow_screen;

}
