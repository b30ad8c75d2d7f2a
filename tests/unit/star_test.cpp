// The star-command table: abbreviations and overlaps follow from its order.

#include "files/star.h"
#include "tests/unit/check.h"

#include <string>

namespace {

// One command line and its expected result. The text in args keeps the space after the name; when
// name is null, args stays unread.
struct Match {
    char const* command;
    char const* name; // null: no built-in command, an external program
    char const* args;
};

// Matches [command] and returns "NAME|ARGS", or "-" when nothing matched.
std::string match(char const* command)
{
    // A carriage return ends the command. The matcher sets args to point into text, so text has to
    // live until the rest has been copied.
    std::string text = std::string(command) + "\r";
    uint8_t const* args = nullptr;
    char const* name = zub::match_star_command(reinterpret_cast<uint8_t const*>(text.c_str()), args);
    if (!name)
        return "-";
    std::string rest(reinterpret_cast<char const*>(args));
    // The rest still carries the carriage return added above, so this leaves the bare arguments: "
    // 15" for "fx 15".
    rest.pop_back();
    return std::string(name) + "|" + rest;
}

}

TEST(abbreviations_and_overlaps)
{
    // Table names can end in a space. "SPOOL ON x" matches "SPOOL " and leaves "ON x", while
    // "SPOOL" with nothing after it matches the entry without the space.
    Match const cases[] = {
        { "D.", "DIR", "" },
        { "DE.", "DELETE", "" },
        { "dir", "DIR", "" },
        { "Dir *.*", "DIR", " *.*" },
        { "DIRX", "DIR", "X" },
        { "CDROM", "CD", "ROM" },
        // The table puts SAVE before SPOOL, so "S." is SAVE.
        { "S.", "SAVE", "" },
        { "SP.", "SPOOL ", "" },
        { "SC.", "SCREENSAVE", "" },
        { "P.", "PLAY", "" },
        { "PR.", "PRINTERFONT", "" },
        { "PRINTER.", "PRINTERFONT", "" },
        { "PRINTERX", "PRINTER", "X" },
        { "M.", "MARGINS", "" },
        { "R.", "RENAME", "" },
        { "L.", "LOAD", "" },
        { "E.", "ERASE", "" },
        { "SPOOL ON x", "SPOOL ", "ON x" },
        { "SPOOLON x", "SPOOLON", " x" },
        { "SPOOL", "SPOOL", "" },
        { "fx 15", "FX", " 15" },
        { "key1 x", "KEY", "1 x" },
        { "LOWERCASE OFF", "LOWERCASE", " OFF" },
        { "OPT 1", "OPT", " 1" },
        { "XYZZY", nullptr, nullptr },
        { "AB", nullptr, nullptr },
        { "DX", nullptr, nullptr },
        { "ZAP", nullptr, nullptr },
    };
    for (Match const& c : cases) {
        std::string expected = c.name ? std::string(c.name) + "|" + c.args : "-";
        CHECK_EQ(match(c.command), expected);
    }
}

ZUB_TEST_MAIN
