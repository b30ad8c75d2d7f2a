// The VDU driver on a fresh shadow screen, checked by its pixels, its
// character map and its variables: what golden output cannot show.

#include "tests/unit/check.h"

#include "core/errors.h"
#include "core/memory.h"
#include "core/palette.h"
#include "core/surface.h"
#include "host/keyboard.h"
#include "host/snapshot.h"
#include "host/window.h"
#include "screen/font.h"
#include "screen/modes.h"
#include "screen/vdu.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

using namespace zub;

namespace {

// The screen as the host hands it to the interpreter: white, 640 x 512,
// cold-started.
void fresh_screen()
{
    // The interpreter memory and the screen are reserved once for the whole run. What follows the
    // block is redone on each call, so a test does not depend on the colours, clip or mode the one
    // before left.
    static bool ready = false;
    if (!ready) {
        char const* failure = nullptr;
        CHECK(reserve_interpreter_memory(&failure));
        CHECK(create_screen_resources(640, 512, &failure));
        ready = true;
    }
    std::memset(g_variable_block, 0, vb::CLEARED_END);
    g_shadow_screen.reset_clip();
    g_shadow_screen.fill_rect(g_shadow_screen.bounds(), WHITE);
    g_shadow_screen.set_text_colour(rgb(0, 0, 0));
    g_shadow_screen.set_background_colour(WHITE);
    reset_palette();
    // With cells of 8 x 16 this gives 80 columns and 32 rows, which the pixel rectangles of tests
    // that print before any MODE rely on.
    g_geometry = { 640, 512, 8, 16 };
    set_client_size(640, 512);
    vdu_initialise();
}

// Each value is cut to one byte, so a 16-bit parameter goes as two values, low byte first: 0x20,
// 0x03 is 800.
void send(std::initializer_list<int> bytes)
{
    for (int b : bytes)
        oswrch(uint8_t(b));
}

// Stops at the first zero byte, so a sequence with a zero parameter has to use the list form.
void send(char const* text)
{
    while (*text)
        oswrch(uint8_t(*text++));
}

// The coordinates are pixels with y counted down from the top row. They are not checked here, so
// they must lie on the surface.
uint32_t pixel(int32_t x, int32_t y)
{
    return g_shadow_screen.row(y)[x];
}

// The map's row stride is MAP_COLUMNS whatever the mode's width, so a cell keeps its index rule
// across modes.
uint8_t map(int32_t column, int32_t row)
{
    return g_character_map[row * MAP_COLUMNS + column];
}

// Counts the pixels of [r] that are [colour].
int count(Rect r, uint32_t colour)
{
    // The right and bottom edges are excluded: { 0, 0, 8, 16 } covers 128 pixels, exactly one
    // cell.
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            n += pixel(x, y) == colour;
    return n;
}

// The pixels of [r], row by row.
std::vector<uint32_t> cells(Rect r)
{
    std::vector<uint32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            out.push_back(pixel(x, y));
    return out;
}

int32_t vdu_int(int offset)
{
    int32_t v;
    std::memcpy(&v, g_variable_block + vb::VDU + offset, 4);
    return v;
}

// Returns the number of the BASIC error [f] raises, or 0 when it returns normally. As it takes a
// plain function pointer, the lambdas passed in cannot capture.
uint8_t raised(void (*f)())
{
    try {
        f();
    } catch (BasicError const& e) {
        return e.number;
    }
    return 0;
}

constexpr uint32_t BLACK = rgb(0, 0, 0);
constexpr uint32_t RED = rgb(200, 0, 0);
constexpr uint32_t YELLOW = rgb(200, 200, 0);
constexpr uint32_t GREY = rgb(200, 200, 200);

}

TEST(characters_at_the_text_cursor_are_drawn_opaquely_in_the_text_colours)
{
    fresh_screen();
    // Before the first COLOUR the screen draws black on white.
    send("W");
    Rect first { 0, 0, 8, 16 };
    CHECK(count(first, BLACK) > 0);
    // The two counts adding up to the whole cell show that no pixel kept a third colour.
    CHECK_EQ(count(first, BLACK) + count(first, WHITE), 8 * 16);
    // MODE 1, then text colour 1 (red) and, from 128 + 2, background 2 (yellow). Cells are now 16
    // pixels wide.
    send({ 22, 1, 17, 1, 17, 130 });
    send("WW");
    Rect cell { 0, 0, 16, 16 };
    int red = count(cell, RED), yellow = count(cell, YELLOW);
    CHECK(red > 20);
    CHECK_EQ(red + yellow, 16 * 16);
    // Each cell is drawn alike and invalidates only itself; the rest of the
    // line keeps MODE's black.
    CHECK(cells(cell) == cells({ 16, 0, 32, 16 }));
    CHECK_EQ(count({ 32, 0, 640, 16 }, BLACK), 608 * 16);
    CHECK_EQ(map(0, 0), 'W');
    CHECK_EQ(map(1, 0), 'W');
    CHECK_EQ(map(2, 0), ' ');
}

TEST(the_bottom_of_a_viewport_scrolls_pixels_and_map_and_the_scroll_is_deferred)
{
    fresh_screen();
    send({ 22, 0 });
    send({ 28, 1, 2, 3, 1 }); // columns 1-3, rows 1-2
    send("ABC");
    // In 8 x 16 cells, columns 1-3 are pixels 8 to 31, and rows 1 and 2 start at 16 and 32.
    Rect row1 { 8, 16, 32, 32 }, row2 { 8, 32, 32, 48 };
    std::vector<uint32_t> abc = cells(row1);
    send("DEF");
    // The last cell is written without a scroll: the cursor waits below.
    CHECK_EQ(vdu_int(52), 48);
    CHECK(cells(row1) == abc);
    std::vector<uint32_t> def = cells(row2);
    // This character forces the waiting scroll: DEF moves up to row 1 and G lands in the first
    // column of the cleared row 2.
    send("G");
    CHECK(cells(row1) == def);
    CHECK_EQ(map(1, 1), 'D');
    CHECK_EQ(map(1, 2), 'G');
    CHECK_EQ(map(2, 2), ' ');
    CHECK_EQ(count({ 16, 32, 32, 48 }, BLACK), 16 * 16);
    // Outside the viewport nothing moved.
    CHECK_EQ(count({ 0, 0, 640, 16 }, BLACK), 640 * 16);
    CHECK_EQ(count({ 0, 16, 8, 48 }, BLACK), 8 * 32);
    // A cursor up on the top line scrolls the viewport down.
    send({ 30, 11 });
    CHECK(cells(row2) == def);
    CHECK_EQ(map(1, 2), 'D');
    // The row uncovered at the top is blank over its full 24 x 16 pixels.
    CHECK_EQ(count(row1, BLACK), 24 * 16);
}

TEST(user_defined_characters_in_both_cursor_modes)
{
    fresh_screen();
    send({ 22, 1, 17, 1 }); // 16 x 16 cells: dots of 2 x 2
    // The three set bits are the first dot of row 0, the second of row 1 and the last of row 7. At
    // 2 x 2 pixels a dot that makes 12 pixels.
    send({ 23, 240, 0x80, 0x40, 0, 0, 0, 0, 0, 0x01 });
    send({ 240 });
    CHECK_EQ(count({ 0, 0, 2, 2 }, RED), 4);
    CHECK_EQ(count({ 2, 2, 4, 4 }, RED), 4);
    CHECK_EQ(count({ 14, 14, 16, 16 }, RED), 4);
    CHECK_EQ(count({ 0, 0, 16, 16 }, RED), 12);
    CHECK_EQ(map(0, 0), 240);

    // At the graphics cursor the clear dots leave the screen alone, and the
    // set ones combine with it by the GCOL action.
    g_shadow_screen.fill_rect({ 100, 100, 116, 116 }, YELLOW);
    // A reference to the live variables, so the assignments to gfx_x and gfx_y below move the
    // driver's own cursor, in screen pixels.
    VduVariables& v = vdu_variables();
    send({ 5, 18, 0, 1 });
    v.gfx_x = 100;
    v.gfx_y = 100;
    send({ 240 });
    CHECK_EQ(count({ 100, 100, 116, 116 }, RED), 12);
    CHECK_EQ(count({ 100, 100, 116, 116 }, YELLOW), 256 - 12);
    // Drawing moves the graphics cursor on by one cell, 100 + 16, which is why gfx_x is set back
    // before each repeat.
    CHECK_EQ(v.gfx_x, 116);
    // Action 3 is exclusive OR. The set dots are already red, so drawing in colour 3 leaves RED ^
    // GREY there, while the clear dots stay yellow.
    send({ 18, 3, 3 });
    v.gfx_x = 100;
    send({ 240 });
    CHECK_EQ(pixel(100, 100), RED ^ GREY);
    CHECK_EQ(pixel(102, 100), YELLOW);
    send({ 18, 5, 1 }); // no change
    v.gfx_x = 100;
    send({ 240 });
    CHECK_EQ(pixel(100, 100), RED ^ GREY);
    send({ 4 });
}

TEST(colours_and_palettes_across_two_four_and_sixteen_colour_modes)
{
    fresh_screen();
    send({ 22, 0 });
    CHECK_EQ(g_palette[0], BLACK);
    CHECK_EQ(g_palette[1], GREY);
    send({ 17, 129, 32 });
    CHECK_EQ(pixel(0, 0), GREY); // COLOUR 129 AND 1 is the background 1
    send({ 22, 1 });
    CHECK_EQ(g_palette[1], RED);
    CHECK_EQ(g_palette[2], YELLOW);
    CHECK_EQ(g_palette[3], GREY);
    send({ 22, 2 });
    for (int i = 0; i < 16; ++i)
        CHECK_EQ(g_palette[i], default_palette_colour(i));

    // The three forms of VDU 19; drawn pixels keep their colour.
    send({ 17, 1, 17, 129, 32 });
    send({ 19, 1, 4, 0, 0, 0 });
    // Physical colour 4 goes into logical colour 1. The space drawn earlier stays red, since the
    // screen holds final colours and not palette indexes.
    CHECK_EQ(g_palette[1], rgb(8, 0, 192));
    CHECK_EQ(pixel(0, 0), RED);
    send({ 32 });
    // MODE 2 cells are 32 pixels wide, so the second space starts at x = 32 and shows the new
    // background.
    CHECK_EQ(pixel(32, 0), rgb(8, 0, 192));
    // With 255 the components are 6-bit and are scaled by 4: 63 becomes 252.
    send({ 19, 0, 255, 63, 63, 63 });
    CHECK_EQ(g_palette[0], rgb(252, 252, 252));
    // With 16 the components are taken as full bytes, and the logical colour wraps to the mode's
    // sixteen: 19 AND 15 is 3.
    send({ 19, 16 + 3, 16, 1, 2, 3 });
    CHECK_EQ(g_palette[3], rgb(1, 2, 3));
    send({ 19, 6, 15, 0, 0, 0 });
    CHECK_EQ(g_palette[6], rgb(240, 248, 232)); // table 15 with bits of l
    // VDU 20 loads only the mode's number of entries.
    send({ 22, 1 });
    CHECK_EQ(g_palette[0], BLACK);
    // MODE 1 has four colours, so entry 6 lies beyond what it reloads and keeps its value from
    // MODE 2.
    CHECK_EQ(g_palette[6], rgb(240, 248, 232));
    send({ 20 });
    CHECK_EQ(g_palette[3], GREY);
}

TEST(modes_resize_the_screen_and_take_the_ega_table)
{
    fresh_screen();
    // The top bit of the mode number is dropped: 135 - 128 is 7.
    send({ 22, 135 });
    CHECK_EQ(vdu_variables().mode, 7);
    CHECK_EQ(g_geometry.width, 640);
    CHECK_EQ(g_geometry.height, 500);
    CHECK_EQ(g_geometry.cell_width, 16);
    CHECK_EQ(g_geometry.cell_height, 20);
    CHECK_EQ(g_screen_font->cell_height(), 20);
    CHECK_EQ(vdu_variables().cursor_end, 20);
    int32_t w = 0, h = 0;
    client_size(w, h);
    CHECK_EQ(w, 640);
    CHECK_EQ(h, 500);
    // A refused mode raises error 25 before anything changes, so mode 7 is still current
    // afterwards.
    CHECK_EQ(raised([] { send({ 22, 34 }); }), 25);
    CHECK_EQ(vdu_variables().mode, 7);

    // The command tails end in 13, and an empty tail counts as ON.
    uint8_t const on[] = { 13 }, off[] = { 'O', 'F', 'F', 13 };
    ega_command(on);
    uint8_t const expected_on[16] = { 16, 17, 17, 3, 17, 17, 6, 3, 16, 17, 17, 3, 17, 17, 6, 3 };
    for (int n = 0; n < 16; ++n)
        CHECK_EQ(mapped_mode(uint8_t(n)), expected_on[n]);
    ega_command(off);
    uint8_t const expected_off[16] = { 32, 33, 33, 3, 33, 33, 6, 7, 16, 17, 17, 3, 17, 17, 6, 3 };
    for (int n = 0; n < 16; ++n)
        CHECK_EQ(mapped_mode(uint8_t(n)), expected_off[n]);
    // Numbers from 16 up lie outside the table and pass through unchanged.
    CHECK_EQ(mapped_mode(16), 16);
    noega_command(on);
    CHECK_EQ(mapped_mode(0), 0);

    // The sizes are 0x0320 = 800 and 0x0258 = 600 with 8 x 16 cells: 100 columns and 37 whole
    // rows. Column 99, row 36 is therefore the last cell the cursor can be sent to.
    send({ 23, 22, 0x20, 0x03, 0x58, 0x02, 8, 16, 16, 0 });
    CHECK_EQ(vdu_variables().mode, 255);
    CHECK_EQ(g_geometry.width, 800);
    CHECK_EQ(text_column(), 0u);
    send({ 31, 99, 36 });
    CHECK_EQ(text_column(), 99u);
    CHECK_EQ(text_row(), 36u);
}

TEST(character_definitions_read_back)
{
    fresh_screen();
    uint8_t rows[8];
    read_character_definition('A', rows);
    CHECK_EQ(rows[0], 0x30);
    read_character_definition(1, rows);
    CHECK_EQ(rows[0], 0x7E);
    CHECK_EQ(rows[2], 0xA5);
    read_character_definition(200, rows);
    CHECK_EQ(rows[0] | rows[7], 0);
    send({ 23, 'A', 1, 2, 3, 4, 5, 6, 7, 8 });
    read_character_definition('A', rows);
    CHECK_EQ(rows[0], 1);
    CHECK_EQ(rows[7], 8);
}

TEST(snapshot_and_text_dump_show_the_screen)
{
    fresh_screen();
    send({ 22, 1, 17, 130 });
    send("HI  \r\n\nX");
    std::string png = "vdu_test_snapshot.png", text = "vdu_test_dump.txt";
    CHECK(write_snapshot(png));
    CHECK(write_text_dump(text));
    std::ifstream in(png, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CHECK(file.size() > 40);
    CHECK(std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) == 0);
    // PNG stores its integers high byte first. The width sits at 16, after the 8-byte signature
    // and the header chunk's length and type.
    auto be32 = [&](size_t at) { return uint32_t(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]); };
    CHECK_EQ(be32(16), 640u);
    CHECK_EQ(be32(20), 512u);
    // The image data: a zlib header, then stored blocks of filter-0 rows.
    size_t idat = 8 + 12 + 13;
    CHECK(std::memcmp(file.data() + idat + 4, "IDAT", 4) == 0);
    std::vector<uint8_t> raw;
    // Skips the chunk's length and type, then the two bytes of the zlib header.
    size_t p = idat + 8 + 2;
    // A stored block is a flag byte whose bit 0 marks the last block, a little-endian length, its
    // complement, then the bytes. One block holds at most 65535 bytes, so the 983552 bytes of this
    // image need several.
    for (bool last = false; !last;) {
        last = file[p] & 1;
        size_t length = size_t(file[p + 1] | file[p + 2] << 8);
        CHECK_EQ(length ^ 0xFFFF, size_t(file[p + 3] | file[p + 4] << 8));
        raw.insert(raw.end(), file.begin() + std::ptrdiff_t(p + 5), file.begin() + std::ptrdiff_t(p + 5 + length));
        p += 5 + length;
    }
    CHECK_EQ(raw.size(), size_t(512 * (640 * 3 + 1)));
    // The extra 1 steps over the filter byte that starts each row of 1921 bytes.
    auto at = [&](int x, int y) { size_t i = size_t(y) * (640 * 3 + 1) + 1 + size_t(x) * 3; return rgb(raw[i], raw[i + 1], raw[i + 2]); };
    CHECK_EQ(at(0, 0), pixel(0, 0));
    CHECK_EQ(at(60, 10), YELLOW); // the background of the spaces
    CHECK_EQ(at(639, 511), BLACK);
    std::ifstream dump(text);
    std::string all((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    // The trailing spaces after HI are dropped, and the skipped row still gives an empty line.
    CHECK(all.rfind("HI\n\nX\n\n", 0) == 0);
    CHECK_EQ(std::count(all.begin(), all.end(), '\n'), 32);
    std::remove(png.c_str());
    std::remove(text.c_str());
}

TEST(key_strings_pack_into_the_area)
{
    fresh_screen();
    uint8_t const* area = address_of(g_memory.base + workspace::FUNCTION_KEYS);
    auto key = [](char const* text) {
        std::string line = std::string(text) + "\r";
        key_command(reinterpret_cast<uint8_t const*>(line.c_str()));
    };
    key("1 \"AB|M\"");
    key("0 C");
    // The strings lie in key order, each behind its length byte. Key 0 was defined second but is
    // put in front, the quotes are gone and |M has become 13.
    uint8_t const packed[6] = { 1, 'C', 3, 'A', 'B', 13 };
    CHECK(std::memcmp(area, packed, 6) == 0);
    CHECK_EQ(area[6], 0);
    key("0");
    CHECK_EQ(area[0], 0);
    // Clearing key 0 leaves its zero length byte, and key 1's string closes up behind it.
    CHECK_EQ(area[1], 3);
    CHECK_EQ(raised([] { std::string l = "24 x\r"; key_command(reinterpret_cast<uint8_t const*>(l.c_str())); }), 251);
    // A string too long for the room left keeps what fitted.
    CHECK_EQ(raised([] { std::string l = "5 " + std::string(300, 'z') + "\r"; key_command(reinterpret_cast<uint8_t const*>(l.c_str())); }), 253);
    // Steps over the strings of keys 0 to 4 to reach the length byte of key 5.
    uint32_t offset = 0;
    for (int i = 0; i < 5; ++i)
        offset += 1u + area[offset];
    // Of the 256 bytes, 24 are length bytes and 3 hold key 1's string, so 229 of the 300
    // characters fit.
    CHECK_EQ(area[offset], 256 - 24 - 3);
    // A bar at the very end stands for itself.
    key("5");
    key("2 x|");
    // Key 0 takes 1 byte, key 1 takes 4 and key 2's length 1, so its text starts at index 6.
    CHECK_EQ(area[1 + 4 + 1], 'x');
    CHECK_EQ(area[1 + 4 + 2], '|');
}

ZUB_TEST_MAIN
