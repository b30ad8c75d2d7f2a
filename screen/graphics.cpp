#include "screen/graphics.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/surface.h"
#include "program/tokens.h"
#include "screen/vdu.h"
#include "values/arguments.h"
#include "values/chains.h"
#include "values/functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zub {

namespace {

// Figures take points within the rasteriser's coordinate limit; a point
// pushed beyond it by relative moves or an odd origin stays at the limit.
int32_t clamp_pixel(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -COORDINATE_LIMIT, COORDINATE_LIMIT));
}

// A point in pixels before it is clamped.
struct Pixels {
    int64_t x;
    int64_t y;
};

// An absolute graphics point in pixels: the origin added, halved rounding
// towards minus infinity, y turned downwards.
Pixels absolute_pixels(int32_t x, int32_t y)
{
    VduVariables const& v = vdu_variables();
    return { (int64_t(x) + v.origin_x) >> 1, int64_t(g_geometry.height) - 1 - ((int64_t(y) + v.origin_y) >> 1) };
}

Point absolute_point(int32_t x, int32_t y)
{
    Pixels a = absolute_pixels(x, y);
    return { clamp_pixel(a.x), clamp_pixel(a.y) };
}

// The colour and mix of one PLOT, chosen by its low two bits.
struct Brush {
    Colour colour;
    uint8_t mix;
};

[[gnu::always_inline]] inline Brush plot_brush(uint8_t k)
{
    VduVariables const& v = vdu_variables();
    // The foreground first: most figures are drawn in it.
    if ((k & 3) == 1) [[likely]]
        return { palette_index(v.gfx_fg_colour), v.gfx_fg_rop };
    switch (k & 3) {
    case 0:
        return { palette_index(0), rop::NOP };
    case 2:
        return { palette_index(v.colour_mask), rop::XOR_PEN };
    default:
        return { palette_index(v.gfx_bg_colour), v.gfx_bg_rop };
    }
}

// The rectangle holding the pixels of [a] and [b], both inclusive.
Rect spanned(Point a, Point b)
{
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1 };
}

void invalidate_drawn(Rect rect)
{
    Rect r = intersect(rect, g_graphics_viewport);
    if (!r.empty())
        invalidate_rect(r);
}

// The circle radius of Algorithm 6 for centre [c] and radius point [r]: an
// even number of pixels. The square of the distance is taken whole (not in
// 32 bits), so a radius point far away gives its true distance.
int32_t radius(Point c, Point r)
{
    int64_t dx = int64_t(r.x) - c.x, dy = int64_t(r.y) - c.y;
    int64_t quarter = (dx * dx + dy * dy) / 4;
    int64_t root = int64_t(std::sqrt(double(quarter)));
    while (root * root > quarter)
        --root;
    while ((root + 1) * (root + 1) <= quarter)
        ++root;
    return clamp_pixel(2 * root);
}

Rect circle_box(Point c, int32_t r)
{
    return { c.x - r, c.y - r, c.x + r, c.y + r };
}

// The horizontal and whole-area flood fills, 72 to 143.
void plot_fill(uint8_t group, Point p0, Brush brush)
{
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    Colour background = palette_index(v.gfx_bg_colour), foreground = palette_index(v.gfx_fg_colour);
    constexpr int32_t FAR = 32767;
    // The horizontal fills spread only within one dot row.
    Rect band { -FAR, p0.y, FAR, clamp_pixel(int64_t(p0.y) + std::max(v.dot_height, 1)) };
    switch (group) {
    case 72:
        s.set_clip(intersect(band, g_graphics_viewport));
        s.flood_fill(p0.x, p0.y, FloodType::Surface, background, brush.colour, brush.mix);
        break;
    case 88:
        band.left = p0.x;
        s.set_clip(intersect(band, g_graphics_viewport));
        s.flood_fill(p0.x, p0.y, FloodType::Border, background, brush.colour, brush.mix);
        break;
    case 104:
        s.set_clip(intersect(band, g_graphics_viewport));
        s.flood_fill(p0.x, p0.y, FloodType::Border, foreground, brush.colour, brush.mix);
        break;
    case 120:
        band.left = p0.x;
        s.set_clip(intersect(band, g_graphics_viewport));
        s.flood_fill(p0.x, p0.y, FloodType::Surface, foreground, brush.colour, brush.mix);
        break;
    case 128:
        s.flood_fill(p0.x, p0.y, FloodType::Surface, background, brush.colour, brush.mix);
        break;
    default:
        s.flood_fill(p0.x, p0.y, FloodType::Border, foreground, brush.colour, brush.mix);
        break;
    }
    invalidate_rect(g_shadow_screen.bounds());
}

// Block move and copy: the source has corners [p2] and [p1], both
// inclusive; the destination the same size, left edge at [p0]'s x and
// bottom row at its y. A move leaves the source in the background colour.
void plot_block(bool copy, Point p2, Point p1, Point p0)
{
    Surface& s = g_shadow_screen;
    Rect source = spanned(p2, p1);
    int32_t left = p0.x, top = p0.y - source.height() + 1;
    Rect destination { left, top, left + source.width(), top + source.height() };
    if (copy) {
        s.copy_rect(s, source, left, top, RasterOp::Copy);
    } else {
        // Only the part of the source on the screen has pixels to move.
        Rect visible = intersect(source, s.bounds());
        Surface scratch;
        if (!visible.empty() && scratch.create(visible.width(), visible.height()))
            scratch.copy_rect(s, visible, 0, 0, RasterOp::Copy);
        s.fill_rect(source, palette_index(vdu_variables().gfx_bg_colour));
        invalidate_drawn(source);
        if (scratch.exists())
            s.copy_rect(scratch, scratch.bounds(), left + visible.left - source.left, top + visible.top - source.top, RasterOp::Copy);
    }
    invalidate_drawn(destination);
}

// Draws figure [k] from the points [p2], [p1] and [p0] with [brush],
// clipped to the graphics viewport already.
void draw_figure(uint8_t k, Point p2, Point p1, Point p0, Brush brush)
{
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    uint8_t group = k & 0xF8;
    if (group < 64) {
        if ((k & 3) == 0)
            return;
        Pen pen { brush.colour, brush.mix, LineStyle((k >> 4) & 3), 0 };
        s.draw_line(p1, p0, pen);
        if (!(k & 8))
            s.draw_line(p0, { p0.x + 1, p0.y + 1 }, pen);
        invalidate_drawn(spanned(p1, p0));
        return;
    }
    switch (group) {
    case 64: {
        Rect dot { p0.x, p0.y, clamp_pixel(int64_t(p0.x) + v.dot_width), clamp_pixel(int64_t(p0.y) + v.dot_height) };
        s.fill_rect_mix(dot, brush.colour, brush.mix);
        invalidate_drawn(dot);
        return;
    }
    case 80: {
        Point triangle[3] = { p2, p1, p0 };
        s.fill_polygon(triangle, 3, brush.colour, brush.mix);
        invalidate_drawn(unite(spanned(p2, p1), spanned(p1, p0)));
        return;
    }
    case 96: {
        // The polygon (P1.x, P0.y), P0, (P0.x, P1.y), P1: its right and
        // bottom edges excluded.
        Rect r { std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y) };
        s.fill_rect_mix(r, brush.colour, brush.mix);
        invalidate_drawn(r);
        return;
    }
    case 112: {
        Point fourth { clamp_pixel(int64_t(p0.x) - p1.x + p2.x), clamp_pixel(int64_t(p0.y) - p1.y + p2.y) };
        Point parallelogram[4] = { p2, p1, p0, fourth };
        s.fill_polygon(parallelogram, 4, brush.colour, brush.mix);
        invalidate_drawn(unite(spanned(p2, p1), spanned(p0, fourth)));
        return;
    }
    case 72:
    case 88:
    case 104:
    case 120:
    case 128:
    case 136:
        plot_fill(group, p0, brush);
        return;
    case 144:
    case 152: {
        Rect box = circle_box(p1, radius(p1, p0));
        if (group == 144)
            s.draw_ellipse(box, Pen { brush.colour, brush.mix, LineStyle::Solid, 0 });
        else
            s.fill_ellipse(box, brush.colour, brush.mix);
        invalidate_drawn(box);
        return;
    }
    case 160:
    case 168:
    case 176: {
        Rect box = circle_box(p2, radius(p2, p1));
        ArcFigure figure = group == 160 ? ArcFigure::Arc : group == 168 ? ArcFigure::Chord : ArcFigure::Pie;
        s.draw_arc(box, p1, p0, figure, brush.colour, brush.mix);
        invalidate_drawn(box);
        return;
    }
    case 184:
        plot_block((k & 2) != 0, p2, p1, p0);
        return;
    case 192:
    case 200: {
        int32_t mirror_x = clamp_pixel(2 * int64_t(p2.x) - p1.x), mirror_y = clamp_pixel(2 * int64_t(p2.y) - p0.y);
        Rect box { std::min(p1.x, mirror_x), std::min(p0.y, mirror_y), std::max(p1.x, mirror_x), std::max(p0.y, mirror_y) };
        if (group == 192)
            s.draw_ellipse(box, Pen { brush.colour, brush.mix, LineStyle::Solid, 0 });
        else
            s.fill_ellipse(box, brush.colour, brush.mix);
        invalidate_drawn(box);
        return;
    }
    default:
        return;
    }
}

}

namespace {

// True when the new point [a] and the current point ([x], [y]) lie within
// the rasteriser's coordinate limit, so that clamp_pixel leaves them as
// they are. Each value plus the limit must stay below twice the limit; a
// point just on the limit is left to the general path.
inline bool within_limit(Pixels a, int32_t x, int32_t y)
{
    uint64_t all = uint64_t(a.x + COORDINATE_LIMIT) | uint64_t(a.y + COORDINATE_LIMIT)
        | uint64_t(int64_t(x) + COORDINATE_LIMIT) | uint64_t(int64_t(y) + COORDINATE_LIMIT);
    return all < uint64_t(2 * COORDINATE_LIMIT);
}

// The general PLOT: the new point [a] and the points before it clamped,
// the history moved along, and the figure drawn clipped to the graphics
// viewport.
[[gnu::noinline]] void plot_figure(uint8_t k, Pixels a)
{
    VduVariables& v = vdu_variables();
    Point p0 { clamp_pixel(a.x), clamp_pixel(a.y) };
    Point p2 { clamp_pixel(v.prev_x), clamp_pixel(v.prev_y) };
    Point p1 { clamp_pixel(v.gfx_x), clamp_pixel(v.gfx_y) };
    v.prev_x = p1.x;
    v.prev_y = p1.y;
    v.gfx_x = p0.x;
    v.gfx_y = p0.y;
    Surface& s = g_shadow_screen;
    s.set_clip(g_graphics_viewport);
    draw_figure(k, p2, p1, p0, plot_brush(k));
    s.reset_clip();
}

// Where a dot fits inside the graphics viewport and the screen: its
// top-left pixel (x, y) with x - left below columns and y - top below rows
// (as unsigned values); and the pixels inside both, where a line's points
// lie when none of its pixels needs clipping. Found for the viewport,
// screen size and dot size it holds, and found again when one of them
// changes: programs may write the dot size in memory.
struct DotArea {
    // What the area was found for: the viewport, the dot's width and
    // height, the screen's width and height, each pair as one word.
    uint64_t viewport[2] = {};
    uint64_t dot_size = 0;
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    int32_t left = 0;
    int32_t top = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;
    Rect inside;

    bool holds(Surface const& s, VduVariables const& v) const
    {
        uint64_t low, high, size;
        std::memcpy(&low, &g_graphics_viewport, 8);
        std::memcpy(&high, reinterpret_cast<uint8_t const*>(&g_graphics_viewport) + 8, 8);
        std::memcpy(&size, &v.dot_width, 8);
        return ((low ^ viewport[0]) | (high ^ viewport[1]) | (size ^ dot_size)) == 0
            && screen_width == s.width() && screen_height == s.height();
    }

    // Whether [p] lies inside the viewport and the screen.
    bool holds_point(Point p) const
    {
        return uint32_t(p.x - inside.left) < uint32_t(inside.width()) && uint32_t(p.y - inside.top) < uint32_t(inside.height());
    }
};
DotArea s_dot_area;

void find_dot_area()
{
    VduVariables const& v = vdu_variables();
    Surface const& s = g_shadow_screen;
    DotArea& a = s_dot_area;
    std::memcpy(a.viewport, &g_graphics_viewport, 16);
    std::memcpy(&a.dot_size, &v.dot_width, 8);
    a.screen_width = s.width();
    a.screen_height = s.height();
    Rect const& r = g_graphics_viewport;
    // The last pixel a dot may start at in each direction; none when the
    // dot is empty or wider than the room.
    auto fit = [](int32_t low, int32_t high, int32_t limit, int32_t size, int32_t& first) {
        first = std::max(low, 0);
        int64_t last = int64_t(std::min(high, limit)) - size;
        return size >= 1 && last >= first ? uint32_t(last - first + 1) : 0u;
    };
    a.columns = fit(r.left, r.right, a.screen_width, v.dot_width, a.left);
    a.rows = fit(r.top, r.bottom, a.screen_height, v.dot_height, a.top);
    a.inside = intersect(r, s.bounds());
}

// A line, PLOT 0 to 63 with [k] & 3 not 0, from [p1] to [p0], clipped to
// the graphics viewport.
[[gnu::noinline]] void plot_clipped_line(uint8_t k, Point p1, Point p0)
{
    Brush brush = plot_brush(k);
    Surface& s = g_shadow_screen;
    s.set_clip(g_graphics_viewport);
    Pen pen { brush.colour, brush.mix, LineStyle((k >> 4) & 3), 0 };
    s.draw_line(p1, p0, pen);
    if (!(k & 8))
        s.draw_dot(p0, pen);
    invalidate_drawn(spanned(p1, p0));
    s.reset_clip();
}

// The area found anew after the viewport, the screen or the dot size
// changed.
[[gnu::noinline]] void refresh_dot_area()
{
    find_dot_area();
}

// A line, PLOT 0 to 63 with [k] & 3 not 0, from [p1] to [p0]. A solid line
// of the plain mix between points inside the graphics viewport and the
// screen, which is most of them, is stored without clipping.
[[gnu::noinline]] void plot_line(uint8_t k, Point p1, Point p0)
{
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    DotArea const& area = s_dot_area;
    if (!area.holds(s, v)) [[unlikely]]
        refresh_dot_area();
    Brush brush = plot_brush(k);
    if (!(brush.mix == rop::COPY_PEN && (k & 0x30) == 0 && area.holds_point(p1) && area.holds_point(p0))) [[unlikely]] {
        plot_clipped_line(k, p1, p0);
        return;
    }
    s.draw_line_inside(p1, p0, resolve_colour(brush.colour), !(k & 8));
    invalidate_rect(spanned(p1, p0));
}

// A dot, PLOT 64 to 71, at [p0], clipped to the graphics viewport.
[[gnu::noinline]] void plot_clipped_dot(uint8_t k, Point p0)
{
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    Brush brush = plot_brush(k);
    Rect dot { p0.x, p0.y, clamp_pixel(int64_t(p0.x) + v.dot_width), clamp_pixel(int64_t(p0.y) + v.dot_height) };
    s.set_clip(g_graphics_viewport);
    s.fill_rect_mix(dot, brush.colour, brush.mix);
    invalidate_drawn(dot);
    s.reset_clip();
}

// A dot wider than one pixel, or of the mix that leaves the screen, at
// ([x0], [y0]) inside the graphics viewport and the screen.
[[gnu::noinline]] void plot_dot_inside(int32_t x0, int32_t y0, Brush brush)
{
    VduVariables const& v = vdu_variables();
    Rect dot { x0, y0, x0 + v.dot_width, y0 + v.dot_height };
    if (brush.mix == rop::COPY_PEN)
        g_shadow_screen.fill_rect(dot, brush.colour);
    invalidate_rect(dot);
}

void plot_dot(uint8_t k, int32_t x0, int32_t y0);

// A dot plotted after the viewport, the screen or the dot size changed.
[[gnu::noinline]] void plot_dot_anew(uint8_t k, int32_t x0, int32_t y0)
{
    find_dot_area();
    plot_dot(k, x0, y0);
}

// A dot, PLOT 64 to 71, at ([x0], [y0]). One inside the graphics viewport
// and the screen, which is most of them, is stored without clipping in the
// plain mix, and left out in the mix that leaves the screen.
void plot_dot(uint8_t k, int32_t x0, int32_t y0)
{
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    DotArea const& area = s_dot_area;
    if (!area.holds(s, v)) [[unlikely]] {
        plot_dot_anew(k, x0, y0);
        return;
    }
    Brush brush = plot_brush(k);
    if (!(uint32_t(x0) - uint32_t(area.left) < area.columns && uint32_t(y0) - uint32_t(area.top) < area.rows
          && (brush.mix == rop::COPY_PEN || brush.mix == rop::NOP))) [[unlikely]] {
        plot_clipped_dot(k, { x0, y0 });
        return;
    }
    if (brush.mix == rop::COPY_PEN && v.dot_width == 1) [[likely]] {
        s.fill_column_inside(x0, y0, v.dot_height, resolve_colour(brush.colour));
        invalidate_rect(x0, y0, x0 + 1, y0 + v.dot_height);
        return;
    }
    plot_dot_inside(x0, y0, brush);
}

}

void plot(uint8_t k, int32_t x, int32_t y)
{
    VduVariables& v = vdu_variables();
    if (teletext_mode())
        return;
    // The current point, moved to the previous one as one word.
    uint64_t current;
    std::memcpy(&current, &v.gfx_x, 8);
    int32_t x1 = int32_t(uint32_t(current)), y1 = int32_t(uint32_t(current >> 32));
    Pixels a = k & 4 ? absolute_pixels(x, y) : Pixels { int64_t(x1) + (x >> 1), int64_t(y1) - (y >> 1) };
    // The straight path: a line or dot between points within the
    // coordinate limit, whose clamps would change nothing.
    if (k >= 72 || !within_limit(a, x1, y1)) [[unlikely]] {
        plot_figure(k, a);
        return;
    }
    int32_t x0 = int32_t(a.x), y0 = int32_t(a.y);
    std::memcpy(&v.prev_x, &current, 8);
    uint64_t next = uint64_t(uint32_t(x0)) | uint64_t(uint32_t(y0)) << 32;
    std::memcpy(&v.gfx_x, &next, 8);
    if (k < 64) {
        if (k & 3)
            plot_line(k, { x1, y1 }, { x0, y0 });
        return;
    }
    plot_dot(k, x0, y0);
}

void set_graphics_viewport(uint8_t const* p)
{
    auto value = [p](int i) { return int32_t(int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8))); };
    Point bottom_left = absolute_point(value(0), value(1));
    Point top_right = absolute_point(value(2), value(3));
    int32_t left = bottom_left.x, bottom = bottom_left.y, right = top_right.x, top = top_right.y;
    if (!(0 <= left && left <= right && right + 1 <= g_geometry.width && 0 <= top && top <= bottom && bottom + 1 <= g_geometry.height))
        return;
    g_graphics_viewport = { left, top, right + 1, bottom + 1 };
}

void clear_graphics()
{
    if (teletext_mode())
        return;
    VduVariables const& v = vdu_variables();
    Surface& s = g_shadow_screen;
    s.fill_rect_mix(g_graphics_viewport, palette_index(v.gfx_bg_colour), v.gfx_bg_rop);
    invalidate_drawn(g_graphics_viewport);
}

namespace {

[[gnu::always_inline]] inline void expect_comma(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
}

// Reads an integer expression, through its record with the common case
// in line.
[[gnu::always_inline]] inline int32_t read_integer(uint8_t const*& p)
{
    return integer_of(eval_recorded_packed(p));
}

// Reads [count] comma-separated integer expressions into [out] through
// the list's record with operators, else one by one, and records the list.
// A record of the list at [p] is always of [count] arguments: only the
// statement that reads the list makes it.
[[gnu::noinline]] void read_integers_anew(uint8_t const*& p, int32_t* out, uint32_t count)
{
    if (read_recorded_integers(p, out) != 0)
        return;
    uint8_t const* start = p;
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            expect_comma(p);
        out[i] = read_integer(p);
    }
    skip_spaces(p);
    record_integers(start, p, count);
}

// Reads [count] comma-separated integer expressions into [out]: the
// coordinates of the graphics statements, through the list's record with
// the plain case in line.
[[gnu::always_inline]] inline void read_integers(uint8_t const*& p, int32_t (&out)[MAX_ARGUMENTS], uint32_t count)
{
    if (ArgumentRecord const* r = plain_arguments(p)) [[likely]] {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = r->integer(i);
        p += r->end;
        return;
    }
    read_integers_anew(p, out, count);
}

// Sends VDU 25, [k], [x]; [y];.
[[gnu::always_inline]] inline void send_plot(int32_t k, int32_t x, int32_t y)
{
    send_vdu_plot(k, x, y);
}

// Reads x,y and sends PLOT [k] with them, the list not plain or not
// recorded.
[[gnu::noinline]] void plot_statement_anew(uint8_t const*& p, int32_t k)
{
    int32_t a[MAX_ARGUMENTS];
    read_integers_anew(p, a, 2);
    send_plot(k, a[0], a[1]);
}

// Reads x,y and sends PLOT [k] with them.
[[gnu::always_inline]] inline void plot_statement(uint8_t const*& p, int32_t k)
{
    if (ArgumentRecord const* r = plain_arguments(p)) [[likely]] {
        p += r->end;
        send_plot(k, r->integer(0), r->integer(1));
        return;
    }
    plot_statement_anew(p, k);
}

// PLOT k,x,y or PLOT x,y through the list's record with operators, else
// read one argument at a time, the list recorded.
[[gnu::noinline]] void plot_anew(uint8_t const*& p)
{
    int32_t a[MAX_ARGUMENTS];
    uint32_t count = read_recorded_integers(p, a);
    if (count == 3) {
        send_plot(a[0], a[1], a[2]);
        return;
    }
    if (count == 2) {
        send_plot(69, a[0], a[1]);
        return;
    }
    uint8_t const* start = p;
    int32_t first = read_integer(p);
    expect_comma(p);
    int32_t second = read_integer(p);
    skip_spaces(p);
    if (*p != ',') {
        record_integers(start, p, 2);
        send_plot(69, first, second);
        return;
    }
    ++p;
    int32_t third = read_integer(p);
    skip_spaces(p);
    record_integers(start, p, 3);
    send_plot(first, second, third);
}

// True, and the keyword passed, when [p] is at FILL.
bool read_fill(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != token(Token::Fill))
        return false;
    ++p;
    return true;
}

}

void exec_plot(uint8_t const*& p)
{
    if (ArgumentRecord const* r = plain_arguments(p)) [[likely]] {
        p += r->end;
        if (r->count == 3) [[likely]]
            send_plot(r->integer(0), r->integer(1), r->integer(2));
        else
            send_plot(69, r->integer(0), r->integer(1));
        return;
    }
    plot_anew(p);
}

void exec_move(uint8_t const*& p)
{
    plot_statement(p, 4);
}

void exec_draw(uint8_t const*& p)
{
    plot_statement(p, 5);
}

void exec_fill(uint8_t const*& p)
{
    plot_statement(p, 133);
}

void exec_line_drawing(uint8_t const*& p)
{
    int32_t a[MAX_ARGUMENTS];
    read_integers(p, a, 4);
    send_plot(4, a[0], a[1]);
    send_plot(5, a[2], a[3]);
}

void exec_circle(uint8_t const*& p)
{
    bool fill = read_fill(p);
    int32_t a[MAX_ARGUMENTS];
    read_integers(p, a, 3);
    send_plot(4, a[0], a[1]);
    send_plot(fill ? 153 : 145, a[2], 0);
}

void exec_ellipse(uint8_t const*& p)
{
    bool fill = read_fill(p);
    int32_t a[MAX_ARGUMENTS];
    read_integers(p, a, 4);
    send_plot(4, a[0], a[1]);
    send_plot(0, a[2], 0);
    send_plot(fill ? 201 : 193, -a[2], a[3]);
}

void exec_rectangle(uint8_t const*& p)
{
    bool fill = read_fill(p);
    int32_t a[MAX_ARGUMENTS];
    read_integers(p, a, 3);
    a[3] = a[2];
    if (*p == ',') {
        ++p;
        a[3] = eval_recorded_integer(p);
        skip_spaces(p);
    }
    int32_t x = a[0], y = a[1], w = a[2], h = a[3];
    send_plot(4, x, y);
    if (*p == token(Token::To)) {
        ++p;
        int32_t to[MAX_ARGUMENTS];
        read_integers(p, to, 2);
        send_plot(0, w, h);
        send_plot(fill ? 189 : 190, to[0], to[1]);
        return;
    }
    if (fill) {
        send_plot(97, w, h);
        return;
    }
    send_plot(9, w, 0);
    send_plot(9, 0, h);
    send_plot(9, -w, 0);
    send_plot(9, 0, -h);
}

void exec_origin(uint8_t const*& p)
{
    int32_t a[MAX_ARGUMENTS];
    read_integers(p, a, 2);
    for (uint8_t byte : { uint8_t(29), uint8_t(a[0]), uint8_t(a[0] >> 8), uint8_t(a[1]), uint8_t(a[1] >> 8) })
        oswrch(byte);
}

void exec_clg(uint8_t const*&)
{
    oswrch(16);
}

namespace {

// Reads x,y) and returns the pixel at that graphics point, or nothing
// outside the graphics viewport.
bool read_pixel(uint8_t const*& p, uint32_t& colour)
{
    int32_t x = eval_recorded_integer(p);
    expect_comma(p);
    int32_t y = eval_recorded_integer(p);
    skip_spaces(p);
    if (*p != ')')
        raise(Error::MissingBracket);
    ++p;
    Point at = absolute_point(x, y);
    Rect const& r = g_graphics_viewport;
    if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom || !g_shadow_screen.exists())
        return false;
    colour = g_shadow_screen.row(at.y)[at.x];
    return true;
}

}

Packed fn_point(uint8_t const*& p)
{
    uint32_t colour;
    if (!read_pixel(p, colour))
        return pack_integer(-1);
    return pack_integer(int8_t(nearest_palette_entry(colour)));
}

Packed eval_tint_function(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != '(')
        raise(Error::SyntaxError);
    ++p;
    uint32_t colour;
    if (!read_pixel(p, colour))
        return pack_integer(-1);
    // The pixel as 0x00BBGGRR.
    uint32_t bgr = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    return pack_integer(int32_t(bgr));
}

}
