#include "core/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zub {

Surface g_shadow_screen;

namespace {

// Sets [count] pixels from [p] to [value]: the row loop of every solid
// fill, four pixels to a store where SSE2 is there.
inline void fill_row(uint32_t* p, int32_t count, uint32_t value)
{
#if defined(__SSE2__)
    __m128i v = _mm_set1_epi32(int32_t(value));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), v);
    }
    for (; i < count; ++i)
        p[i] = value;
#else
    std::fill_n(p, count, value);
#endif
}

}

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
    for (int32_t y = 0; y < height; ++y)
        fill_row(row(y), width, WHITE);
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

namespace {

// Combines [count] pixels from [p] with [pen] by [mix]; one loop per common
// mix so that none tests the mix per pixel.
inline void mix_row(uint32_t* p, int32_t count, uint32_t pen, uint8_t mix)
{
    switch (mix) {
    case rop::COPY_PEN:
        fill_row(p, count, pen);
        return;
    case rop::NOP:
        return;
    case rop::XOR_PEN:
        for (int32_t i = 0; i < count; ++i)
            p[i] ^= pen;
        return;
    case rop::MERGE_PEN:
        for (int32_t i = 0; i < count; ++i)
            p[i] |= pen;
        return;
    case rop::MASK_PEN:
        for (int32_t i = 0; i < count; ++i)
            p[i] &= pen;
        return;
    default:
        for (int32_t i = 0; i < count; ++i)
            p[i] = mix_pixel(pen, p[i], mix);
        return;
    }
}

// Division rounding towards minus and plus infinity, for [d] > 0.
inline int64_t floor_div(int64_t n, int64_t d)
{
    int64_t q = n / d;
    return q * d > n ? q - 1 : q;
}

inline int64_t ceil_div(int64_t n, int64_t d)
{
    int64_t q = n / d;
    return q * d < n ? q + 1 : q;
}

int64_t clamp_coordinate(int64_t v)
{
    return std::clamp<int64_t>(v, -COORDINATE_LIMIT, COORDINATE_LIMIT);
}

}

void Surface::fill_rect(Rect rect, Colour colour)
{
    Rect r = intersect(rect, m_clip);
    if (r.empty())
        return;
    uint32_t value = resolve_colour(colour);
    for (int32_t y = r.top; y < r.bottom; ++y)
        fill_row(row(y) + r.left, r.width(), value);
}

void Surface::fill_rect_mix(Rect rect, Colour colour, uint8_t mix)
{
    Rect r = intersect(rect, m_clip);
    if (r.empty() || mix == rop::NOP)
        return;
    uint32_t pen = resolve_colour(colour);
    for (int32_t y = r.top; y < r.bottom; ++y)
        mix_row(row(y) + r.left, r.width(), pen, mix);
}

void Surface::span(int32_t y, int32_t x0, int32_t x1, uint32_t pen, uint8_t mix)
{
    mix_row(row(y) + x0, x1 - x0, pen, mix);
}

void Surface::clipped_span(int32_t y, int64_t x0, int64_t x1, uint32_t pen, uint8_t mix)
{
    if (y < m_clip.top || y >= m_clip.bottom)
        return;
    x0 = std::max<int64_t>(x0, m_clip.left);
    x1 = std::min<int64_t>(x1, m_clip.right);
    if (x0 < x1)
        span(y, int32_t(x0), int32_t(x1), pen, mix);
}

namespace {

// The line patterns: [length] pixels, bit i of [bits] set where pixel i of
// the pattern is drawn.
struct LinePattern {
    uint32_t bits;
    uint32_t length;
};
constexpr LinePattern s_patterns[4] = {
    { 1, 1 },                    // solid
    { 0x3, 4 },                  // dot: 2 on, 2 off
    { 0xFFF, 16 },               // dash: 12 on, 4 off
    { 0xFFF | 0x3 << 16, 22 },   // dash-dot: 12 on, 4 off, 2 on, 4 off
};

}

void Surface::draw_line(Point from, Point to, Pen& pen)
{
    int64_t x0 = clamp_coordinate(from.x), y0 = clamp_coordinate(from.y);
    int64_t dx = clamp_coordinate(to.x) - x0, dy = clamp_coordinate(to.y) - y0;
    int64_t steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0 || m_clip.empty())
        return;
    LinePattern pattern = s_patterns[int(pen.style) & 3];
    uint32_t phase = pen.phase % pattern.length;
    pen.phase = uint32_t((phase + uint64_t(steps)) % pattern.length);
    if (pen.mix == rop::NOP)
        return;
    uint32_t colour = resolve_colour(pen.colour);

    // Pixel i of the line lies at major x0 + i (or minus i) and at minor
    // y0 + round(dy i / steps), halves rounded up: the same pixels however
    // much of the line is clipped away.
    bool x_major = std::abs(dx) >= std::abs(dy);
    int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
    int64_t minor_delta = x_major ? dy : dx;
    int64_t low = x_major ? m_clip.left : m_clip.top, high = x_major ? m_clip.right : m_clip.bottom;
    // The steps whose major coordinate lies inside the clip rectangle.
    int64_t first, last;
    if (major_step > 0) {
        first = low - major0;
        last = high - 1 - major0;
    } else {
        first = major0 - (high - 1);
        last = major0 - low;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    if (first > last)
        return;
    int64_t denominator = 2 * steps;
    int64_t numerator = 2 * minor_delta * first + steps;
    int64_t minor = minor0 + floor_div(numerator, denominator);
    int64_t remainder = numerator - floor_div(numerator, denominator) * denominator;
    int64_t increment = 2 * minor_delta;
    uint32_t bit = uint32_t((phase + uint64_t(first)) % pattern.length);
    Rect clip = m_clip;
    // The step loop, made once for solid lines (no pattern to follow) and
    // once for patterns, each with the store of the mix; the carry into
    // the minor coordinate is taken without a branch.
    auto walk = [&](auto solid, auto store) {
        int64_t major = major0 + major_step * first;
        for (int64_t i = first; i <= last; ++i, major += major_step) {
            if (solid || (pattern.bits >> bit & 1)) {
                int64_t x = x_major ? major : minor, y = x_major ? minor : major;
                if (uint64_t(x - clip.left) < uint64_t(clip.width()) && uint64_t(y - clip.top) < uint64_t(clip.height()))
                    store(row(int32_t(y)) + x);
            }
            if (!solid && ++bit == pattern.length)
                bit = 0;
            remainder += increment;
            int64_t carry = int64_t(remainder >= denominator) - int64_t(remainder < 0);
            minor += carry;
            remainder -= carry * denominator;
        }
    };
    // A solid line whose first and last pixels inside the major range also
    // lie inside the minor one has every pixel between them inside the
    // clip rectangle: it steps through the pixels by their offsets, the
    // minor coordinate moving only one way.
    int64_t minor_low = x_major ? clip.top : clip.left, minor_high = x_major ? clip.bottom : clip.right;
    int64_t minor_last = minor0 + floor_div(2 * minor_delta * last + steps, denominator);
    bool inside = minor >= minor_low && minor < minor_high && minor_last >= minor_low && minor_last < minor_high;
    auto walk_inside = [&](auto store) {
        int64_t width = m_width;
        int64_t major = major0 + major_step * first;
        int64_t offset = x_major ? minor * width + major : major * width + minor;
        int64_t major_stride = x_major ? major_step : major_step * width;
        int64_t minor_stride = x_major ? width : 1;
        // Counted from the other end when the minor coordinate falls, so
        // that a carry is always the remainder reaching the denominator.
        int64_t add = increment, part = remainder;
        if (increment < 0) {
            add = -increment;
            part = denominator - 1 - remainder;
            minor_stride = -minor_stride;
        }
        for (int64_t i = first; i <= last; ++i) {
            store(m_pixels + offset);
            offset += major_stride;
            part += add;
            if (part >= denominator) {
                part -= denominator;
                offset += minor_stride;
            }
        }
    };
    auto run = [&](auto store) {
        if (pattern.length == 1 && inside)
            walk_inside(store);
        else if (pattern.length == 1)
            walk(std::true_type {}, store);
        else
            walk(std::false_type {}, store);
    };
    uint8_t mix = pen.mix;
    if (mix == rop::COPY_PEN)
        run([colour](uint32_t* p) { *p = colour; });
    else
        run([colour, mix](uint32_t* p) { *p = mix_pixel(colour, *p, mix); });
}

void Surface::draw_line_inside(Point from, Point to, uint32_t pixel, bool last)
{
    // The points lie on the surface, so every difference fits 32 bits.
    int32_t dx = to.x - from.x, dy = to.y - from.y;
    int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    bool x_major = adx >= ady;
    int32_t steps = x_major ? adx : ady;
    ptrdiff_t offset = ptrdiff_t(from.y) * m_width + from.x;
    if (steps == 0) {
        if (last)
            m_pixels[offset] = pixel;
        return;
    }
    // As draw_line's walk inside the clip from its first step: pixel i has
    // the minor coordinate moved by round(delta i / steps), halves up,
    // counted from the other end when it falls.
    int32_t delta = x_major ? dy : dx;
    ptrdiff_t major_stride = x_major ? (dx < 0 ? -1 : 1) : (dy < 0 ? -ptrdiff_t(m_width) : m_width);
    ptrdiff_t minor_stride = x_major ? m_width : 1;
    int32_t denominator = 2 * steps, add = 2 * delta, part = steps;
    if (add < 0) {
        add = -add;
        part = denominator - 1 - steps;
        minor_stride = -minor_stride;
    }
    int32_t count = steps + (last ? 1 : 0);
    for (int32_t i = 0;;) {
        m_pixels[offset] = pixel;
        if (++i == count)
            return;
        offset += major_stride;
        part += add;
        if (part >= denominator) {
            part -= denominator;
            offset += minor_stride;
        }
    }
}

void Surface::draw_dot(Point at, Pen& pen)
{
    // A line of one step: its one pixel is [at], drawn where the pattern
    // has it.
    if (m_clip.empty())
        return;
    LinePattern pattern = s_patterns[int(pen.style) & 3];
    uint32_t phase = pen.phase % pattern.length;
    pen.phase = (phase + 1) % pattern.length;
    if (pen.mix == rop::NOP || !(pattern.bits >> phase & 1))
        return;
    if (at.x < m_clip.left || at.x >= m_clip.right || at.y < m_clip.top || at.y >= m_clip.bottom)
        return;
    uint32_t* p = row(at.y) + at.x;
    *p = mix_pixel(resolve_colour(pen.colour), *p, pen.mix);
}

void Surface::fill_polygon(Point const* points, int count, Colour colour, uint8_t mix)
{
    if (count < 3 || mix == rop::NOP || m_clip.empty())
        return;
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        top = std::min(top, clamp_coordinate(points[i].y));
        bottom = std::max(bottom, clamp_coordinate(points[i].y));
    }
    top = std::max<int64_t>(top, m_clip.top);
    bottom = std::min<int64_t>(bottom, m_clip.bottom);
    uint32_t pen = resolve_colour(colour);
    std::vector<int64_t> crossings;
    crossings.reserve(size_t(count));
    for (int64_t y = top; y < bottom; ++y) {
        // Each edge crossing the row's centre line y + 1/2 gives the first
        // pixel whose centre lies at or right of the crossing.
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            Point a = points[i], b = points[(i + 1) % count];
            int64_t ax = clamp_coordinate(a.x), ay = clamp_coordinate(a.y);
            int64_t bx = clamp_coordinate(b.x), by = clamp_coordinate(b.y);
            if (ay == by)
                continue;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            if (y < ay || y >= by)
                continue;
            // The crossing is ax + (bx - ax) (2y + 1 - 2ay) / d with
            // d = 2 (by - ay); the first pixel is ceil(crossing - 1/2).
            int64_t d = 2 * (by - ay);
            int64_t numerator = ax * d + (bx - ax) * (2 * y + 1 - 2 * ay);
            crossings.push_back(ceil_div(2 * numerator - d, 2 * d));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            clipped_span(int32_t(y), crossings[i], crossings[i + 1], pen, mix);
    }
}

namespace {

// The rows of an ellipse inscribed in a box: row y holds the pixels whose
// centres lie inside it, from first(y) to last(y) inclusive. Coordinates
// are doubled so that the centre, on a pixel corner or a pixel centre, is
// whole.
class EllipseRows {
public:
    explicit EllipseRows(Rect box)
        : m_sum_x(int64_t(box.left) + box.right)
        , m_sum_y(int64_t(box.top) + box.bottom)
        , m_width(int64_t(box.right) - box.left)
        , m_height(int64_t(box.bottom) - box.top)
    {
    }

    bool empty() const { return m_width <= 0 || m_height <= 0; }

    // Fills [first] and [last] with row [y]'s pixels; false when it has none.
    bool row(int64_t y, int64_t& first, int64_t& last) const
    {
        // With X = 2x + 1 - sum_x and Y likewise, a centre is inside when
        // X^2 H^2 + Y^2 W^2 <= W^2 H^2.
        int64_t ry = 2 * y + 1 - m_sum_y;
        if (ry < -m_height || ry > m_height)
            return false;
        long double w2 = (long double)m_width * m_width, h2 = (long double)m_height * m_height;
        long double limit = w2 * (h2 - (long double)ry * ry);
        auto inside = [&](int64_t rx) { return (long double)rx * rx * h2 <= limit; };
        int64_t rx = int64_t(std::sqrt(std::max<long double>(limit / h2, 0)));
        while (rx > 0 && !inside(rx))
            --rx;
        while (inside(rx + 1))
            ++rx;
        // X runs over values of the parity of 1 - sum_x.
        first = ceil_div(m_sum_x - 1 - rx, 2);
        last = floor_div(m_sum_x - 1 + rx, 2);
        return first <= last;
    }

    double centre_x() const { return double(m_sum_x) / 2; }
    double centre_y() const { return double(m_sum_y) / 2; }
    double semi_x() const { return double(m_width) / 2; }
    double semi_y() const { return double(m_height) / 2; }

private:
    int64_t m_sum_x, m_sum_y, m_width, m_height;
};

Rect clamped_box(Rect box)
{
    return { int32_t(clamp_coordinate(box.left)), int32_t(clamp_coordinate(box.top)),
             int32_t(clamp_coordinate(box.right)), int32_t(clamp_coordinate(box.bottom)) };
}

// Calls [pixels](y, x0, x1) for the outline runs [x0, x1) of the ellipse
// rows of [box] that [clip] leaves: the pixels of each row not covered by
// both of its neighbours, which are the first and last pixels at least.
template<typename Pixels>
void for_outline(Rect box, Rect clip, Pixels pixels)
{
    EllipseRows rows(clamped_box(box));
    if (rows.empty())
        return;
    int64_t top = std::max<int64_t>(clamp_coordinate(box.top), clip.top);
    int64_t bottom = std::min<int64_t>(clamp_coordinate(box.bottom), clip.bottom);
    for (int64_t y = top; y < bottom; ++y) {
        int64_t first, last;
        if (!rows.row(y, first, last))
            continue;
        // The pixels inside both neighbour rows, which are no outline.
        int64_t f1, l1, f2, l2;
        int64_t inner_first = first + 1, inner_last = last - 1;
        if (rows.row(y - 1, f1, l1) && rows.row(y + 1, f2, l2)) {
            inner_first = std::max({ inner_first, f1, f2 });
            inner_last = std::min({ inner_last, l1, l2 });
        } else {
            inner_first = last + 1;
            inner_last = last;
        }
        if (inner_first > inner_last) {
            pixels(y, first, last + 1);
        } else {
            pixels(y, first, inner_first);
            pixels(y, inner_last + 1, last + 1);
        }
    }
}

}

void Surface::fill_ellipse(Rect box, Colour colour, uint8_t mix)
{
    box = clamped_box(box);
    EllipseRows rows(box);
    if (rows.empty() || mix == rop::NOP)
        return;
    uint32_t pen = resolve_colour(colour);
    int32_t top = std::max(box.top, m_clip.top), bottom = std::min(box.bottom, m_clip.bottom);
    for (int32_t y = top; y < bottom; ++y) {
        int64_t first, last;
        if (rows.row(y, first, last))
            clipped_span(y, first, last + 1, pen, mix);
    }
}

void Surface::draw_ellipse(Rect box, Pen const& pen)
{
    if (pen.mix == rop::NOP)
        return;
    uint32_t colour = resolve_colour(pen.colour);
    for_outline(box, m_clip, [&](int64_t y, int64_t x0, int64_t x1) { clipped_span(int32_t(y), x0, x1, colour, pen.mix); });
}

namespace {

// The ray directions of an arc, y upwards, and the test whether a
// direction lies counter-clockwise from the start at most as far as the end.
class ArcRange {
public:
    ArcRange(double sx, double sy, double ex, double ey)
    {
        if (sx == 0 && sy == 0)
            sx = 1;
        if (ex == 0 && ey == 0)
            ex = 1;
        m_sx = sx;
        m_sy = sy;
        m_ex = ex;
        m_ey = ey;
        double c = sx * ey - sy * ex;
        m_whole = c == 0 && sx * ex + sy * ey > 0;
        m_narrow = c > 0;
    }

    bool whole() const { return m_whole; }

    bool contains(double x, double y) const
    {
        if (m_whole)
            return true;
        double from_start = m_sx * y - m_sy * x;
        double to_end = x * m_ey - y * m_ex;
        if (m_narrow)
            return from_start >= 0 && to_end >= 0;
        // A range of half a turn or more: everything but the open range
        // from the end round to the start.
        double from_end = m_ex * y - m_ey * x;
        double to_start = x * m_sy - y * m_sx;
        return !(from_end > 0 && to_start > 0);
    }

    // The point where the ray of direction ([x], [y]) leaves the ellipse
    // of semi-axes [a] and [b].
    static void on_ellipse(double& x, double& y, double a, double b)
    {
        double t = 1 / std::sqrt((x / a) * (x / a) + (y / b) * (y / b));
        x *= t;
        y *= t;
    }

    double m_sx, m_sy, m_ex, m_ey;

private:
    bool m_whole;
    bool m_narrow;
};

}

void Surface::draw_arc(Rect box, Point start, Point end, ArcFigure figure, Colour colour, uint8_t mix)
{
    box = clamped_box(box);
    EllipseRows rows(box);
    if (rows.empty() || mix == rop::NOP)
        return;
    uint32_t pen = resolve_colour(colour);
    double cx = rows.centre_x(), cy = rows.centre_y();
    ArcRange range(clamp_coordinate(start.x) - cx, cy - clamp_coordinate(start.y), clamp_coordinate(end.x) - cx, cy - clamp_coordinate(end.y));
    // Each pixel is tested at its centre, relative to the box's centre.
    auto draw_if = [&](int64_t y, int64_t x0, int64_t x1, auto inside) {
        x0 = std::max<int64_t>(x0, m_clip.left);
        x1 = std::min<int64_t>(x1, m_clip.right);
        if (y < m_clip.top || y >= m_clip.bottom)
            return;
        uint32_t* p = row(int32_t(y));
        for (int64_t x = x0; x < x1; ++x)
            if (inside(double(x) + 0.5 - cx, cy - (double(y) + 0.5)))
                p[x] = mix_pixel(pen, p[x], mix);
    };
    if (figure == ArcFigure::Arc) {
        for_outline(box, m_clip, [&](int64_t y, int64_t x0, int64_t x1) {
            draw_if(y, x0, x1, [&](double x, double y) { return range.contains(x, y); });
        });
        return;
    }
    // A chord keeps the side of the line between the arc's end points on
    // which the arc lies, its right going from start to end.
    double sx = range.m_sx, sy = range.m_sy, ex = range.m_ex, ey = range.m_ey;
    ArcRange::on_ellipse(sx, sy, rows.semi_x(), rows.semi_y());
    ArcRange::on_ellipse(ex, ey, rows.semi_x(), rows.semi_y());
    double chord_x = ex - sx, chord_y = ey - sy;
    int32_t top = std::max(box.top, m_clip.top), bottom = std::min(box.bottom, m_clip.bottom);
    for (int32_t y = top; y < bottom; ++y) {
        int64_t first, last;
        if (!rows.row(y, first, last))
            continue;
        if (range.whole()) {
            clipped_span(y, first, last + 1, pen, mix);
        } else if (figure == ArcFigure::Pie) {
            draw_if(y, first, last + 1, [&](double x, double y) { return range.contains(x, y); });
        } else {
            draw_if(y, first, last + 1, [&](double x, double y) { return chord_x * (y - sy) - chord_y * (x - sx) <= 0; });
        }
    }
}

void Surface::flood_fill(int32_t x, int32_t y, FloodType type, Colour boundary, Colour colour, uint8_t mix)
{
    Rect clip = m_clip;
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
        return;
    uint32_t target = resolve_colour(boundary);
    bool surface = type == FloodType::Surface;
    // A pixel is filled once: [done] marks it, so that a mix that turns a
    // pixel into one of the area's colours cannot fill it again.
    int32_t width = clip.width();
    std::vector<uint8_t> done(size_t(width) * size_t(clip.height()));
    auto wanted = [&](int32_t px, int32_t py) {
        return !done[size_t(py - clip.top) * size_t(width) + size_t(px - clip.left)] && (row(py)[px] == target) == surface;
    };
    if (!wanted(x, y))
        return;
    uint32_t pen = resolve_colour(colour);
    std::vector<Point> stack;
    stack.push_back({ x, y });
    while (!stack.empty()) {
        Point seed = stack.back();
        stack.pop_back();
        if (!wanted(seed.x, seed.y))
            continue;
        int32_t left = seed.x, right = seed.x + 1;
        while (left > clip.left && wanted(left - 1, seed.y))
            --left;
        while (right < clip.right && wanted(right, seed.y))
            ++right;
        std::memset(&done[size_t(seed.y - clip.top) * size_t(width) + size_t(left - clip.left)], 1, size_t(right - left));
        // Each run of wanted pixels in the rows above and below gets a seed.
        for (int32_t ny : { seed.y - 1, seed.y + 1 }) {
            if (ny < clip.top || ny >= clip.bottom)
                continue;
            bool in_run = false;
            for (int32_t nx = left; nx < right; ++nx) {
                bool w = wanted(nx, ny);
                if (w && !in_run)
                    stack.push_back({ nx, ny });
                in_run = w;
            }
        }
        span(seed.y, left, right, pen, mix);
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

void Surface::stretch_rect(Surface const& source, Rect from, Rect to)
{
    if (from.empty() || to.empty())
        return;
    Rect dst = intersect(to, m_clip);
    if (dst.empty())
        return;
    // Source coordinate of destination pixel d: from.left + floor((2 (d -
    // to.left) + 1) * from.width / (2 to.width)), in 64 bits.
    int64_t fw = from.width(), fh = from.height(), tw = to.width(), th = to.height();
    for (int32_t y = dst.top; y < dst.bottom; ++y) {
        int64_t sy = from.top + (2 * int64_t(y - to.top) + 1) * fh / (2 * th);
        if (sy < 0 || sy >= source.height())
            continue;
        uint32_t const* s = source.row(int32_t(sy));
        uint32_t* d = row(y);
        for (int32_t x = dst.left; x < dst.right; ++x) {
            int64_t sx = from.left + (2 * int64_t(x - to.left) + 1) * fw / (2 * tw);
            if (sx >= 0 && sx < source.width())
                d[x] = s[sx];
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

#if defined(__SSE2__)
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
#endif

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
#if defined(__SSE2__)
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
#endif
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
