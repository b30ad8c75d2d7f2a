#include "system/bitmaps.h"

#include "core/bitmap_file.h"
#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/surface.h"
#include "files/file_error.h"
#include "files/star.h"
#include "screen/vdu.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace zub {

namespace {

uint8_t const* skip_spaces(uint8_t const* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

// The area of the arguments in pixels: left column, top row, width and
// height (0: the command's default).
struct Area {
    int64_t left = 0;
    int64_t bottom = 0;
    int64_t width = 0;
    int64_t height = 0;
};

Area read_area(uint8_t const* p)
{
    uint32_t n[4] = {};
    for (uint32_t& value : n) {
        p = skip_spaces(p);
        while (*p >= '0' && *p <= '9')
            value = value * 10 + uint32_t(*p++ - '0');
        p = skip_spaces(p);
        if (*p == ',')
            ++p;
    }
    VduVariables const& v = vdu_variables();
    // The numbers are 32-bit values, the coordinates halved by an
    // arithmetic shift.
    Area a;
    a.left = (int64_t(int32_t(n[0])) + v.origin_x) >> 1;
    a.bottom = g_geometry.height - 1 - ((int64_t(int32_t(n[1])) + v.origin_y) >> 1);
    a.width = n[2] / 2;
    a.height = n[3] / 2;
    return a;
}

// Draws the image [image] of [size] bytes onto the area and marks it for
// repainting.
void draw_image(uint8_t const* image, size_t size, Area const& area)
{
    int32_t width = 0, height = 0;
    if (!bitmap_file_size(image, size, width, height))
        return;
    int64_t w = area.width ? area.width : width;
    int64_t h = area.height ? area.height : (height < 0 ? -int64_t(height) : int64_t(height));
    if (w <= 0 || h <= 0)
        return;
    int64_t top = area.bottom - h + 1;
    Surface& s = g_shadow_screen;
    draw_bitmap_file(s, image, size, area.left, top, w, h);
    Rect clip = s.clip();
    Rect drawn { int32_t(std::max<int64_t>(area.left, clip.left)), int32_t(std::max<int64_t>(top, clip.top)),
                 int32_t(std::min<int64_t>(area.left + w, clip.right)), int32_t(std::min<int64_t>(top + h, clip.bottom)) };
    if (!drawn.empty())
        invalidate_rect(drawn);
}

// Reads the whole file [name] (error 0 "No room" when it does not fit in
// memory); the default extension's upper-case form is tried too.
std::vector<uint8_t> read_file(std::string const& name)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f && errno == ENOENT && name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0) {
        std::string upper = name.substr(0, name.size() - 4) + ".BMP";
        f = std::fopen(upper.c_str(), "rb");
        if (!f)
            errno = ENOENT;
    }
    if (!f)
        raise_file_error(errno);
    // A file that never ends (a device) stops at the limit as one too
    // large for memory.
    constexpr size_t LIMIT = size_t(1) << 30;
    std::vector<uint8_t> data;
    bool no_room = false;
    try {
        uint8_t buffer[65536];
        size_t n;
        while (!no_room && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            no_room = data.size() + n > LIMIT;
            if (!no_room)
                data.insert(data.end(), buffer, buffer + n);
        }
    } catch (std::bad_alloc const&) {
        no_room = true;
    }
    if (no_room) {
        std::fclose(f);
        raise(Error::NoRoom);
    }
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed)
        raise_file_error(EIO);
    return data;
}


}

void display_command(uint8_t const* args)
{
    std::string name = with_extension(read_name(args), ".bmp");
    Area area = read_area(args);
    std::vector<uint8_t> image = read_file(name);
    draw_image(image.data(), image.size(), area);
}

void mdisplay_command(uint8_t const* args)
{
    uint8_t const* p = skip_spaces(args);
    uint32_t address = 0;
    for (;; ++p) {
        uint8_t c = *p;
        if (c >= '0' && c <= '9')
            address = address * 16 + uint32_t(c - '0');
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            address = address * 16 + uint32_t((c | 0x20) - 'a' + 10);
        else
            break;
    }
    Area area = read_area(p);
    // Whatever the address holds is drawn as far as it can be read: the
    // image is looked at only within the memory programs may read.
    uint8_t const* image = address_of(address);
    uint32_t size = readable_extent(image, UINT32_MAX);
    if (size > 0)
        draw_image(image, size, area);
}

void screensave_command(uint8_t const* args)
{
    std::string name = with_extension(read_name(args), ".bmp");
    Area area = read_area(args);
    int64_t w = area.width ? area.width : g_geometry.width;
    int64_t h = area.height ? area.height : g_geometry.height;
    int64_t top = area.bottom - h + 1;
    // A bitmap larger than the shadow screen many times over cannot be
    // made.
    if (w * h * 4 > (int64_t(1) << 30) || area.left < -COORDINATE_LIMIT || area.left > COORDINATE_LIMIT
        || top < -COORDINATE_LIMIT || top > COORDINATE_LIMIT)
        raise(Error::NoRoom);
    std::vector<uint8_t> file;
    try {
        file = encode_bitmap_file(g_shadow_screen, { int32_t(area.left), int32_t(top), int32_t(area.left + w), int32_t(top + h) });
    } catch (std::bad_alloc const&) {
        raise(Error::NoRoom);
    }
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        raise_file_error(errno);
    size_t written = std::fwrite(file.data(), 1, file.size(), f);
    int error = std::ferror(f) ? errno : 0;
    bool closed = std::fclose(f) == 0;
    if (written < file.size()) {
        if (error != 0 && error != ENOSPC)
            raise_file_error(error);
        raise(Error::DiskFull);
    }
    if (!closed)
        raise_file_error(errno == ENOSPC ? ENOSPC : errno);
}

}
