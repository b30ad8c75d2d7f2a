// The teletext renderer checked by its pixels: a screen built by random
// character writes, each redrawing only what changed, must equal the full
// render of the same character map; flashing and the stored-code exchange.

#include "tests/unit/check.h"

#include "core/memory.h"
#include "core/palette.h"
#include "core/surface.h"
#include "host/window.h"
#include "screen/teletext.h"
#include "screen/vdu.h"

#include <cstring>
#include <random>
#include <vector>

using namespace zub;

namespace {

void mode_7_screen()
{
    static bool ready = false;
    if (!ready) {
        char const* failure = nullptr;
        CHECK(reserve_interpreter_memory(&failure));
        CHECK(create_screen_resources(640, 512, &failure));
        ready = true;
    }
    std::memset(g_variable_block, 0, vb::CLEARED_END);
    reset_palette();
    g_geometry = { 640, 512, 8, 16 };
    set_client_size(640, 512);
    vdu_initialise();
    oswrch(22);
    oswrch(7);
}

std::vector<uint32_t> screen_pixels()
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 500; ++y)
        out.insert(out.end(), g_shadow_screen.row(y), g_shadow_screen.row(y) + 640);
    return out;
}

uint32_t pixel(int32_t x, int32_t y)
{
    return g_shadow_screen.row(y)[x];
}

// Counts the pixels of cell [column], [row] that are [colour].
int count_in_cell(int32_t column, int32_t row, uint32_t colour)
{
    int n = 0;
    for (int32_t y = row * 20; y < row * 20 + 20; ++y)
        for (int32_t x = column * 16; x < column * 16 + 16; ++x)
            n += pixel(x, y) == colour;
    return n;
}

void write_row(int32_t row, std::vector<int> const& codes)
{
    for (size_t c = 0; c < codes.size(); ++c)
        teletext_write(int32_t(c), row, uint8_t(codes[c]));
}

constexpr uint32_t BLACK = rgb(0, 0, 0);
constexpr uint32_t RED = rgb(200, 0, 0);
constexpr uint32_t WHITE_TEXT = rgb(200, 200, 200);

}

TEST(random_partial_updates_draw_what_a_full_render_draws)
{
    mode_7_screen();
    std::mt19937 random(7);
    // Mostly controls and graphics characters, on a few rows, so that
    // hold, double height and bottom-half rows meet often.
    std::vector<int> codes;
    for (int k = 128; k < 160; ++k)
        codes.push_back(k);
    codes.insert(codes.end(), { 141, 141, 141, 140, 145, 150, 154, 158, 159, 32, 32, 65, 35, 95, 96, 91, 127,
                                160, 181, 255, 106, 120, 48 });
    bool same = true;
    for (int round = 0; round < 6; ++round) {
        for (int step = 0; step < 400; ++step) {
            int32_t row = int32_t(random() % 8) + (round & 1) * 16;
            int32_t column = int32_t(random() % TELETEXT_COLUMNS);
            teletext_write(column, row, uint8_t(codes[random() % codes.size()]));
            if (step % 8 == 7) {
                std::vector<uint32_t> partial = screen_pixels();
                teletext_render();
                same = same && partial == screen_pixels();
            }
        }
        teletext_flash();
    }
    CHECK(same);
}

TEST(text_colours_graphics_and_conceal)
{
    mode_7_screen();
    // Red alphanumerics: a black control cell, then red text.
    write_row(0, { 129, 'R', 'E', 'D' });
    CHECK_EQ(count_in_cell(0, 0, BLACK), 320);
    CHECK(count_in_cell(1, 0, RED) > 0);
    CHECK_EQ(count_in_cell(1, 0, WHITE_TEXT), 0);
    // Red graphics: 255 is a full block, the letter A stays a letter.
    write_row(1, { 145, 255, 'A' });
    CHECK_EQ(count_in_cell(1, 1, RED), 320);
    CHECK(count_in_cell(2, 1, RED) > 0 && count_in_cell(2, 1, RED) < 200);
    // Separated: six 4 x 4 blocks.
    write_row(2, { 145, 154, 255 });
    CHECK_EQ(count_in_cell(2, 2, RED), 96);
    // Conceal: the text is drawn in its background colour.
    write_row(3, { 152, 'H', 'I' });
    CHECK_EQ(count_in_cell(1, 3, BLACK), 320);
    // Overwriting the colour control with a space turns the row white.
    teletext_write(0, 0, ' ');
    CHECK_EQ(count_in_cell(1, 0, RED), 0);
    CHECK(count_in_cell(1, 0, WHITE_TEXT) > 0);
}

TEST(double_height_and_its_bottom_half_row)
{
    mode_7_screen();
    write_row(5, { 'A', 141, 255, 'B' });
    write_row(6, { 'A', 141, 255, 'B' });
    // Row 6 is a bottom-half row: its normal cell is blank.
    CHECK(count_in_cell(0, 5, WHITE_TEXT) > 0);
    CHECK_EQ(count_in_cell(0, 6, WHITE_TEXT), 0);
    // Each half of the pattern stretched is the cell's half stretched.
    CHECK(count_in_cell(2, 5, WHITE_TEXT) > 0);
    CHECK(count_in_cell(2, 6, WHITE_TEXT) > 0);
    // Row 7 follows a bottom-half row: normal again.
    write_row(7, { 'A' });
    CHECK(count_in_cell(0, 7, WHITE_TEXT) > 0);
    // Taking the control away from row 5 makes row 6 a normal row.
    teletext_write(1, 5, ' ');
    CHECK(count_in_cell(0, 6, WHITE_TEXT) > 0);
}

TEST(flashing_cells_show_as_spaces_in_the_flash_phase)
{
    mode_7_screen();
    write_row(0, { 136, 'F', 137, 'S' });
    int flash_lit = count_in_cell(1, 0, WHITE_TEXT);
    int steady_lit = count_in_cell(3, 0, WHITE_TEXT);
    CHECK(flash_lit > 0);
    teletext_flash();
    CHECK(vdu_variables().vdu_flags & vdu_flag::FLASH_PHASE);
    CHECK_EQ(count_in_cell(1, 0, WHITE_TEXT), 0);
    CHECK_EQ(count_in_cell(3, 0, WHITE_TEXT), steady_lit);
    teletext_flash();
    CHECK_EQ(count_in_cell(1, 0, WHITE_TEXT), flash_lit);
}

TEST(three_codes_are_exchanged_when_stored)
{
    for (int code = 0; code < 256; ++code)
        CHECK_EQ(int(teletext_printed_code(teletext_stored_code(uint8_t(code)))), code);
    CHECK_EQ(int(teletext_stored_code('#')), 95);
    CHECK_EQ(int(teletext_stored_code('_')), 96);
    CHECK_EQ(int(teletext_stored_code('`')), 35);
    mode_7_screen();
    oswrch('`');
    CHECK_EQ(int(g_character_map[0]), 35);
    oswrch(8);
    CHECK_EQ(int(character_at_cursor()), '`');
}

ZUB_TEST_MAIN
