#pragma once
// The MIDI synthesiser's library, opened at the first *PLAY (see
// core/shared_library.h). Without it *PLAY cannot make a synthesiser.
//
// The library uses GLib. The processor emulator's library carries its own
// copy of some GLib functions under GLib's names; both libraries are opened
// local, so, whichever comes first, neither takes the other's functions
// (system/unicorn_library.h).

#include "core/shared_library.h"

#include <fluidsynth.h>

#define ZUB_FLUIDSYNTH_FUNCTIONS(X)                                                                \
    X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum) \
    X(fluid_settings_setstr) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)        \
    X(fluid_synth_write_float) X(fluid_synth_system_reset) X(fluid_synth_get_active_voice_count)   \
    X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_play)        \
    X(fluid_player_get_status) X(fluid_player_get_current_tick) X(fluid_player_get_total_ticks)

namespace zub {

ZUB_LIBRARY_TABLE(FluidsynthLibrary, fluidsynth_library, "libfluidsynth.so.3", ZUB_FLUIDSYNTH_FUNCTIONS)

#define ZUB_FLUIDSYNTH_CALL(name) ZUB_LIBRARY_CALL(fluidsynth_library, name)
ZUB_FLUIDSYNTH_FUNCTIONS(ZUB_FLUIDSYNTH_CALL)
#undef ZUB_FLUIDSYNTH_CALL

}
