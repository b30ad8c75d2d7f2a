#include "system/unicorn_library.h"

#include "core/shared_library.h"

#include <mutex>

namespace zub {

namespace {

bool open_library(UnicornLibrary& l)
{
    // The library carries its own copy of some GLib functions under GLib's
    // names. It and the MIDI synthesiser's library, which uses the real
    // GLib, are both opened local, so whichever comes first, neither sees
    // the other's functions: the synthesiser's GObject gets the real GLib,
    // the emulator's own calls of those names its copy.
    void* library = open_shared_library("libunicorn.so.2");
    if (!library)
        return false;
    if (find_entry_point(library, "uc_open", l.open)
        && find_entry_point(library, "uc_close", l.close)
        && find_entry_point(library, "uc_emu_start", l.emu_start)
        && find_entry_point(library, "uc_emu_stop", l.emu_stop)
        && find_entry_point(library, "uc_hook_add", l.hook_add)
        && find_entry_point(library, "uc_mem_map_ptr", l.mem_map_ptr)
        && find_entry_point(library, "uc_mem_unmap", l.mem_unmap)
        && find_entry_point(library, "uc_reg_read", l.reg_read)
        && find_entry_point(library, "uc_reg_write", l.reg_write)
        && find_entry_point(library, "uc_reg_write_batch", l.reg_write_batch)
        && find_entry_point(library, "uc_context_alloc", l.context_alloc)
        && find_entry_point(library, "uc_context_save", l.context_save)
        && find_entry_point(library, "uc_context_restore", l.context_restore)
        && find_entry_point(library, "uc_ctl", l.ctl))
        return true;
    close_shared_library(library);
    return false;
}

}

UnicornLibrary const* unicorn_library()
{
    static UnicornLibrary s_library;
    static bool s_open = false;
    static std::once_flag s_once;
    std::call_once(s_once, [] { s_open = open_library(s_library); });
    return s_open ? &s_library : nullptr;
}

}
