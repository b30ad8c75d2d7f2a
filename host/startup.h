#pragma once
// Process start-up: the command line, the program trailer, loading the
// program image at PAGE, and the tools that make and inspect program files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zub {

// The last 24 bytes of the executable: six signed little-endian words.
struct Trailer {
    int32_t width = INT32_MIN;
    int32_t height = INT32_MIN;
    int32_t show = 1;
    int32_t lower_case = 0;
    int32_t reserved = 0;
    int32_t offset = 0;
};
constexpr uint32_t TRAILER_SIZE = 24;

// Decodes the trailer [bytes] of a file of [file_size] bytes. Empty when the
// program offset is not inside the file before the trailer.
std::optional<Trailer> decode_trailer(uint8_t const* bytes, uint64_t file_size);

// Encodes [trailer] into 24 bytes.
std::vector<uint8_t> encode_trailer(Trailer const& trailer);

// The program file named by [name]: ".zub" is appended when the part after
// the last "/" has no ".".
std::string program_file_name(std::string name);

// The process entry: parses [argv], loads the program and runs the host.
// Returns the exit code.
int startup(int argc, char** argv);

}
