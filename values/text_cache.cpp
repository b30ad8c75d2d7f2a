/*
 * Expires generation-stamped records by one increment, without visiting them; slots are zeroed.
 */
#include "values/text_cache.h"

#include "values/variables.h"

namespace zub {

uint32_t g_text_generation = 1;

void invalidate_lookup_cache()
{
    ++g_text_generation;
    clear_text_slots();
}

}
