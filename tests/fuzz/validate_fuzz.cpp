// Image validation over arbitrary bytes: never a read or write outside the
// image and the zeros after it, and every image that passes can be walked,
// searched and listed.

#include "program/source.h"
#include "program/tokens.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace zub;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // A length byte jumps at most 255 bytes, so 255 zeros after the image and
    // the two marker bytes after the zero it lands on keep the walk inside.
    constexpr size_t PADDING = 255 + 2;
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(size + PADDING, 0);
    uint8_t* top = validate_image(padded.data());

    // The bounded walk reads nothing past the image it is given.
    std::vector<uint8_t> exact(data, data + size);
    uint8_t* bounded = validate_image(exact.data(), exact.data() + exact.size());
    if (bounded) {
        // It agrees with the unbounded walk wherever its image was complete.
        if (!top || bounded - exact.data() != top - padded.data())
            std::abort();
    }
    if (!top)
        return 0;
    if (top < padded.data() + 3 || top > padded.data() + padded.size() || top[-3] != 0 || top[-2] != 0xFF
        || top[-1] != 0xFF)
        std::abort();

    // Walk it: the end marker is reached and is where TOP says; a line found
    // by number has that number.
    uint8_t const* line = padded.data();
    while (!is_end_marker(line)) {
        uint8_t const* found = find_line(padded.data(), padded.data() + padded.size(), line_number(line));
        if (found && line_number(found) != line_number(line))
            std::abort();
        line = next_line(line);
    }
    if (line + 3 != top || find_line(padded.data(), padded.data() + padded.size(), 65535) == line)
        std::abort();
    std::string text = list_program(padded.data(), size & 1);
    (void)text;
    return 0;
}
