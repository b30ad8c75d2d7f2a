#include "engine/library.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "engine/stack.h"
#include "files/channels.h"
#include "program/source.h"
#include "program/tokens.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

// The longest name a header line holds: 250 bytes with its CR.
constexpr uint32_t HEADER_NAME_MAX = 249;

// The end marker of the library area that starts at [start], which must
// lie at or above HIMEM in the committed memory: the library start and
// HIMEM are read from the variable block, where the program may have
// written anything. A walk that reaches the end of the committed memory
// without an end marker finds no room.
uint8_t* end_of_libraries(uint32_t start, uint32_t himem)
{
    if (start < himem)
        raise(Error::AddressOutOfRange);
    uint8_t* line = followed_pointer(start, 1);
    uint8_t const* end = readable_end(line);
    while (line_fits(line, end) && line[0] != 0)
        line += line[0];
    if (!line_fits(line, end))
        raise(Error::NoRoom);
    return line;
}

void forget_libraries()
{
    set_vb_word(vb::LIBRARY, 0);
    set_vb_word(vb::FN_HEAD, 0);
    set_vb_word(vb::PROC_HEAD, 0);
}

}

std::string file_name_from_text(StringRef text)
{
    std::string name;
    uint32_t i = 0;
    while (i < text.length && text.text[i] == ' ')
        ++i;
    for (; i < text.length; ++i) {
        uint8_t c = text.text[i];
        if (c == '|' && i + 1 < text.length) {
            c = text.text[++i];
            bool high = false;
            if (c == '!' && i + 1 < text.length) {
                high = true;
                c = text.text[++i];
                if (c == '|' && i + 1 < text.length) {
                    c = text.text[++i];
                    if (c >= 63 && c <= 95)
                        c ^= 64;
                }
            } else if (c >= 63 && c <= 95) {
                c ^= 64;
            }
            if (high)
                c |= 0x80;
        }
        name += char(c);
        if (name.size() > 255)
            raise(Error::BadName);
    }
    size_t last = name.find_last_of("/\\:");
    last = last == std::string::npos ? 0 : last + 1;
    if (!name.empty() && name.find('.', last) == std::string::npos) {
        if (name.size() >= 252)
            raise(Error::BadName);
        name += ".zub";
    }
    return name;
}

std::optional<std::vector<uint8_t>> load_program_file(StringRef text, std::string& error)
{
    std::string name = file_name_from_text(text);
    bool lower_case = (g_variable_block[vb::OPTIONS] & OPTION_LOWER_CASE) != 0;
    // Folders and cases as the file channels find them.
    auto image = read_program_file(host_path(name), lower_case, error);
    if (!image && error.empty() && name.size() > 4 && name.compare(name.size() - 4, 4, ".zub") == 0) {
        // The upper-case form of the default extension, as files made
        // elsewhere may carry it.
        name.replace(name.size() - 4, 4, ".ZUB");
        image = read_program_file(host_path(name), lower_case, error);
    }
    return image;
}

void exec_install(uint8_t const*& p)
{
    StringRef text = eval_string(p);
    uint8_t* accumulator = string_accumulator();
    std::memmove(accumulator, text.text, text.length);
    accumulator[text.length] = CR;
    text = StringRef { accumulator, text.length };

    std::string error;
    auto image = load_program_file(text, error);
    if (!image && error.empty())
        raise(Error::FileNotFound);

    // The first library goes at HIMEM, each later one over the end marker
    // of those before it.
    uint32_t start = vb_word(vb::LIBRARY);
    uint32_t himem = vb_word(vb::HIMEM);
    if (!valid_stack_top(himem))
        raise(Error::AddressOutOfRange);
    uint32_t place = start == 0 ? himem : address_value(end_of_libraries(start, himem));
    uint32_t size = image ? uint32_t(image->size()) : 0;
    // Room for the header, the image and an end marker after it.
    uint64_t top = uint64_t(place) + LIBRARY_HEADER_SIZE + size + 3;
    if (top > UINT32_MAX || request_commit(uint32_t(top)) == 0)
        raise(Error::NoRoom);
    if (start == 0) {
        start = place;
        set_vb_word(vb::LIBRARY, start);
    }

    uint8_t* header = address_of(place);
    std::memset(header, 0, LIBRARY_HEADER_SIZE);
    header[0] = uint8_t(LIBRARY_HEADER_SIZE);
    uint32_t length = 0;
    while (length < HEADER_NAME_MAX && accumulator[length] != CR) {
        header[4 + length] = accumulator[length];
        ++length;
    }
    header[4 + length] = CR;
    header[LIBRARY_HEADER_SIZE - 1] = CR;
    // The lists are rebuilt by the next call, with this library's
    // definitions overriding those installed before it.
    set_vb_word(vb::FN_HEAD, 0);
    set_vb_word(vb::PROC_HEAD, 0);
    uint8_t* lines = header + LIBRARY_HEADER_SIZE;
    if (image)
        std::memcpy(lines, image->data(), size);
    // An image ending straight after its last CR has its end marker here,
    // as a fresh load into zeroed memory would.
    lines[size] = 0;
    lines[size + 1] = 0xFF;
    lines[size + 2] = 0xFF;
    // The new text may lie where forgotten text was remembered by lookups.
    invalidate_lookup_cache();

    uint8_t const* limit = address_of(g_memory.committed_top);
    if (!image || !validate_image(address_of(start), limit)) {
        forget_libraries();
        raise(Error::BadLibrary);
    }
}

}
