// The program trailer and the program file name rules.

#include "host/startup.h"
#include "program/source.h"
#include "tests/unit/check.h"

using namespace zub;

TEST(trailer_validity)
{
    // The trailer is 24 bytes long, so in a file of 1000 bytes it starts at 976: offset 975 is the
    // last valid one. At 24 bytes it starts at 0, which leaves no room for an offset above 0.
    struct Case {
        int32_t offset;
        uint64_t file_size;
        bool valid;
    };
    // The offset must be above 0 and below the trailer's own position.
    Case const cases[] = {
        { 0, 1000, false },
        { -5, 1000, false },
        { 1, 1000, true },
        { 975, 1000, true },
        { 976, 1000, false },
        { 977, 1000, false },
        { 1, 24, false },
        { 1, 10, false },
    };
    for (auto const& c : cases) {
        Trailer t;
        t.width = 640;
        // Written as a subtraction because 2147483648 does not fit an int, so negating it would
        // not give an int.
        t.height = -2147483647 - 1;
        t.show = 2;
        t.lower_case = 1;
        t.offset = c.offset;
        auto bytes = encode_trailer(t);
        CHECK_EQ(bytes.size(), size_t(24));
        auto decoded = decode_trailer(bytes.data(), c.file_size);
        CHECK_EQ(decoded.has_value(), c.valid);
        if (decoded) {
            CHECK_EQ(decoded->width, 640);
            CHECK_EQ(decoded->height, INT32_MIN);
            CHECK_EQ(decoded->show, 2);
            CHECK_EQ(decoded->lower_case, 1);
            CHECK_EQ(decoded->offset, c.offset);
        }
    }
}

TEST(program_file_names)
{
    struct Case {
        char const* given;
        char const* opened;
    };
    // A dot after the last slash, even a final one, counts as an extension; dots in directory
    // names do not. Quotes are kept as part of the name.
    Case const cases[] = {
        { "demo", "demo.zub" },
        { "demo.", "demo." },
        { "prog.txt", "prog.txt" },
        { "/a.b/demo", "/a.b/demo.zub" },
        { "a.b/c.d/x", "a.b/c.d/x.zub" },
        { "", ".zub" },
        { "\"demo\"", "\"demo\".zub" },
    };
    for (auto const& c : cases)
        CHECK_EQ(program_file_name(c.given), std::string(c.opened));
}

TEST(source_names)
{
    // The comparison ignores case and needs the dot: "bas" alone is no source name.
    CHECK(is_source_name("x.bas"));
    CHECK(is_source_name("DIR/X.BAS"));
    CHECK(is_source_name("x.Bas"));
    CHECK(!is_source_name("x.zub"));
    CHECK(!is_source_name("bas"));
    CHECK(!is_source_name("x.basic"));
}

ZUB_TEST_MAIN
