#include "check.h"
#include "core/palette.h"
#include "core/surface.h"

#include <algorithm>
#include <vector>

using namespace zub;

namespace {

// Every pixel different, so a misplaced copy shows.
uint32_t pattern(int32_t x, int32_t y)
{
    return uint32_t(y * 1000 + x);
}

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

uint32_t copy(uint32_t, uint32_t source) { return source; }
uint32_t exclusive_or(uint32_t dest, uint32_t source) { return dest ^ source; }

}

TEST(palette_start_up_colours)
{
    reset_palette();
    CHECK_EQ(resolve_colour(palette_index(7)), rgb(200, 200, 200));
    CHECK_EQ(resolve_colour(palette_index(9)), rgb(248, 56, 56));
    CHECK_EQ(resolve_colour(palette_index(15 + 16)), rgb(248, 248, 248));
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
    Rect from { 3, 4, 13, 12 };
    for (Move m : { Move { 2, 3 }, Move { -2, -3 }, Move { 4, 0 }, Move { -4, 0 }, Move { 0, 1 }, Move { 0, -1 }, Move { 3, -2 } }) {
        Surface s;
        CHECK(s.create(20, 16));
        paint_pattern(s);
        s.copy_rect(s, from, from.left + m.dx, from.top + m.dy, RasterOp::Copy);
        CHECK(moved_correctly(s, from, m.dx, m.dy, copy));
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
    CHECK_EQ(b.pixel(3, 6), pattern(0, 0));
    CHECK_EQ(b.pixel(5, 7), pattern(2, 1));
    CHECK_EQ(b.pixel(2, 6), 0u);
    CHECK_EQ(b.pixel(6, 6), 0u);
    b.fill_rect(b.bounds(), rgb(255, 255, 255));
    b.copy_rect(a, { 0, 0, 8, 8 }, 0, 0, RasterOp::And);
    CHECK_EQ(b.pixel(7, 7), pattern(7, 7));
}

TEST(scroll_moves_rows_inside_the_rectangle_only)
{
    Surface s;
    CHECK(s.create(6, 8));
    paint_pattern(s);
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
    GlyphMask glyph { bits, 3, 2, 1 };
    Surface s;
    CHECK(s.create(8, 4));
    s.set_text_colour(palette_index(1));
    s.set_background_colour(rgb(0, 0, 7));
    s.draw_glyph_opaque(1, 1, 4, 3, glyph);
    uint32_t fg = rgb(200, 0, 0), bg = rgb(0, 0, 7);
    reset_palette();
    s.draw_glyph_opaque(1, 1, 4, 3, glyph);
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
                bool inside = x >= std::max(2, clip_left) && x < 18 && y >= 1;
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
    CHECK_EQ(s.pixel(0, 0), rgb(55, 199, 255));
    CHECK_EQ(s.pixel(1, 0), WHITE);
}

ZUB_TEST_MAIN
