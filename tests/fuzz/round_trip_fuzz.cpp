// Source to image to listing to image: where the source tokenises, the
// listing must tokenise to the same image. The first byte picks the
// lower-case option; the rest is the source text.

#include "program/source.h"
#include "program/tokens.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace zub;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    bool lower_case = data[0] & 1;
    std::string_view text(reinterpret_cast<char const*>(data + 1), size - 1);
    SourceResult first = tokenise_source(text, lower_case);
    if (!first.ok)
        return 0;
    std::string listing = list_program(first.image.data(), lower_case);
    SourceResult again = tokenise_source(listing, lower_case);
    if (!again.ok || again.image != first.image) {
        std::fprintf(stderr, "listing does not tokenise back:\n%s\n", listing.c_str());
        std::abort();
    }
    return 0;
}
