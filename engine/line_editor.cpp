#include "engine/line_editor.h"

#include "core/host.h"
#include "core/memory.h"
#include "engine/interpreter.h"
#include "screen/teletext.h"
#include "screen/text_cursor.h"
#include "screen/vdu.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t CR = 13;
constexpr uint32_t MAX_LINE = 255;

// Key codes the editor acts on beyond the cursor and editing keys of the
// keyboard's own table.
namespace editor_key {
constexpr uint8_t DELETE_BACK = 8;
constexpr uint8_t CUT_TO_END = 10;
constexpr uint8_t RETURN = 13;
constexpr uint8_t CUT_TO_START = 21;
constexpr uint8_t RUBOUT = 127;
}

// The characters across the text viewport: the step of the Up and Down keys.
uint32_t viewport_columns()
{
    VduVariables const& vdu = vdu_variables();
    int32_t cell = g_geometry.cell_width > 0 ? g_geometry.cell_width : 8;
    int32_t columns = (vdu.text_right - vdu.text_left) / cell;
    return columns > 0 ? uint32_t(columns) : 0;
}

bool overtype()
{
    return (vdu_variables().vdu_flags & vdu_flag::OVERTYPE) != 0;
}

// Copy mode: a second cursor that copies characters from anywhere on the
// screen. Tab starts it at the editing position; then Tab copies the
// character under the copy cursor as if typed and moves on, the arrows move
// the copy cursor, Shift+Tab ends it, and every other key goes to the
// editor. While a key is awaited the editing position's cell is shown
// inverted and the text cursor (and caret) sit at the copy cursor.
class CopyMode {
public:
    // The editor's next key, through copy mode.
    uint8_t read_key()
    {
        for (;;) {
            if (!m_active) {
                uint8_t code = wait_key();
                if (code != TAB || !vdu_idle())
                    return code;
                VduVariables const& v = vdu_variables();
                m_active = true;
                m_x = v.text_x;
                m_y = v.text_y;
                m_scrolls = text_scroll_count();
                continue;
            }
            follow_scrolls();
            uint8_t code = wait_at_copy_cursor();
            if (host_flags() & (host_flag::QUIT | host_flag::ESCAPE))
                return code;
            int32_t cw = g_geometry.cell_width, ch = g_geometry.cell_height;
            switch (code) {
            case TAB: {
                uint8_t c = character_at(m_x, m_y);
                if (teletext_mode())
                    c = teletext_printed_code(c);
                move_right(cw);
                return c;
            }
            case key::LEFT:
                if (m_x - cw >= 0)
                    m_x -= cw;
                continue;
            case key::RIGHT:
                move_right(cw);
                continue;
            // Rows beyond the screen are not entered: there is no text there
            // to copy.
            case key::UP:
                if (m_y - ch >= 0)
                    m_y -= ch;
                continue;
            case key::DOWN:
                if (m_y + 2 * ch <= g_geometry.height)
                    m_y += ch;
                continue;
            case key::SHIFT_TAB:
                m_active = false;
                continue;
            default:
                return code;
            }
        }
    }

private:
    static constexpr uint8_t TAB = 9;

    // A move whose new cell would reach beyond the screen's width wraps to
    // the start of the next row.
    void move_right(int32_t cw)
    {
        m_x += cw;
        if (m_x + cw > g_geometry.width) {
            m_x = 0;
            if (m_y + 2 * g_geometry.cell_height <= g_geometry.height)
                m_y += g_geometry.cell_height;
        }
    }

    // The copy cursor stays on the same text when the viewport scrolls.
    void follow_scrolls()
    {
        int32_t scrolls = text_scroll_count();
        m_y -= (scrolls - m_scrolls) * g_geometry.cell_height;
        m_scrolls = scrolls;
        if (m_y < 0)
            m_y = 0;
    }

    uint8_t wait_at_copy_cursor()
    {
        VduVariables& v = vdu_variables();
        int32_t x = v.text_x, y = v.text_y;
        Rect cell { x, y, x + g_geometry.cell_width, y + g_geometry.cell_height };
        g_shadow_screen.invert_rect(cell);
        invalidate_rect(cell);
        v.text_x = m_x;
        v.text_y = m_y;
        request_caret_refresh();
        uint8_t code = wait_key();
        v.text_x = x;
        v.text_y = y;
        g_shadow_screen.invert_rect(cell);
        invalidate_rect(cell);
        request_caret_refresh();
        return code;
    }

    bool m_active = false;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_scrolls = 0;
};

class LineEditor {
public:
    explicit LineEditor(uint8_t* buffer)
        : m_text(buffer)
    {
    }

    void run()
    {
        for (;;) {
            uint8_t code = m_copy.read_key();
            uint8_t flags = host_flags();
            // A wait that ended for Escape or quit (or, headless, for the end
            // of the input) ends the line with the Escape error.
            if ((flags & (host_flag::QUIT | host_flag::ESCAPE)) || (code == key::ESCAPE && input_ended())) {
                finish();
                escape_error();
            }
            // Keys completing a VDU sequence are its parameters, not text.
            if (!vdu_idle()) {
                oswrch(code);
                continue;
            }
            if (code == editor_key::RETURN) {
                finish();
                oswrch(10);
                return;
            }
            edit(code);
        }
    }

private:
    void edit(uint8_t code)
    {
        switch (code) {
        case key::LEFT:
            move_left(1);
            return;
        case key::RIGHT:
            move_right(1);
            return;
        case key::UP:
            move_left(viewport_columns());
            return;
        case key::DOWN:
            move_right(viewport_columns());
            return;
        case key::HOME:
            move_left(m_position);
            return;
        case key::END:
            move_right(m_length - m_position);
            return;
        case editor_key::DELETE_BACK:
        case editor_key::RUBOUT:
            if (m_position > 0) {
                move_left(1);
                remove(m_position, 1);
            }
            return;
        case key::DELETE:
            if (m_position < m_length)
                remove(m_position, 1);
            return;
        case editor_key::CUT_TO_START: {
            uint32_t count = m_position;
            move_left(count);
            remove(0, count);
            return;
        }
        case editor_key::CUT_TO_END:
            remove(m_position, m_length - m_position);
            return;
        case key::INSERT:
            vdu_variables().vdu_flags ^= vdu_flag::OVERTYPE;
            cursor_shape_reset();
            return;
        case key::WHEEL_TOWARDS:
        case key::WHEEL_AWAY:
            return;
        default:
            break;
        }
        if (code < 32) {
            oswrch(code);
            return;
        }
        store(code);
    }

    void move_left(uint32_t count)
    {
        count = count < m_position ? count : m_position;
        for (uint32_t i = 0; i < count; ++i)
            oswrch(8);
        m_position -= count;
    }

    void move_right(uint32_t count)
    {
        uint32_t room = m_length - m_position;
        count = count < room ? count : room;
        for (uint32_t i = 0; i < count; ++i)
            oswrch(m_text[m_position++]);
    }

    // Sends the line from the editing position to its end, [blanks] spaces
    // after it, and moves the screen cursor back to the editing position.
    void redraw_tail(uint32_t blanks)
    {
        for (uint32_t i = m_position; i < m_length; ++i)
            oswrch(m_text[i]);
        for (uint32_t i = 0; i < blanks; ++i)
            oswrch(' ');
        for (uint32_t i = m_position; i < m_length + blanks; ++i)
            oswrch(8);
    }

    void remove(uint32_t at, uint32_t count)
    {
        if (count == 0)
            return;
        std::memmove(m_text + at, m_text + at + count, m_length - at - count);
        m_length -= count;
        redraw_tail(count);
    }

    void store(uint8_t code)
    {
        if (overtype() || m_position == m_length) {
            if (m_position >= MAX_LINE) {
                oswrch(7);
                return;
            }
            m_text[m_position++] = code;
            if (m_position > m_length)
                m_length = m_position;
            oswrch(code);
            return;
        }
        // Inserting into a full line loses its last character.
        uint32_t kept = m_length < MAX_LINE ? m_length : MAX_LINE - 1;
        std::memmove(m_text + m_position + 1, m_text + m_position, kept - m_position);
        m_text[m_position++] = code;
        m_length = kept + 1;
        oswrch(code);
        redraw_tail(1);
    }

    void finish()
    {
        for (uint32_t i = m_position; i < m_length; ++i)
            oswrch(m_text[i]);
        m_position = m_length;
        m_text[m_length] = CR;
        oswrch(CR);
    }

    uint8_t* m_text;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
    CopyMode m_copy;
};

}

void read_line(uint8_t* buffer)
{
    LineEditor editor(buffer);
    editor.run();
}

}
