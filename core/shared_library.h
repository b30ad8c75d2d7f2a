#pragma once
// Shared libraries the engine opens when a feature first needs them instead
// of linking them: the window and audio device, the MIDI synthesiser, the
// printing libraries and the processor emulator together pull in over a
// hundred objects whose loading and constructors would cost every run,
// while most runs use none of them.
//
// Each such library has a header listing its entry points once, as an
// X-macro; from that list come a table of function pointers, the code that
// fills it, and calls under the library's own names in namespace zub,
// which hide the library's declarations there, so the code using the
// library reads as it would with the library linked. The calls are objects,
// not functions: argument-dependent lookup would otherwise find the
// library's declarations beside them.

namespace zub {

// Opens the library [soname] local: its symbols serve only the lookups
// made through the returned handle, so libraries opened this way never
// take each other's symbols. Null when it cannot be opened.
void* open_shared_library(char const* soname);

void close_shared_library(void* library);

// The address of the entry point [name] of [library]; null when it has none.
void* find_symbol(void* library, char const* name);

// Sets [function] to the entry point [name] of [library]; false when it has
// none.
template<typename Function>
bool find_entry_point(void* library, char const* name, Function& function)
{
    function = reinterpret_cast<Function>(find_symbol(library, name));
    return function != nullptr;
}

// Opens [soname] and fills a table by [fill](library, table); null, the
// library closed again, when it or an entry point is missing.
template<typename Table, typename Fill>
Table const* open_library(char const* soname, Fill fill)
{
    static Table s_table;
    void* library = open_shared_library(soname);
    if (!library)
        return nullptr;
    if (fill(library, s_table))
        return &s_table;
    close_shared_library(library);
    return nullptr;
}

}

// A table member for each entry point of a list: ZUB_ENTRY_POINTS(LIST).
#define ZUB_ENTRY_POINT_MEMBER(name) decltype(&::name) name;
#define ZUB_ENTRY_POINTS(list) list(ZUB_ENTRY_POINT_MEMBER)

// The table of type [Table] filled with the entry points of [list] from the
// library [soname], which is opened; null when it or one of the entry
// points is missing. Used once, as the initial value of a static pointer,
// so the first caller opens the library and others wait for it.
#define ZUB_FIND_ENTRY_POINT(name) &&::zub::find_entry_point(zub_library, #name, zub_table.name)
#define ZUB_OPEN_LIBRARY(Table, soname, list)                                      \
    ::zub::open_library<Table>(soname, [](void* zub_library, Table& zub_table) { \
        return true list(ZUB_FIND_ENTRY_POINT);                                   \
    })

// A library's table [Table] of the entry points of [list] and its accessor
// [accessor](), which opens the library [soname] on the first call and
// answers null when it is not installed.
#define ZUB_LIBRARY_TABLE(Table, accessor, soname, list)                     \
    struct Table {                                                         \
        ZUB_ENTRY_POINTS(list)                                             \
    };                                                                     \
    inline Table const* accessor()                                         \
    {                                                                      \
        static Table const* s_library = ZUB_OPEN_LIBRARY(Table, soname, list); \
        return s_library;                                                  \
    }

// The call [name] through the table that [accessor]() returns; made only
// once that has answered with the table, the library being open.
#define ZUB_LIBRARY_CALL(accessor, name) \
    inline constexpr auto name = [](auto... arguments) { return accessor()->name(arguments...); };
