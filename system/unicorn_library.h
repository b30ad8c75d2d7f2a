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

#include <cstdint>

namespace zub {

// The library's entry points, or null when it cannot be opened.
struct UnicornLibrary {
    decltype(&::uc_open) open;
    decltype(&::uc_close) close;
    decltype(&::uc_emu_start) emu_start;
    decltype(&::uc_emu_stop) emu_stop;
    decltype(&::uc_hook_add) hook_add;
    decltype(&::uc_mem_map_ptr) mem_map_ptr;
    decltype(&::uc_mem_unmap) mem_unmap;
    decltype(&::uc_reg_read) reg_read;
    decltype(&::uc_reg_write) reg_write;
    decltype(&::uc_reg_write_batch) reg_write_batch;
    decltype(&::uc_context_alloc) context_alloc;
    decltype(&::uc_context_save) context_save;
    decltype(&::uc_context_restore) context_restore;
    decltype(&::uc_ctl) ctl;
};

// Opens the library on the first call; null when it is not installed.
UnicornLibrary const* unicorn_library();

namespace unicorn {

inline uc_err uc_open(uc_arch arch, uc_mode mode, uc_engine** uc)
{
    UnicornLibrary const* l = unicorn_library();
    return l ? l->open(arch, mode, uc) : UC_ERR_HANDLE;
}

// The calls below are made only on an engine uc_open made, so the library
// is open.
inline uc_err uc_close(uc_engine* uc) { return unicorn_library()->close(uc); }

inline uc_err uc_emu_start(uc_engine* uc, uint64_t begin, uint64_t until, uint64_t timeout, size_t count)
{
    return unicorn_library()->emu_start(uc, begin, until, timeout, count);
}

inline uc_err uc_emu_stop(uc_engine* uc) { return unicorn_library()->emu_stop(uc); }

inline uc_err uc_hook_add(uc_engine* uc, uc_hook* hook, int type, void* callback, void* data, uint64_t begin,
                          uint64_t end)
{
    return unicorn_library()->hook_add(uc, hook, type, callback, data, begin, end);
}

// An instruction hook names its instruction after the range.
inline uc_err uc_hook_add(uc_engine* uc, uc_hook* hook, int type, void* callback, void* data, uint64_t begin,
                          uint64_t end, int instruction)
{
    return unicorn_library()->hook_add(uc, hook, type, callback, data, begin, end, instruction);
}

inline uc_err uc_mem_map_ptr(uc_engine* uc, uint64_t address, size_t size, uint32_t permissions, void* bytes)
{
    return unicorn_library()->mem_map_ptr(uc, address, size, permissions, bytes);
}

inline uc_err uc_mem_unmap(uc_engine* uc, uint64_t address, size_t size)
{
    return unicorn_library()->mem_unmap(uc, address, size);
}

inline uc_err uc_reg_read(uc_engine* uc, int id, void* value) { return unicorn_library()->reg_read(uc, id, value); }

inline uc_err uc_reg_write(uc_engine* uc, int id, void const* value)
{
    return unicorn_library()->reg_write(uc, id, value);
}

inline uc_err uc_reg_write_batch(uc_engine* uc, int* ids, void* const* values, int count)
{
    return unicorn_library()->reg_write_batch(uc, ids, values, count);
}

inline uc_err uc_context_alloc(uc_engine* uc, uc_context** context)
{
    return unicorn_library()->context_alloc(uc, context);
}

inline uc_err uc_context_save(uc_engine* uc, uc_context* context)
{
    return unicorn_library()->context_save(uc, context);
}

inline uc_err uc_context_restore(uc_engine* uc, uc_context* context)
{
    return unicorn_library()->context_restore(uc, context);
}

// Drops the translations of the code in [begin, end).
inline uc_err uc_ctl_remove_cache(uc_engine* uc, uint64_t begin, uint64_t end)
{
    return unicorn_library()->ctl(uc, uc_control_type(UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2)), begin, end);
}

}

}
