/*
 * Keeps one list of cairo function names and expands it twice inside namespace zub, first for the
 * library table and then for one call entry per function. Both expansions rest on macros from
 * core/shared_library.h, so the list is the only place where the set of functions is spelled out.
 */
#pragma once
// The drawing library the printer makes its pages with, opened when the
// printer is first used (see core/shared_library.h). Without it there is
// nothing to print with.

#include "core/shared_library.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

// X is whatever macro the user of the list passes in: with ZUB_CAIRO_CALL, X(cairo_fill) becomes
// ZUB_LIBRARY_CALL(cairo_library, cairo_fill). Each line but the last must end in a backslash, or
// the list is cut short there.
#define ZUB_CAIRO_FUNCTIONS(X)                                                                            \
    X(cairo_create) X(cairo_destroy) X(cairo_translate) X(cairo_scale) X(cairo_set_source_rgb)            \
    X(cairo_move_to) X(cairo_rectangle) X(cairo_fill) X(cairo_show_text) X(cairo_show_page)               \
    X(cairo_set_font_face) X(cairo_set_font_size) X(cairo_set_font_options)                               \
    X(cairo_font_options_create) X(cairo_font_options_destroy) X(cairo_font_options_set_hint_metrics)     \
    X(cairo_font_options_set_hint_style) X(cairo_font_face_status) X(cairo_font_face_destroy)             \
    X(cairo_toy_font_face_create) X(cairo_ft_font_face_create_for_pattern) X(cairo_matrix_init_scale)     \
    X(cairo_matrix_init_identity) X(cairo_scaled_font_create) X(cairo_scaled_font_destroy)                \
    X(cairo_scaled_font_extents) X(cairo_scaled_font_text_extents) X(cairo_pdf_surface_create)            \
    X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata) X(cairo_surface_flush)       \
    X(cairo_surface_finish) X(cairo_surface_status) X(cairo_surface_destroy)

namespace zub {

// The list is passed by its bare name; with no parenthesis after it, the preprocessor leaves it
// unexpanded, so the table macro can apply it to an X of its own.
ZUB_LIBRARY_TABLE(CairoLibrary, cairo_library, "libcairo.so.2", ZUB_CAIRO_FUNCTIONS)

#define ZUB_CAIRO_CALL(name) ZUB_LIBRARY_CALL(cairo_library, name)
ZUB_CAIRO_FUNCTIONS(ZUB_CAIRO_CALL)
#undef ZUB_CAIRO_CALL

}
