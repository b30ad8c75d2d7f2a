/*
 * Draws on small surfaces and compares the result with single pixels, with a picture written as
 * text, or with a second surface drawn another way. Copies are checked against a pattern that
 * gives each pixel its own value, figures against rows of characters. A new surface is white, and
 * many checks of untouched pixels rest on that. The clip rectangle belongs to a surface and holds
 * until it is reset, while the palette is shared by all the tests, so a test that changes an entry
 * resets it before it ends.
 */
#include "check.h"
#include "core/palette.h"
#include "core/surface.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace zub;

namespace {

// Every pixel different, so a misplaced copy shows.
uint32_t pattern(int32_t x, int32_t y)
{
    // Pixel (3, 4) holds 4003. The values stay distinct as long as a surface is at most 1000
    // pixels wide.
    return uint32_t(y * 1000 + x);
}

// Writes through row() and not through the drawing methods, so no fill or copy under test takes
// part in setting up the pixels.
void paint_pattern(Surface& s)
{
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x)
            s.row(y)[x] = pattern(x, y);
}

// Checks [s] against moving the pattern's rectangle [from] to ([dx], [dy])
// combined by [combine]; pixels outside the destination keep the pattern.
template<typename Combine>
bool moved_correctly(Surface const& s, Rect from, int32_t dx, int32_t dy, Combine combine)
{
    // Works backwards from each destination pixel to its source. With the rectangle { 3, 4, 13, 12
    // } moved by (2, 3), pixel (5, 7) looks back to (3, 4) and expects 4003 for a plain copy,
    // while (4, 7) looks back to (2, 4), outside the rectangle, and keeps 7004. Both operands come
    // from the pattern and not from the surface, so a copy that reads pixels it has already
    // overwritten is found out.
    for (int32_t y = 0; y < s.height(); ++y) {
        for (int32_t x = 0; x < s.width(); ++x) {
            int32_t sx = x - dx, sy = y - dy;
            bool inside = sx >= from.left && sx < from.right && sy >= from.top && sy < from.bottom;
            uint32_t expected = inside ? combine(pattern(x, y), pattern(sx, sy)) : pattern(x, y);
            if (s.row(y)[x] != expected)
                return false;
        }
    }
    return true;
}

// The combining functions take the old destination pixel first and the source pixel second, the
// order in which moved_correctly passes them.
uint32_t copy(uint32_t, uint32_t source) { return source; }
uint32_t exclusive_or(uint32_t dest, uint32_t source) { return dest ^ source; }

}

TEST(palette_start_up_colours)
{
    reset_palette();
    CHECK_EQ(resolve_colour(palette_index(7)), rgb(200, 200, 200));
    CHECK_EQ(resolve_colour(palette_index(9)), rgb(248, 56, 56));
    // Written as 15 + 16 because an index past the sixteen entries is expected to wrap round, here
    // to entry 15.
    CHECK_EQ(resolve_colour(palette_index(15 + 16)), rgb(248, 248, 248));
    // A colour that is no palette index resolves to itself, with red in the highest of the three
    // bytes. Checks further down compare pixels with such hexadecimal values.
    CHECK_EQ(resolve_colour(rgb(1, 2, 3)), 0x010203u);
    // A palette index resolves when drawn, so a changed entry recolours
    // only later drawing.
    Surface s;
    CHECK(s.create(4, 1));
    s.fill_rect({ 0, 0, 1, 1 }, palette_index(3));
    set_palette_entry(3, rgb(9, 9, 9));
    s.fill_rect({ 1, 0, 2, 1 }, palette_index(3));
    CHECK_EQ(s.pixel(0, 0), rgb(200, 200, 0));
    CHECK_EQ(s.pixel(1, 0), rgb(9, 9, 9));
    // Entry 3 would otherwise stay changed for the tests that run after this one.
    reset_palette();
}

TEST(fill_excludes_right_and_bottom_edges_and_clips)
{
    Surface s;
    CHECK(s.create(10, 10));
    CHECK_EQ(s.pixel(9, 9), WHITE);
    s.fill_rect({ 2, 3, 5, 6 }, rgb(1, 0, 0));
    CHECK_EQ(s.pixel(2, 3), 0x010000u);
    CHECK_EQ(s.pixel(4, 5), 0x010000u);
    CHECK_EQ(s.pixel(5, 5), WHITE);
    CHECK_EQ(s.pixel(4, 6), WHITE);
    CHECK_EQ(s.pixel(1, 3), WHITE);
    // The clip rectangle leaves out its right and bottom edges too: of the large fill, (2, 2) is
    // drawn, (3, 2) stays white and (2, 3) keeps the colour of the first fill.
    s.set_clip({ 0, 0, 3, 3 });
    s.fill_rect({ -5, -5, 100, 100 }, rgb(0, 0, 2));
    s.reset_clip();
    CHECK_EQ(s.pixel(2, 2), 0x000002u);
    CHECK_EQ(s.pixel(3, 2), WHITE);
    CHECK_EQ(s.pixel(2, 3), 0x010000u);
}

TEST(overlapping_copies_in_every_direction)
{
    struct Move {
        int32_t dx, dy;
    };
    // The rectangle is 10 by 8 pixels and each move is shorter than that, so source and
    // destination overlap and the order of copying matters. The move by -4 puts column 3 at x =
    // -1, off the surface, so it also checks that this column is cut off.
    Rect from { 3, 4, 13, 12 };
    for (Move m : { Move { 2, 3 }, Move { -2, -3 }, Move { 4, 0 }, Move { -4, 0 }, Move { 0, 1 }, Move { 0, -1 }, Move { 3, -2 } }) {
        Surface s;
        CHECK(s.create(20, 16));
        paint_pattern(s);
        s.copy_rect(s, from, from.left + m.dx, from.top + m.dy, RasterOp::Copy);
        CHECK(moved_correctly(s, from, m.dx, m.dy, copy));
        // The copy has overwritten part of the pattern, which has to be whole again before the
        // second operation.
        paint_pattern(s);
        s.copy_rect(s, from, from.left + m.dx, from.top + m.dy, RasterOp::Xor);
        CHECK(moved_correctly(s, from, m.dx, m.dy, exclusive_or));
    }
}

TEST(copy_between_surfaces_clips_both_sides)
{
    Surface a, b;
    CHECK(a.create(8, 8));
    CHECK(b.create(8, 8));
    paint_pattern(a);
    b.fill_rect(b.bounds(), rgb(0, 0, 0));
    // The source runs off a's left edge and the destination off b's bottom.
    b.copy_rect(a, { -2, 0, 3, 4 }, 1, 6, RasterOp::Or);
    // Source column 0 lands at 1 + 2 = 3, since two columns of the rectangle lie left of a. Column
    // 2 is its last and lands at 5, and only source rows 0 and 1 fit above b's bottom edge. Pixels
    // (2, 6) and (6, 6) would come from columns -1 and 3, so they stay black. OR over black gives
    // the source value itself.
    CHECK_EQ(b.pixel(3, 6), pattern(0, 0));
    CHECK_EQ(b.pixel(5, 7), pattern(2, 1));
    CHECK_EQ(b.pixel(2, 6), 0u);
    CHECK_EQ(b.pixel(6, 6), 0u);
    // AND over white likewise gives the source value, so the pattern can be compared directly.
    b.fill_rect(b.bounds(), rgb(255, 255, 255));
    b.copy_rect(a, { 0, 0, 8, 8 }, 0, 0, RasterOp::And);
    CHECK_EQ(b.pixel(7, 7), pattern(7, 7));
}

TEST(scroll_moves_rows_inside_the_rectangle_only)
{
    Surface s;
    CHECK(s.create(6, 8));
    paint_pattern(s);
    // A negative distance moves rows up: row 2 takes row 4, and row 4 takes row 6, the last row
    // inside. Rows 5 and 6 would need rows 7 and 8, outside the rectangle, so they keep their
    // pixels.
    s.scroll_rect({ 1, 2, 5, 7 }, -2);
    CHECK_EQ(s.pixel(1, 2), pattern(1, 4));
    CHECK_EQ(s.pixel(4, 4), pattern(4, 6));
    CHECK_EQ(s.pixel(4, 5), pattern(4, 5)); // uncovered rows stay
    CHECK_EQ(s.pixel(0, 2), pattern(0, 2)); // outside the rectangle
    CHECK_EQ(s.pixel(1, 1), pattern(1, 1));
    paint_pattern(s);
    s.scroll_rect({ 0, 0, 6, 8 }, 3);
    CHECK_EQ(s.pixel(2, 3), pattern(2, 0));
    CHECK_EQ(s.pixel(2, 7), pattern(2, 4));
}

TEST(glyph_cells_are_drawn_opaquely_and_transparently)
{
    // A 3 x 2 glyph: X.X / .X. in a 4 x 3 cell.
    uint8_t const bits[2] = { 0xA0, 0x40 };
    // The highest bit is the leftmost pixel: 0xA0 is 1010 0000, which gives X.X over three
    // columns. The fields are the bits, the width, the height and the bytes in a row.
    GlyphMask glyph { bits, 3, 2, 1 };
    Surface s;
    CHECK(s.create(8, 4));
    s.set_text_colour(palette_index(1));
    s.set_background_colour(rgb(0, 0, 7));
    s.draw_glyph_opaque(1, 1, 4, 3, glyph);
    uint32_t fg = rgb(200, 0, 0), bg = rgb(0, 0, 7);
    // The text colour is palette index 1, resolved when a glyph is drawn, so the palette is reset
    // before the drawing that is checked. An opaque drawing sets each pixel of its cell, so
    // nothing of the first one remains.
    reset_palette();
    s.draw_glyph_opaque(1, 1, 4, 3, glyph);
    // The cell covers columns 1 to 4 and rows 1 to 3. Its fourth column and third row lie beyond
    // the glyph and take the background colour.
    std::vector<uint32_t> row1 = { WHITE, fg, bg, fg, bg, WHITE };
    std::vector<uint32_t> row2 = { WHITE, bg, fg, bg, bg, WHITE };
    std::vector<uint32_t> row3 = { WHITE, bg, bg, bg, bg, WHITE };
    for (int32_t x = 0; x < 6; ++x) {
        CHECK_EQ(s.pixel(x, 1), row1[x]);
        CHECK_EQ(s.pixel(x, 2), row2[x]);
        CHECK_EQ(s.pixel(x, 3), row3[x]);
        CHECK_EQ(s.pixel(x, 0), WHITE);
    }
    // Transparent drawing leaves the clear bits alone and clips at the edge.
    s.draw_glyph_transparent(6, 0, glyph, rgb(0, 5, 0));
    CHECK_EQ(s.pixel(6, 0), 0x000500u);
    CHECK_EQ(s.pixel(7, 0), WHITE);
    CHECK_EQ(s.pixel(7, 1), 0x000500u);
}

TEST(whole_byte_glyphs_match_the_mask_also_when_clipped)
{
    // 16 x 3 glyph in a 16 x 4 cell: the eight-pixel path, then the same
    // cell clipped on the left, which takes the pixel path.
    uint8_t const bits[6] = { 0x81, 0x42, 0xFF, 0x00, 0x18, 0xA5 };
    GlyphMask glyph { bits, 16, 3, 2 };
    uint32_t fg = rgb(1, 2, 3), bg = rgb(4, 5, 6);
    for (int32_t clip_left : { 0, 5 }) {
        Surface s;
        CHECK(s.create(20, 5));
        s.set_text_colour(fg);
        s.set_background_colour(bg);
        s.set_clip({ clip_left, 0, 20, 5 });
        s.draw_glyph_opaque(2, 1, 16, 4, glyph);
        s.reset_clip();
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                // The cell covers columns 2 to 17 and rows 1 to 4. No lower limit on y is needed,
                // as the surface ends at row 4.
                bool inside = x >= std::max(2, clip_left) && x < 18 && y >= 1;
                // Finds the bit from the column inside the glyph, x - 2, with two bytes a row: for
                // (9, 1) that is column 7, the lowest bit of 0x81, so it is set. The tests to its
                // left have to come first, as they keep the index inside the six bytes; row 4 is
                // past the glyph's three rows and expects the background.
                bool set = inside && y - 1 < 3 && (bits[(y - 1) * 2 + (x - 2) / 8] & (0x80 >> ((x - 2) & 7)));
                CHECK_EQ(s.pixel(x, y), inside ? (set ? fg : bg) : WHITE);
            }
        }
    }
}

TEST(invert)
{
    Surface s;
    CHECK(s.create(2, 1));
    s.set_pixel(0, 0, rgb(200, 56, 0));
    s.invert_rect({ 0, 0, 1, 1 });
    // Each component is taken from 255: 255 - 200 = 55, 255 - 56 = 199 and 255 - 0 = 255.
    CHECK_EQ(s.pixel(0, 0), rgb(55, 199, 255));
    CHECK_EQ(s.pixel(1, 0), WHITE);
}

namespace {

// The surface as text, a character a pixel: '.' white, '#' black, 'o' other.
std::vector<std::string> picture(Surface const& s)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < s.height(); ++y) {
        std::string r;
        for (int32_t x = 0; x < s.width(); ++x) {
            uint32_t c = s.row(y)[x];
            r += c == WHITE ? '.' : c == 0 ? '#' : 'o';
        }
        rows.push_back(r);
    }
    return rows;
}

// Prints the actual picture when it differs, because the failing CHECK that follows tells only
// that something was wrong.
bool looks_like(Surface const& s, std::vector<std::string> const& expected)
{
    auto actual = picture(s);
    if (actual == expected)
        return true;
    for (auto const& r : actual)
        std::printf("  %s\n", r.c_str());
    return false;
}

// The last field is the phase, the place in the line pattern where the next line starts. Drawing
// moves it on, so a test that compares two drawings needs a separate pen for each.
Pen black_pen(LineStyle style = LineStyle::Solid, uint8_t mix = rop::COPY_PEN)
{
    return { rgb(0, 0, 0), mix, style, 0 };
}

}

TEST(mix_modes_combine_pen_and_screen)
{
    struct Case {
        uint8_t mix;
        uint32_t expected;
    };
    // Pen 0x0F0F33 over screen 0x3C3C55, the truth table of each mix.
    uint32_t pen = 0x0F0F33, screen = 0x3C3C55;
    // In each byte the bits of pen and screen meet in all four combinations, so a wrong truth
    // table shows. For the low byte, 0x33 with 0x55 gives 0x77 by OR, 0x11 by AND, 0x66 by
    // exclusive-OR and 0x99 for mix 10. The top eight bits of a pixel stay 0 even where a mix
    // inverts.
    for (Case c : { Case { rop::COPY_PEN, 0x0F0F33 }, Case { rop::MERGE_PEN, 0x3F3F77 }, Case { rop::MASK_PEN, 0x0C0C11 },
                    Case { rop::XOR_PEN, 0x333366 }, Case { rop::NOP, 0x3C3C55 }, Case { rop::BLACK, 0 },
                    Case { rop::WHITE, WHITE }, Case { 10, 0xCCCC99 } /* not exclusive-OR */ }) {
        Surface s;
        CHECK(s.create(3, 2));
        s.fill_rect(s.bounds(), screen);
        s.fill_rect_mix({ 1, 0, 3, 1 }, pen, c.mix);
        CHECK_EQ(s.pixel(0, 0), screen);
        CHECK_EQ(s.pixel(1, 0), c.expected);
        CHECK_EQ(s.pixel(2, 0), c.expected);
        CHECK_EQ(s.pixel(1, 1), screen);
        // Lines, polygons, ellipses and fills mix the same way.
        s.fill_rect(s.bounds(), screen);
        Pen p { pen, c.mix, LineStyle::Solid, 0 };
        s.draw_line({ 0, 1 }, { 3, 1 }, p);
        // The slanted edge passes row 0 at its centre height, 0.5, at x = 1.5. The centre of (0,
        // 0) lies left of that; the centre of (1, 0) lies exactly on it and is left out as a right
        // edge. The triangle ends above row 1, so it does not mix a second time with the line's
        // pixels.
        Point triangle[3] = { { 0, 0 }, { 3, 0 }, { 0, 1 } };
        s.fill_polygon(triangle, 3, pen, c.mix);
        CHECK_EQ(s.pixel(0, 0), c.expected);
        CHECK_EQ(s.pixel(1, 0), screen);
        CHECK_EQ(s.pixel(2, 1), c.expected);
    }
}

TEST(lines_exclude_their_end_point)
{
    Surface s;
    CHECK(s.create(8, 5));
    Pen pen = black_pen();
    s.draw_line({ 0, 0 }, { 7, 0 }, pen);
    s.draw_line({ 7, 4 }, { 7, 1 }, pen);
    // Falls half a row for each column, and a half goes to the lower row here: the pixels are (0,
    // 1), (1, 2), (2, 2) and (3, 3), with (4, 3) left out.
    s.draw_line({ 0, 1 }, { 4, 3 }, pen);
    // A line that ends where it starts has no pixels at all.
    s.draw_line({ 5, 4 }, { 5, 4 }, pen);
    CHECK(looks_like(s, {
                            "#######.",
                            "#.......",
                            ".##....#",
                            "...#...#",
                            ".......#",
                        }));
}

TEST(line_styles_repeat_their_patterns_across_lines)
{
    Surface s;
    CHECK(s.create(24, 4));
    Pen dot = black_pen(LineStyle::Dot), dash = black_pen(LineStyle::Dash), dash_dot = black_pen(LineStyle::DashDot);
    s.draw_line({ 0, 0 }, { 5, 0 }, dot);
    // Goes on with the phase the first line left in the pen. Five pixels were used, so x = 5 is
    // the second pixel of the third dot; a pattern started afresh here would also set x = 6.
    s.draw_line({ 5, 0 }, { 24, 0 }, dot);
    s.draw_line({ 0, 1 }, { 24, 1 }, dash);
    s.draw_line({ 0, 2 }, { 24, 2 }, dash_dot);
    CHECK(looks_like(s, {
                            "##..##..##..##..##..##..",
                            "############....########",
                            "############....##....##",
                            "........................",
                        }));
}

TEST(clipped_lines_keep_their_pixels)
{
    // Every line drawn clipped matches the same line drawn whole, cut.
    Rect clip { 3, 2, 11, 9 };
    // The starts run from -4 to 16 across and from -3 to 13 down, so many lines begin off the
    // surface and the uncut drawing is itself cut at the surface's edges.
    for (int32_t x0 = -4; x0 < 18; x0 += 5)
        for (int32_t y0 = -3; y0 < 14; y0 += 4)
            for (Point to : { Point { 15, 1 }, Point { 0, 12 }, Point { 7, 7 }, Point { -3, -2 } }) {
                Surface whole, cut;
                CHECK(whole.create(14, 12));
                CHECK(cut.create(14, 12));
                // Each surface gets its own pen at phase 0. The dashes agree only if the pattern
                // also counts the pixels that clipping leaves out.
                Pen a = black_pen(LineStyle::Dash), b = black_pen(LineStyle::Dash);
                whole.draw_line({ x0, y0 }, to, a);
                cut.set_clip(clip);
                cut.draw_line({ x0, y0 }, to, b);
                cut.reset_clip();
                for (int32_t y = 0; y < 12; ++y)
                    for (int32_t x = 0; x < 14; ++x) {
                        bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                        CHECK_EQ(cut.pixel(x, y), inside ? whole.pixel(x, y) : WHITE);
                    }
            }
}

TEST(solid_lines_inside_and_across_the_clip_match)
{
    // A solid line wholly inside the clip rectangle steps without clipping
    // each pixel: it has the pixels of the same line drawn clipped, in the
    // copying and the exclusive-OR mix, rising, falling, steep and flat.
    Rect clip { 3, 2, 11, 9 };
    for (uint8_t mix : { rop::COPY_PEN, rop::XOR_PEN })
        for (Point from : { Point { 0, 0 }, Point { 13, 11 }, Point { 6, 2 }, Point { 1, 10 } })
            for (Point to : { Point { 13, 1 }, Point { 0, 11 }, Point { 7, 11 }, Point { 12, 8 }, Point { 2, 0 } }) {
                Surface whole, cut;
                CHECK(whole.create(14, 12));
                CHECK(cut.create(14, 12));
                Pen a { rgb(0, 0, 0), mix, LineStyle::Solid, 0 }, b = a;
                whole.draw_line(from, to, a);
                cut.set_clip(clip);
                cut.draw_line(from, to, b);
                cut.reset_clip();
                for (int32_t y = 0; y < 12; ++y)
                    for (int32_t x = 0; x < 14; ++x) {
                        bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                        CHECK_EQ(cut.pixel(x, y), inside ? whole.pixel(x, y) : WHITE);
                    }
            }
}

TEST(a_line_inside_stores_the_pixels_of_the_line_and_its_dot)
{
    // draw_line_inside stores the pixels draw_line stores in the copying
    // mix, and with its last point those of draw_dot too: every pair of
    // points of a grid, in every direction and length, none included.
    for (int32_t from = 0; from < 7 * 6; ++from)
        for (int32_t to = 0; to < 7 * 6; ++to)
            for (bool last : { false, true }) {
                // The starts lie on odd columns 1 to 13 and odd rows 1 to 11, the ends on columns
                // 1 to 7 and rows 1 to 16. All of them are on the 16 by 18 surface, so no line
                // needs clipping.
                Point a { 1 + from % 7 * 2, 1 + from / 7 * 2 }, b { 1 + to % 7, 1 + to / 7 * 3 };
                Surface drawn, stored;
                CHECK(drawn.create(16, 18));
                CHECK(stored.create(16, 18));
                Pen pen { rgb(0, 0, 0), rop::COPY_PEN, LineStyle::Solid, 0 };
                drawn.draw_line(a, b, pen);
                // draw_line leaves out its end point, so the dot adds just that pixel. Where both
                // points are the same, the line draws nothing and the dot is the whole figure.
                if (last)
                    drawn.draw_dot(b, pen);
                stored.draw_line_inside(a, b, 0, last);
                for (int32_t y = 0; y < 18; ++y)
                    for (int32_t x = 0; x < 16; ++x)
                        CHECK_EQ(stored.pixel(x, y), drawn.pixel(x, y));
            }
}

TEST(a_dot_is_the_line_of_one_step)
{
    // draw_dot draws and advances the pattern as the line to the point one
    // pixel right of and below it does, inside and outside the clip.
    for (LineStyle style : { LineStyle::Solid, LineStyle::Dot, LineStyle::Dash, LineStyle::DashDot })
        for (uint32_t phase = 0; phase < 24; ++phase)
            for (Point at : { Point { 4, 3 }, Point { 2, 3 }, Point { 4, 7 } }) {
                Surface dot, line;
                CHECK(dot.create(8, 8));
                CHECK(line.create(8, 8));
                dot.set_clip({ 3, 2, 6, 6 });
                line.set_clip({ 3, 2, 6, 6 });
                // The second pen is copied before either figure is drawn, so both start at the
                // same phase. Of the three points only (4, 3) is inside the clip; at the other two
                // the phase still has to move on as the line's does.
                Pen a { rgb(0, 0, 0), rop::XOR_PEN, style, phase }, b = a;
                dot.draw_dot(at, a);
                line.draw_line(at, { at.x + 1, at.y + 1 }, b);
                CHECK_EQ(a.phase, b.phase);
                dot.reset_clip();
                line.reset_clip();
                for (int32_t y = 0; y < 8; ++y)
                    for (int32_t x = 0; x < 8; ++x)
                        CHECK_EQ(dot.pixel(x, y), line.pixel(x, y));
            }
}

TEST(polygons_exclude_right_and_bottom_edges)
{
    Surface s;
    CHECK(s.create(9, 6));
    Point rectangle[4] = { { 5, 1 }, { 1, 1 }, { 1, 3 }, { 5, 3 } };
    s.fill_polygon(rectangle, 4, rgb(0, 0, 0), rop::COPY_PEN);
    // The slanted edge lies at x = 6 + y / 2, taken at the centre of each row. Row 0 has it at
    // 6.25, left of the first pixel centre at 6.5, so the row is empty; row 1 has it at 6.75 and
    // gets one pixel, and row 5 at 8.75 gets three.
    Point triangle[3] = { { 6, 0 }, { 9, 6 }, { 6, 6 } };
    s.fill_polygon(triangle, 3, rgb(0, 0, 0), rop::COPY_PEN);
    CHECK(looks_like(s, {
                            ".........",
                            ".####.#..",
                            ".####.#..",
                            "......##.",
                            "......##.",
                            "......###",
                        }));
    // Two triangles sharing an edge cover each pixel once.
    Surface t;
    CHECK(t.create(7, 5));
    t.fill_rect(t.bounds(), rgb(0, 0, 0));
    Point left[3] = { { 0, 0 }, { 7, 5 }, { 0, 5 } }, right[3] = { { 0, 0 }, { 7, 0 }, { 7, 5 } };
    // Exclusive-OR with white turns a black pixel white once and black again the second time. An
    // all-white surface therefore proves that no pixel on the shared diagonal was missed or filled
    // twice.
    t.fill_polygon(left, 3, WHITE, rop::XOR_PEN);
    t.fill_polygon(right, 3, WHITE, rop::XOR_PEN);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            CHECK_EQ(t.pixel(x, y), WHITE);
}

TEST(ellipses_are_symmetric_inside_their_box)
{
    Surface s;
    CHECK(s.create(12, 10));
    s.fill_ellipse({ 1, 1, 5, 5 }, rgb(0, 0, 0), rop::COPY_PEN);
    s.draw_ellipse({ 6, 0, 12, 10 }, black_pen());
    s.fill_ellipse({ 0, 7, 0, 9 }, rgb(0, 0, 0), rop::COPY_PEN); // no width
    CHECK(looks_like(s, {
                            "........##..",
                            "..##...#..#.",
                            ".####.#....#",
                            ".####.#....#",
                            "..##..#....#",
                            "......#....#",
                            "......#....#",
                            "......#....#",
                            ".......#..#.",
                            "........##..",
                        }));
    // The outline is the filled ellipse less the pixels inside it.
    Surface a, b;
    CHECK(a.create(40, 30));
    CHECK(b.create(40, 30));
    Rect box { 3, 2, 37, 27 };
    a.fill_ellipse(box, rgb(0, 0, 0), rop::COPY_PEN);
    b.draw_ellipse(box, black_pen());
    int outline = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            bool filled = a.pixel(x, y) == 0;
            // A filled pixel is inside when its four direct neighbours are filled as well. The box
            // stays clear of the surface's edges, so the neighbours of a filled pixel are on the
            // surface.
            bool inner = filled && a.pixel(x - 1, y) == 0 && a.pixel(x + 1, y) == 0 && a.pixel(x, y - 1) == 0 && a.pixel(x, y + 1) == 0;
            CHECK_EQ(b.pixel(x, y) == 0, filled && !inner);
            outline += b.pixel(x, y) == 0;
            // The box covers columns 3 to 36 and rows 2 to 26, so mirrored columns add up to 39
            // and mirrored rows to 28. The row check keeps to the box because 28 - y would be -1
            // for row 29.
            CHECK_EQ(a.pixel(x, y), a.pixel(39 - x, y));
            if (y >= box.top && y < box.bottom)
                CHECK_EQ(a.pixel(x, y), a.pixel(x, 28 - y));
        }
    // Two blank surfaces would pass each check in the loop, so the outline also has to have a fair
    // number of pixels.
    CHECK(outline > 80);
}

TEST(arcs_chords_and_pies_run_counter_clockwise)
{
    Rect box { 0, 0, 8, 8 };
    // From the right round the top to the left: the upper half.
    Surface s;
    CHECK(s.create(8, 8));
    // The two points only give directions from the centre of the box, here (4, 4): the first ray
    // points right, the second left.
    s.draw_arc(box, { 8, 4 }, { 0, 4 }, ArcFigure::Pie, rgb(0, 0, 0), rop::COPY_PEN);
    CHECK(looks_like(s, {
                            "..####..",
                            ".######.",
                            "########",
                            "########",
                            "........",
                            "........",
                            "........",
                            "........",
                        }));
    // From the top round to the right: three quarters, the upper right left out.
    s.fill_rect(s.bounds(), WHITE);
    s.draw_arc(box, { 4, 0 }, { 8, 4 }, ArcFigure::Pie, rgb(0, 0, 0), rop::COPY_PEN);
    CHECK(looks_like(s, {
                            "..##....",
                            ".###....",
                            "####....",
                            "####....",
                            "########",
                            "########",
                            ".######.",
                            "..####..",
                        }));
    // The chord of the upper left quarter, centres on the chord inside.
    s.fill_rect(s.bounds(), WHITE);
    s.draw_arc(box, { 4, 0 }, { 0, 4 }, ArcFigure::Chord, rgb(0, 0, 0), rop::COPY_PEN);
    // The chord runs along x + y = 4. The centre of pixel (3, 0) is (3.5, 0.5), exactly on it, and
    // the pixel is drawn; (4, 0) lies beyond it and is not.
    CHECK(looks_like(s, {
                            "..##....",
                            ".##.....",
                            "##......",
                            "#.......",
                            "........",
                            "........",
                            "........",
                            "........",
                        }));
    // The arc of the lower half, and one ray for both: the whole outline.
    s.fill_rect(s.bounds(), WHITE);
    s.draw_arc(box, { 0, 4 }, { 8, 4 }, ArcFigure::Arc, rgb(0, 0, 0), rop::COPY_PEN);
    CHECK(looks_like(s, {
                            "........",
                            "........",
                            "........",
                            "........",
                            "#......#",
                            "#......#",
                            ".#....#.",
                            "..####..",
                        }));
    Surface whole, arc;
    CHECK(whole.create(8, 8));
    CHECK(arc.create(8, 8));
    whole.draw_ellipse(box, black_pen());
    // From the centre (4, 4) the points are (4, -2) and (8, -4) away, the same direction at
    // different distances. Equal rays mean the full turn and not an empty arc.
    arc.draw_arc(box, { 8, 2 }, { 12, 0 }, ArcFigure::Arc, rgb(0, 0, 0), rop::COPY_PEN);
    CHECK(picture(whole) == picture(arc));
}

TEST(flood_fills_stay_inside_the_area_and_the_clip)
{
    Surface s;
    CHECK(s.create(10, 6));
    Pen pen = black_pen();
    // A box with a gap, and a wall across the middle.
    s.draw_line({ 1, 1 }, { 8, 1 }, pen);
    // Each side starts at the corner that the side before it leaves out as its end point, so the
    // box has no hole for the fill to leak through.
    s.draw_line({ 8, 1 }, { 8, 5 }, pen);
    s.draw_line({ 8, 5 }, { 1, 5 }, pen);
    s.draw_line({ 1, 5 }, { 1, 1 }, pen);
    // Sets (4, 1) and (4, 2) only. Row 3 stays open, and through it the fill from (2, 2) reaches
    // the right half.
    s.draw_line({ 4, 1 }, { 4, 3 }, pen);
    uint32_t grey = rgb(9, 9, 9);
    s.flood_fill(2, 2, FloodType::Surface, WHITE, grey, rop::COPY_PEN);
    CHECK(looks_like(s, {
                            "..........",
                            ".########.",
                            ".#oo#ooo#.",
                            ".#oooooo#.",
                            ".#oooooo#.",
                            ".########.",
                        }));
    // A border fill from outside, clipped to the two top rows.
    s.set_clip({ 0, 0, 10, 2 });
    // Border spreads over any colour but black, here along row 0 and down to the ends of row 1,
    // where the clip stops it. White becomes 0xFFFFFE, shown as 'o'; a pixel filled twice would be
    // white again.
    s.flood_fill(9, 0, FloodType::Border, rgb(0, 0, 0), rgb(0, 0, 1), rop::XOR_PEN);
    s.reset_clip();
    CHECK(looks_like(s, {
                            "oooooooooo",
                            "o########o",
                            ".#oo#ooo#.",
                            ".#oooooo#.",
                            ".#oooooo#.",
                            ".########.",
                        }));
    // A seed not of the area fills nothing; an exclusive-OR fill that
    // turns pixels into the area's colour fills each once.
    s.flood_fill(1, 1, FloodType::Surface, WHITE, grey, rop::COPY_PEN);
    CHECK_EQ(s.pixel(1, 1), 0u);
    Surface t;
    CHECK(t.create(5, 5));
    // White exclusive-OR 0 is still white, so the fill cannot tell by colour where it has been; it
    // has to know that some other way to come to an end.
    t.flood_fill(2, 2, FloodType::Surface, WHITE, 0, rop::XOR_PEN);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            CHECK_EQ(t.pixel(x, y), WHITE);
}

TEST(figures_far_outside_do_not_fail)
{
    Surface s;
    CHECK(s.create(16, 16));
    Pen pen = black_pen(LineStyle::DashDot, rop::XOR_PEN);
    // Differences of these values can pass the 32-bit range, as INT32_MAX - INT32_MIN does. The
    // loops compare no pixels: the calls only have to return.
    int32_t const far[] = { INT32_MIN, -COORDINATE_LIMIT - 5, -70000, -1, 0, 7, 65535, INT32_MAX };
    for (int32_t a : far)
        for (int32_t b : far) {
            s.draw_line({ a, b }, { b, a }, pen);
            Point triangle[3] = { { a, b }, { b, 3 }, { 5, a } };
            s.fill_polygon(triangle, 3, 0, rop::XOR_PEN);
            // With a and b different, exactly one pair of edges is the wrong way round; with both
            // equal, the box is empty. The outline call below sorts its left and right edges, so
            // it also gets very wide boxes in the right order.
            s.fill_ellipse({ a, b, b, a }, 0, rop::XOR_PEN);
            s.draw_ellipse({ std::min(a, b), 0, std::max(a, b), 16 }, pen);
            s.draw_arc({ a, a, b, b }, { a, 0 }, { 0, b }, ArcFigure::Chord, 0, rop::XOR_PEN);
            s.draw_arc({ a, a, b, b }, { a, 0 }, { 0, b }, ArcFigure::Pie, 0, rop::XOR_PEN);
            s.flood_fill(a, b, FloodType::Border, 0, 0, rop::XOR_PEN);
        }
    // A huge circle through the surface draws its edge there.
    Surface t;
    CHECK(t.create(16, 16));
    // The circle has radius 40000 and its top at row 8. Eight columns from the middle it has
    // dropped by 64 / 80000 of a pixel, so the outline is still in row 8 and row 9 is already
    // inside.
    t.draw_ellipse({ -40000, 8, 40000, 80008 }, black_pen());
    CHECK_EQ(t.pixel(8, 8), 0u);
    CHECK_EQ(t.pixel(8, 9), WHITE);
}

TEST(nearest_palette_entry)
{
    reset_palette();
    CHECK_EQ(nearest_palette_entry(rgb(200, 0, 0)), 1);
    CHECK_EQ(nearest_palette_entry(rgb(255, 255, 255)), 15);
    CHECK_EQ(nearest_palette_entry(rgb(48, 248, 248)), 14);
    CHECK_EQ(nearest_palette_entry(rgb(0, 0, 0)), 0);
    // Black now stands in entries 0 and 5, and the lower index wins the tie. Once entry 0 is 1, 1,
    // 1, only entry 5 matches exactly and is chosen.
    set_palette_entry(5, 0);
    CHECK_EQ(nearest_palette_entry(rgb(0, 0, 0)), 0);
    set_palette_entry(0, rgb(1, 1, 1));
    CHECK_EQ(nearest_palette_entry(rgb(0, 0, 0)), 5);
    reset_palette();
}

TEST(stretching_repeats_source_pixels)
{
    Surface source, s;
    CHECK(source.create(4, 10));
    CHECK(s.create(8, 20));
    paint_pattern(source);
    // Ten rows onto twenty: every source row twice, every column twice.
    s.stretch_rect(source, { 0, 0, 4, 10 }, { 0, 0, 8, 20 });
    bool doubled = true;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 8; ++x)
            doubled = doubled && s.row(y)[x] == pattern(x / 2, y / 2);
    CHECK(doubled);
    // The bottom half of the source onto a smaller area; source rows
    // beyond the source leave the destination alone.
    s.fill_rect(s.bounds(), WHITE);
    s.stretch_rect(source, { 0, 5, 4, 15 }, { 0, 0, 4, 10 });
    // Source rows 5 to 14 go one to one onto rows 0 to 9, but the source ends at row 9. Row 4 gets
    // that last row, and row 5 would need row 10, so it stays white.
    CHECK_EQ(s.row(0)[1], pattern(1, 5));
    CHECK_EQ(s.row(4)[3], pattern(3, 9));
    CHECK_EQ(s.row(5)[0], WHITE);
    // Clipped to the clip rectangle.
    s.fill_rect(s.bounds(), WHITE);
    s.set_clip({ 0, 0, 2, 2 });
    s.stretch_rect(source, { 0, 0, 4, 10 }, { 0, 0, 8, 20 });
    CHECK_EQ(s.row(1)[1], pattern(0, 0));
    CHECK_EQ(s.row(2)[2], WHITE);
}

ZUB_TEST_MAIN
