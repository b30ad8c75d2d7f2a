#include "core/palette.h"

namespace zub {

uint32_t g_palette[PALETTE_SIZE];

void reset_palette()
{
    for (int i = 0; i < PALETTE_SIZE; ++i)
        g_palette[i] = default_palette_colour(i);
}

void set_palette_entry(uint32_t index, uint32_t colour)
{
    g_palette[index & 15] = colour & 0x00FFFFFF;
}

}
