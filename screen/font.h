#pragma once
// Screen fonts: a cell of CW x CH pixels and a 1-bit mask per character code
// 0..255, drawn by the surface. Every mask is rendered when the font is
// loaded, so drawing a character never touches the font library.
//
// Codes follow one of two character sets: the ANSI set (Windows-1252, Latin-1
// with the typographic characters at 128..159) or the OEM set of *EGA (code
// page 437, with the line-drawing characters and the symbols of codes 1..31).

#include "core/surface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _FcPattern FcPattern;

namespace zub {

// The name-matching rule of fontconfig's answers, for the screen and the
// printer fonts: true when one of the families of [match] is [family], in
// any case.
bool has_family(FcPattern* match, char const* family);

enum class CharSet : uint8_t { Ansi, Oem };

// What *FONT asks for.
struct FontRequest {
    std::string family;
    int32_t height = 16;    // > 0: cell height in pixels; < 0: character height
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class Font {
public:
    // CW and CH: the cell of a fixed-pitch font; for a variable-pitch font
    // CW is the average character width.
    int32_t cell_width() const { return m_cell_width; }
    int32_t cell_height() const { return m_cell_height; }

    // True when each character advances by its own width.
    bool variable_pitch() const { return m_variable_pitch; }

    // The width character [code] advances the cursor by, in pixels.
    int32_t advance(uint8_t code) const { return m_advance[code]; }

    // Returns the mask of character [code]: advance(code) x cell_height().
    GlyphMask glyph(uint8_t code) const
    {
        return { m_bits.data() + size_t(code) * size_t(m_glyph_size), m_advance[code], m_cell_height, m_pitch };
    }

    // Loads the Terminus face fitted to cells of [cell_width] x
    // [cell_height]: the strike that fills the cell's height (or divides
    // it), each glyph fitted to the cell's width or stretched by a whole
    // factor. [bold] takes the bold face. False when Terminus is missing.
    bool load_cell_face(int32_t cell_width, int32_t cell_height, bool bold, CharSet set);

    // Loads the built-in 8 x 8 shapes scaled to [cell_width] x [cell_height];
    // the OEM [set] also draws the symbols of codes 1..31.
    void load_builtin(int32_t cell_width, int32_t cell_height, CharSet set = CharSet::Ansi);

    // Loads the installed font of [request]'s family at its height, with
    // variable pitch and the ANSI set. False when no installed family has
    // that name.
    bool load_named(FontRequest const& request);

private:
    void allocate(int32_t max_width, int32_t cell_height);
    uint8_t* bits(uint8_t code) { return m_bits.data() + size_t(code) * size_t(m_glyph_size); }

    std::vector<uint8_t> m_bits;
    int32_t m_cell_width = 0;
    int32_t m_cell_height = 0;
    int32_t m_pitch = 1;
    int32_t m_glyph_size = 0;
    bool m_variable_pitch = false;
    int32_t m_advance[256] = {};
};

// The font of the start-up cell (8 x 16), loaded on first use: the Terminus
// face, or the built-in shapes when Terminus is not installed (said once on
// standard error).
Font const& default_font();

// The fixed-pitch font of a mode's cell, loaded on first use and kept:
// Terminus as load_cell_face makes it, else the built-in shapes.
Font const& cell_font(int32_t cell_width, int32_t cell_height, bool bold, CharSet set);

// The font of a *FONT [request], or null when no installed family matches.
std::unique_ptr<Font> named_font(FontRequest const& request);

// Returns the 8 rows of the built-in 8 x 8 shape of [code] (0..127; bit 7
// of each row the leftmost dot), all zero for codes of 128 and above.
uint8_t const* builtin_shape(uint8_t code);

// Returns the Unicode character of code [code] in [set], 0 when it has none.
uint32_t unicode_of_code(uint8_t code, CharSet set = CharSet::Ansi);

// Returns the ANSI code of Unicode character [u], empty when the set has none.
std::optional<uint8_t> code_of_unicode(uint32_t u);

}
