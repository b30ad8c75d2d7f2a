// Reading the date and time a program gives TIME$ =.

#include "system/time.h"
#include "tests/unit/check.h"

#include <cstring>
#include <string>

namespace {

// The fields after reading [text] over 2001-02-03 04:05:06.789, written
// "Y-M-D h:m:s.ms".
std::string parse(char const* text)
{
    // The seven starting values all differ, so a field the text leaves alone shows up in the
    // result as its old number.
    zub::ClockFields f { 2001, 2, 3, 4, 5, 6, 789 };
    // The length leaves out the terminating zero, so "" is passed as length 0.
    zub::parse_clock_setting(reinterpret_cast<uint8_t const*>(text), uint32_t(std::strlen(text)), f);
    // Numbers are written without padding: 09:04:07 reads back as 9:4:7.
    return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) + " "
        + std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second) + "."
        + std::to_string(f.millisecond);
}

}

TEST(clock_setting)
{
    struct Case {
        char const* text;
        char const* fields;
    };
    // A rejected part keeps its old fields: "5 MAR 2007" changes only the day, and "12:30:45x"
    // keeps 6.789, whereas an accepted 45 also zeroes the milliseconds.
    static Case const cases[] = {
        { "12:30", "2001-2-3 12:30:6.789" },
        { "12:30:45", "2001-2-3 12:30:45.0" },
        { "12:30:45 ", "2001-2-3 12:30:45.0" },
        { "12:30:45x", "2001-2-3 12:30:6.789" },
        { "Mon.05 Mar 2007,09:04:07", "2007-3-5 9:4:7.0" },
        { "5 mar 2007", "2007-3-5 4:5:6.789" },
        { "5 MAR 2007", "2001-2-5 4:5:6.789" },
        { "5 Foo 2007", "2001-2-5 4:5:6.789" },
        { "5 Mar 07", "7-3-5 4:5:6.789" },
        { "5 Dec", "2001-12-5 4:5:6.789" },
        { "", "2001-2-3 4:5:6.789" },
        { "Sunday", "2001-2-3 4:5:6.789" },
        { "5 Mar 2007 12:30", "2007-3-5 12:30:6.789" },
        { "5 Ma", "2001-2-5 4:5:6.789" },
    };
    // Every call starts from fresh fields, so the order of cases doesn't matter.
    for (Case const& c : cases)
        CHECK_EQ(parse(c.text), std::string(c.fields));
}

ZUB_TEST_MAIN
