// Prints the keyword spellings as a libFuzzer dictionary, so the harnesses
// try real keywords without a second copy of the table.

#include "program/tokens.h"

#include <cstdio>
#include <initializer_list>

int main()
{
    for (size_t i = 0; i + 1 < zub::KEYWORD_COUNT; ++i) {
        std::printf("\"");
        for (char const* c = zub::KEYWORDS[i].text; *c; ++c)
            std::printf(*c == '"' || *c == '\\' ? "\\%c" : "%c", *c);
        std::printf("\"\n");
    }
    for (char const* extra : { ".", ":", "\\\"", "&", "*", ",", " ", "\\x8D", "\\x0D", "\\x0A" })
        std::printf("\"%s\"\n", extra);
}
