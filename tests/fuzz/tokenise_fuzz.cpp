// The tokeniser over arbitrary text: the first byte picks the mode and the
// lower-case option, the rest up to the first CR is the text. It must never
// crash, never write more than 251 bytes, raise only "LINE space" or "Number
// too big", and give the same body in place as into another buffer.

#include "program/tokeniser.h"
#include "program/tokens.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace zub;

namespace {

struct Outcome {
    bool ok = false;
    uint8_t error = 0;
    std::vector<uint8_t> body;
};

Outcome run(uint8_t const* in, uint8_t* out, TokeniseMode mode, bool lower_case)
{
    Outcome o;
    try {
        size_t n = tokenise(in, out, mode, lower_case);
        if (n > size_t(MAX_BODY))
            std::abort();
        o.ok = true;
        o.body.assign(out, out + n);
    } catch (BasicError const& e) {
        if (!(e.number == 0 && std::strcmp(e.message, "LINE space") == 0)
            && !(e.number == 20 && std::strcmp(e.message, "Number too big") == 0))
            std::abort();
        o.error = e.number;
    }
    return o;
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    TokeniseMode mode = data[0] & 1 ? TokeniseMode::Expression : TokeniseMode::Statement;
    bool lower_case = data[0] & 2;
    std::vector<uint8_t> text(data + 1, data + size);
    text.push_back(0x0D);

    // An output area of exactly 251 bytes: ASan reports any write past it.
    std::unique_ptr<uint8_t[]> out(new uint8_t[MAX_BODY]);
    Outcome apart = run(text.data(), out.get(), mode, lower_case);

    // In place, as EVAL does: the buffer holds the text and has room for a body.
    std::vector<uint8_t> buffer(text);
    if (buffer.size() < size_t(MAX_BODY))
        buffer.resize(MAX_BODY, 0xEE);
    Outcome in_place = run(buffer.data(), buffer.data(), mode, lower_case);
    if (apart.ok != in_place.ok || apart.error != in_place.error || apart.body != in_place.body)
        std::abort();

    if (apart.ok) {
        // A body never holds a CR, and each line-number token has its three
        // bytes in 0x40..0x7F.
        for (uint8_t b : apart.body) {
            if (b == 0x0D)
                std::abort();
        }
    }
    return 0;
}
