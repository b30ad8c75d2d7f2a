#pragma once
// The 16-entry logical palette and the colour values drawing works with.
//
// Drawing is given colours in one of two forms: a palette index (the
// logical colour AND 15, marked by PALETTE_INDEX) or a direct RGB value.
// A palette index is resolved when a pixel is drawn, so changing an entry
// recolours later drawing; pixels already on the shadow screen keep their
// RGB values, as on a display that is not palette-based (@ispal% = 0).

#include <cstdint>

namespace zub {

// A colour for drawing: PALETTE_INDEX | index, or 0x00RRGGBB.
using Colour = uint32_t;

constexpr Colour PALETTE_INDEX = 0x01000000;
constexpr int PALETTE_SIZE = 16;

// Returns the palette-index colour of logical colour [index] (AND 15).
constexpr Colour palette_index(uint32_t index)
{
    return PALETTE_INDEX | (index & 15);
}

// Returns the direct colour of [red], [green] and [blue].
constexpr Colour rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 255) << 16 | (green & 255) << 8 | (blue & 255);
}

// The current entries as 0x00RRGGBB. Written by the interpreter thread
// (palette changes), read by whoever draws.
extern uint32_t g_palette[PALETTE_SIZE];

// The start-up colour of entry [index]: bits 0, 1 and 2 give red, green and
// blue 200; bit 3 ORs each component with 56.
constexpr uint32_t default_palette_colour(int index)
{
    uint32_t red = index & 1 ? 200 : 0;
    uint32_t green = index & 2 ? 200 : 0;
    uint32_t blue = index & 4 ? 200 : 0;
    if (index & 8) {
        red |= 56;
        green |= 56;
        blue |= 56;
    }
    return rgb(red, green, blue);
}

// Loads the start-up colours into every entry.
void reset_palette();

// Sets entry [index] (AND 15) to [colour] (0x00RRGGBB).
void set_palette_entry(uint32_t index, uint32_t colour);

// Returns the entry nearest to [colour] (0x00RRGGBB) by the sum of the
// squared differences of its components; the lowest such entry on a tie.
int nearest_palette_entry(uint32_t colour);

// Returns [colour] as the 0x00RRGGBB value to store in a pixel.
inline uint32_t resolve_colour(Colour colour)
{
    if (colour & PALETTE_INDEX)
        return g_palette[colour & 15];
    return colour & 0x00FFFFFF;
}

}
