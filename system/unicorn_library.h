#pragma once
// The processor emulator's library, loaded when machine code first runs.
//
// The library is large (its relocations alone cost a program's start-up
// several milliseconds), and most programs never run machine code, so the
// engine does not link it: the first call below opens it. These functions
// stand in for the library's own under the same names, so the emulator's
// code reads as it would with the library linked; in namespace zub they
// hide the library's declarations. Without the library every call fails
// with UC_ERR_HANDLE, and machine code cannot run.

#include <unicorn/unicorn.h>

// The macro form would call the library directly.
#undef uc_ctl_remove_cache

#include "core/shared_library.h"

#include <cstdint>

#define ZUB_UNICORN_FUNCTIONS(X)                                                                   \
    X(uc_open) X(uc_close) X(uc_emu_start) X(uc_emu_stop) X(uc_hook_add) X(uc_mem_map_ptr)         \
    X(uc_mem_unmap) X(uc_reg_read) X(uc_reg_write) X(uc_reg_write_batch) X(uc_context_alloc)       \
    X(uc_context_save) X(uc_context_restore) X(uc_ctl)

namespace zub {

// The library carries its own copy of some GLib functions under GLib's
// names. It and the MIDI synthesiser's library, which uses the real GLib,
// are both opened local, so whichever comes first, neither sees the
// other's functions: the synthesiser's GObject gets the real GLib, the
// emulator's own calls of those names its copy.
ZUB_LIBRARY_TABLE(UnicornLibrary, unicorn_library, "libunicorn.so.2", ZUB_UNICORN_FUNCTIONS)

namespace unicorn {

inline uc_err uc_open(uc_arch arch, uc_mode mode, uc_engine** uc)
{
    UnicornLibrary const* l = unicorn_library();
    return l ? l->uc_open(arch, mode, uc) : UC_ERR_HANDLE;
}

// The calls below are made only on an engine uc_open made, so the library
// is open.
inline uc_err uc_close(uc_engine* uc) { return unicorn_library()->uc_close(uc); }

inline uc_err uc_emu_start(uc_engine* uc, uint64_t begin, uint64_t until, uint64_t timeout, size_t count)
{
    return unicorn_library()->uc_emu_start(uc, begin, until, timeout, count);
}

inline uc_err uc_emu_stop(uc_engine* uc) { return unicorn_library()->uc_emu_stop(uc); }

inline uc_err uc_hook_add(uc_engine* uc, uc_hook* hook, int type, void* callback, void* data, uint64_t begin,
                          uint64_t end)
{
    return unicorn_library()->uc_hook_add(uc, hook, type, callback, data, begin, end);
}

// An instruction hook names its instruction after the range.
inline uc_err uc_hook_add(uc_engine* uc, uc_hook* hook, int type, void* callback, void* data, uint64_t begin,
                          uint64_t end, int instruction)
{
    return unicorn_library()->uc_hook_add(uc, hook, type, callback, data, begin, end, instruction);
}

inline uc_err uc_mem_map_ptr(uc_engine* uc, uint64_t address, size_t size, uint32_t permissions, void* bytes)
{
    return unicorn_library()->uc_mem_map_ptr(uc, address, size, permissions, bytes);
}

inline uc_err uc_mem_unmap(uc_engine* uc, uint64_t address, size_t size)
{
    return unicorn_library()->uc_mem_unmap(uc, address, size);
}

inline uc_err uc_reg_read(uc_engine* uc, int id, void* value) { return unicorn_library()->uc_reg_read(uc, id, value); }

inline uc_err uc_reg_write(uc_engine* uc, int id, void const* value)
{
    return unicorn_library()->uc_reg_write(uc, id, value);
}

inline uc_err uc_reg_write_batch(uc_engine* uc, int* ids, void* const* values, int count)
{
    return unicorn_library()->uc_reg_write_batch(uc, ids, values, count);
}

inline uc_err uc_context_alloc(uc_engine* uc, uc_context** context)
{
    return unicorn_library()->uc_context_alloc(uc, context);
}

inline uc_err uc_context_save(uc_engine* uc, uc_context* context)
{
    return unicorn_library()->uc_context_save(uc, context);
}

inline uc_err uc_context_restore(uc_engine* uc, uc_context* context)
{
    return unicorn_library()->uc_context_restore(uc, context);
}

// Drops the translations of the code in [begin, end).
inline uc_err uc_ctl_remove_cache(uc_engine* uc, uint64_t begin, uint64_t end)
{
    return unicorn_library()->uc_ctl(uc, uc_control_type(UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2)), begin, end);
}

}

}
