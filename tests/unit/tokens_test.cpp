// Line-number tokens, line walking, image validation and the lister.

#include "program/tokens.h"
#include "tests/unit/check.h"

#include <string>
#include <vector>

using namespace zub;

namespace {

std::vector<uint8_t> bytes(std::string const& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string listed(uint8_t byte)
{
    std::string text;
    list_byte(byte, [&](uint8_t c) { text += char(c); });
    return text;
}

// An image of lines with the given numbers and one-byte bodies, then the
// end marker.
std::vector<uint8_t> image_of(std::vector<uint16_t> const& numbers)
{
    std::vector<uint8_t> image;
    for (uint16_t n : numbers) {
        image.insert(image.end(), { 5, uint8_t(n), uint8_t(n >> 8), uint8_t(Token::End), 0x0D });
    }
    image.insert(image.end(), { 0x00, 0xFF, 0xFF });
    return image;
}

}

TEST(line_number_token_examples)
{
    struct {
        uint16_t number;
        uint8_t b1, b2, b3;
    } const cases[] = {
        { 100, 0x44, 0x64, 0x40 },
        { 65535, 0x68, 0x7F, 0x7F },
        { 256, 0x54, 0x40, 0x41 },
    };
    for (auto const& c : cases) {
        uint8_t out[3];
        encode_line_number(c.number, out);
        CHECK_EQ(out[0], c.b1);
        CHECK_EQ(out[1], c.b2);
        CHECK_EQ(out[2], c.b3);
    }
}

TEST(line_number_token_round_trip)
{
    int bad = 0;
    for (uint32_t n = 0; n <= 65535; ++n) {
        uint8_t out[3];
        encode_line_number(uint16_t(n), out);
        for (uint8_t b : out)
            bad += b < 0x40 || b > 0x7F;
        bad += decode_line_number(out) != n;
    }
    CHECK_EQ(bad, 0);
}

TEST(validation)
{
    struct {
        char const* name;
        std::string image;
        int top; // offset of TOP, -1 for a bad image
    } const cases[] = {
        { "end marker only", std::string("\x00\xFF\xFF", 3), 3 },
        { "empty line", std::string("\x04\x0A\x00\x0D\x00\xFF\xFF", 7), 7 },
        { "255-byte line", "\xFF\x0A" + std::string(1, '\0') + std::string(251, 'A') + "\x0D" + std::string("\x00\xFF\xFF", 3), 258 },
        { "bad terminator", std::string("\x05\x0A\x00\xF1\x0A\x00\xFF\xFF", 8), -1 },
        { "second line bad", std::string("\x04\x0A\x00\x0D\x05\x14\x00\xF1\x20\x00\xFF\xFF", 12), -1 },
        { "marker cut short", std::string("\x04\x0A\x00\x0D\x00", 5), 7 },
        { "line shorter than its header", std::string("\x02\x0D\x00\xFF\xFF", 5), -1 },
    };
    for (auto const& c : cases) {
        // Memory after a loaded image reads as zero.
        std::vector<uint8_t> image = bytes(c.image);
        image.resize(image.size() + 3, 0);
        uint8_t* top = validate_image(image.data());
        CHECK_EQ(top ? int(top - image.data()) : -1, c.top);
        if (top) {
            CHECK_EQ(top[-2], 0xFF);
            CHECK_EQ(top[-1], 0xFF);
        }
        // The bounded walk agrees when the image and its padding fit.
        std::vector<uint8_t> again = bytes(c.image);
        again.resize(again.size() + 3, 0);
        uint8_t* bounded = validate_image(again.data(), again.data() + again.size());
        CHECK_EQ(bounded ? int(bounded - again.data()) : -1, c.top);
    }
}

TEST(bounded_validation_stops_at_the_end)
{
    // A length byte that points past the end, and a marker that does not fit.
    std::vector<uint8_t> jump = { 0x40, 0x0A, 0x00, 0x0D };
    CHECK(validate_image(jump.data(), jump.data() + jump.size()) == nullptr);
    std::vector<uint8_t> cut = { 0x04, 0x0A, 0x00, 0x0D, 0x00, 0xFF };
    CHECK(validate_image(cut.data(), cut.data() + cut.size()) == nullptr);
}

TEST(find_line)
{
    std::vector<uint8_t> image = image_of({ 0, 100, 0, 200, 300 });
    uint8_t const* start = image.data();
    uint8_t const* end = start + image.size();
    CHECK(find_line(start, end, 100) == start + 5);
    CHECK(find_line(start, end, 200) == start + 15);
    CHECK(find_line(start, end, 150) == nullptr);
    CHECK(find_line(start, end, 300) == start + 20);
    CHECK(find_line(start, end, 301) == nullptr);
    // The end marker reads as line 65535 but is no line.
    CHECK(find_line(start, end, 65535) == nullptr);
    CHECK(line_number(find_line(start, end, 300)) == 300);
    CHECK(is_end_marker(next_line(start + 20)));
}

TEST(find_line_stops_at_the_end_of_readable_memory)
{
    // Lines of 1-bytes and no end marker: the walk stops where the memory
    // does, and a line cut by the end is not found.
    std::vector<uint8_t> noise(250, 1);
    CHECK(find_line(noise.data(), noise.data() + noise.size(), 65535) == nullptr);
    std::vector<uint8_t> image = image_of({ 100, 200 });
    uint8_t const* start = image.data();
    CHECK(find_line(start, start + 5, 100) == start);
    CHECK(find_line(start, start + 6, 200) == nullptr);
    CHECK(find_line(start, start + 4, 100) == nullptr);
    // An end marker needs only its three bytes.
    uint8_t const* marker = start + 10;
    CHECK(line_fits(marker, marker + 3));
    CHECK(!line_fits(marker, marker + 2));
    CHECK(!line_fits(start, start + 3));
}

TEST(lister)
{
    CHECK_EQ(listed(0xE0), std::string("END "));
    CHECK_EQ(listed(0xFB), std::string("COLOUR"));
    CHECK_EQ(listed(0x0A), std::string("\x0A"));
    CHECK_EQ(listed(0x0B), std::string("\x0B"));
    CHECK_EQ(listed(0x0C), std::string("\x0C"));
    CHECK_EQ(listed(0x01), std::string("CIRCLE"));
    CHECK_EQ(listed(0x06), std::string("QUIT "));
    CHECK_EQ(listed(0x91), std::string("TIME "));
    CHECK_EQ(listed(0xD1), std::string("TIME"));
    CHECK_EQ(listed('A'), std::string("A"));
    CHECK_EQ(listed(0x00), std::string());
    CHECK_EQ(listed(0x8D), std::string());
    // Every token byte lists as a keyword.
    int missing = 0;
    for (int b = 0x80; b <= 0xFF; ++b)
        missing += b != 0x8D && token_text(uint8_t(b)) == nullptr;
    for (int b = 0x01; b <= 0x09; ++b)
        missing += token_text(uint8_t(b)) == nullptr;
    CHECK_EQ(missing, 0);
    CHECK_EQ(std::string(keyword_text(0x0C)), std::string("INSTALL"));
    CHECK(keyword_text(0x8D) == nullptr);

    std::string message;
    list_message("Bad \xF1 at", [&](uint8_t c) { message += char(c); });
    CHECK_EQ(message, std::string("Bad PRINT at"));
    std::string numbers;
    for (uint16_t n : { 0, 7, 100, 65535 }) {
        list_line_number(n, [&](uint8_t c) { numbers += char(c); });
        numbers += '/';
    }
    CHECK_EQ(numbers, std::string("/7/100/65535/"));
}

ZUB_TEST_MAIN
