#pragma once
// Screen fonts: a fixed cell of CW x CH pixels and a 1-bit mask per
// character code 0..255, drawn by the surface. Codes follow the Windows-1252
// character set (Latin-1 with the typographic characters at 128..159).

#include "host/surface.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zub {

class Font {
public:
    int32_t cell_width() const { return m_cell_width; }
    int32_t cell_height() const { return m_cell_height; }

    // Returns the mask of character [code], [cell_width] x [cell_height].
    GlyphMask glyph(uint8_t code) const
    {
        return { m_bits.data() + size_t(code) * size_t(m_glyph_size), m_cell_width, m_cell_height, m_pitch };
    }

    // Loads the bitmap face [family] at [pixel_size] pixels through
    // fontconfig and FreeType. Returns false when no such face is installed.
    bool load_bitmap_face(char const* family, int pixel_size);

    // Loads the built-in 8 x 16 font: the built-in 8 x 8 shapes with every
    // row doubled.
    void load_builtin();

private:
    void allocate(int32_t cell_width, int32_t cell_height);

    std::vector<uint8_t> m_bits;
    int32_t m_cell_width = 0;
    int32_t m_cell_height = 0;
    int32_t m_pitch = 1;
    int32_t m_glyph_size = 0;
};

// The font of the default character cell (8 x 16), loaded on first use:
// the Terminus face, or the built-in font when Terminus is not installed
// (said once on standard error).
Font const& default_font();

// Returns the 8 rows of the built-in 8 x 8 shape of [code] (0..127; bit 7
// of each row the leftmost dot), all zero for codes without a shape.
uint8_t const* builtin_shape(uint8_t code);

// Returns the Unicode character of code [code], 0 when the code has none.
uint32_t unicode_of_code(uint8_t code);

// Returns the code of Unicode character [u], empty when the character set
// has none.
std::optional<uint8_t> code_of_unicode(uint32_t u);

}
