/*
 * Writes a PNG picture of the shadow screen and a plain text copy of the character map, each only
 * when a file name was given. The PNG is built in memory without a compression library: rows
 * become raw bytes, stored_zlib wraps them uncompressed, put_chunk adds lengths and checksums, and
 * write_file saves the result.
 */
#include "host/snapshot.h"

#include "core/surface.h"
#include "host/window.h"
#include "screen/vdu.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zub {

namespace {

// The PNG checksums: CRC-32 of every chunk, Adler-32 of the zlib stream.
uint32_t crc32(uint8_t const* data, size_t length, uint32_t crc = 0)
{
    static uint32_t s_table[256];
    static bool s_ready = false;
    if (!s_ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            s_table[n] = c;
        }
        s_ready = true;
    }
    // The value is complemented on entry and exit, so an earlier result passed in as crc continues
    // the checksum over more data.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = s_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(uint8_t const* data, size_t length)
{
    // Taking the remainder at every step keeps both sums within 16 bits. A single byte of 97 makes
    // a and b 98, so the result is 0x00620062.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t>& out, char const* type, std::vector<uint8_t> const& data)
{
    put_be32(out, uint32_t(data.size()));
    // The length field counts the data alone, but the checksum covers type and data, so it starts
    // after the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> stored_zlib(std::vector<uint8_t> const& raw)
{
    std::vector<uint8_t> out { 0x78, 0x01 };
    size_t offset = 0;
    // A stored block has a 16-bit length, so 70000 bytes make blocks of 65535 and 4465. The loop
    // runs at least once because even empty input needs a last block.
    do {
        size_t length = std::min<size_t>(raw.size() - offset, 65535);
        bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        // Deflate wants the length low byte first, followed by its complement; the Adler-32 at the
        // end goes high byte first.
        out.push_back(uint8_t(length));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(~length));
        out.push_back(uint8_t(~length >> 8));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(offset), raw.begin() + std::ptrdiff_t(offset + length));
        offset += length;
    } while (offset < raw.size());
    put_be32(out, adler32(raw.data(), raw.size()));
    return out;
}

bool write_file(std::string const& file, std::vector<uint8_t> const& bytes)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may be written only then.
    return std::fclose(f) == 0 && ok;
}

}

bool write_snapshot(std::string const& file)
{
    Surface const& s = g_shadow_screen;
    int32_t width = std::clamp(g_geometry.width, 1, s.width());
    int32_t height = std::clamp(g_geometry.height, 1, s.height());
    if (!s.exists())
        return false;
    // Each row: filter type 0, then red, green, blue of each pixel.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        uint32_t const* row = s.row(y);
        for (int32_t x = 0; x < width; ++x) {
            raw.push_back(uint8_t(row[x] >> 16));
            raw.push_back(uint8_t(row[x] >> 8));
            raw.push_back(uint8_t(row[x]));
        }
    }
    std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<uint8_t> header;
    put_be32(header, uint32_t(width));
    put_be32(header, uint32_t(height));
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8-bit RGB, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", stored_zlib(raw));
    put_chunk(png, "IEND", {});
    return write_file(file, png);
}

bool write_text_dump(std::string const& file)
{
    if (!g_character_map)
        return false;
    int32_t cw = std::max(g_geometry.cell_width, 1), ch = std::max(g_geometry.cell_height, 1);
    int32_t rows = std::min(g_geometry.height / ch, MAP_ROWS);
    int32_t columns = std::min(g_geometry.width / cw, MAP_COLUMNS);
    std::vector<uint8_t> text;
    for (int32_t r = 0; r < rows; ++r) {
        // Rows of the map are MAP_COLUMNS apart, however few columns the screen shows.
        uint8_t const* row = g_character_map + r * MAP_COLUMNS;
        int32_t length = columns;
        // Trailing spaces are cut, so a blank row becomes an empty line.
        while (length > 0 && row[length - 1] == ' ')
            --length;
        text.insert(text.end(), row, row + length);
        text.push_back('\n');
    }
    return write_file(file, text);
}

// A failure is only reported, so the text dump is still tried when the snapshot fails.
void write_inspection_files(WindowStart const& start)
{
    if (!start.snapshot_file.empty() && !write_snapshot(start.snapshot_file))
        std::fprintf(stderr, "zubrun: cannot write %s\n", start.snapshot_file.c_str());
    if (!start.dump_text_file.empty() && !write_text_dump(start.dump_text_file))
        std::fprintf(stderr, "zubrun: cannot write %s\n", start.dump_text_file.c_str());
}

}
