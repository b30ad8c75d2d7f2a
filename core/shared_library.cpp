/*
 * Passes library handles straight through to the dynamic loader.
 */
#include "core/shared_library.h"

#include <dlfcn.h>

namespace zub {

void* open_shared_library(char const* soname)
{
    // RTLD_NOW makes unresolved functions fail here, not when called.
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void close_shared_library(void* library)
{
    dlclose(library);
}

void* find_symbol(void* library, char const* name)
{
    return dlsym(library, name);
}

}
