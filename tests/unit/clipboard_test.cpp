// The screen's text as Ctrl+Tab copies it, from a character map set up
// here: the rows up to the last one with text, trailing spaces cut, CR LF
// after each, a 0 byte ending the text.

#include "tests/unit/check.h"

#include "host/clipboard.h"
#include "screen/vdu.h"

#include <cstring>
#include <string>
#include <vector>

using namespace zub;

namespace {

std::vector<uint8_t> s_map(MAP_SIZE);

void blank()
{
    std::memset(s_map.data(), ' ', s_map.size());
    g_character_map = s_map.data();
}

void put(int32_t column, int32_t row, char const* text)
{
    std::memcpy(s_map.data() + row * MAP_COLUMNS + column, text, std::strlen(text));
}

}

TEST(blank_and_one_word)
{
    blank();
    CHECK_EQ(screen_text(), std::string());
    put(0, 0, "HELLO");
    CHECK_EQ(screen_text(), std::string("HELLO\r\n"));
}

TEST(rows)
{
    blank();
    put(2, 1, "A  B ");
    put(0, 3, "C");
    CHECK_EQ(screen_text(), std::string("\r\n  A  B\r\n\r\nC\r\n"));
    // The whole width of the map, and the very last cell.
    blank();
    put(MAP_COLUMNS - 1, 0, "x");
    put(MAP_COLUMNS - 1, MAP_ROWS - 1, "y");
    std::string text = screen_text();
    CHECK_EQ(text.size(), size_t(MAP_COLUMNS + 2 + (MAP_ROWS - 2) * 2 + MAP_COLUMNS + 2));
    CHECK_EQ(text.substr(text.size() - 3), std::string("y\r\n"));
}

TEST(a_zero_byte_ends_the_text)
{
    blank();
    put(0, 0, "AB");
    put(0, 1, "CD");
    s_map[MAP_COLUMNS + 1] = 0;
    CHECK_EQ(screen_text(), std::string("AB\r\nC"));
}

ZUB_TEST_MAIN
