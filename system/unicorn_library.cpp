#include "system/unicorn_library.h"

#include <dlfcn.h>
#include <mutex>

namespace zub {

namespace {

template<typename Function>
bool find(void* library, char const* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool open_library(UnicornLibrary& l)
{
    // The library carries its own copy of some GLib functions under GLib's
    // names. Opened local, nothing else sees that copy (the MIDI
    // synthesiser's GObject needs the real GLib, loaded with the engine);
    // the library's own calls of those names then reach the real GLib,
    // which serves them as well.
    void* library = dlopen("libunicorn.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    if (find(library, "uc_open", l.open) && find(library, "uc_close", l.close)
        && find(library, "uc_emu_start", l.emu_start) && find(library, "uc_emu_stop", l.emu_stop)
        && find(library, "uc_hook_add", l.hook_add) && find(library, "uc_mem_map_ptr", l.mem_map_ptr)
        && find(library, "uc_mem_unmap", l.mem_unmap) && find(library, "uc_reg_read", l.reg_read)
        && find(library, "uc_reg_write", l.reg_write) && find(library, "uc_reg_write_batch", l.reg_write_batch)
        && find(library, "uc_context_alloc", l.context_alloc) && find(library, "uc_context_save", l.context_save)
        && find(library, "uc_context_restore", l.context_restore) && find(library, "uc_ctl", l.ctl))
        return true;
    dlclose(library);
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
