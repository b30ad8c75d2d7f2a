/*
 * Holds the sixteen colours that palette indices resolve to, and maps a direct colour back to an
 * index by linear search.
 */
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

int nearest_palette_entry(uint32_t colour)
{
    int best = 0;
    uint32_t best_distance = UINT32_MAX;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        uint32_t distance = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            // Signed, since a component may be below the entry's; the three squares sum to at most
            // 195075.
            int32_t d = int32_t(colour >> shift & 255) - int32_t(g_palette[i] >> shift & 255);
            distance += uint32_t(d * d);
        }
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}
