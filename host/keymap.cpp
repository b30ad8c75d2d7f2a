/*
 * Turns SDL key, text and wheel events into codes on the keyboard queue, and tells which keys are
 * held down now. Key presses give function, editing and control codes, while printable characters
 * come from text events, so that one press is not queued twice. The live half leads from an INKEY
 * number or virtual-key code to a PhysicalKey, and from there to SDL's current state. Its public
 * queries test one shared flag first, and report nothing pressed while that flag is false.
 */
#include "host/keymap.h"

#include "host/keyboard.h"
#include "host/sdl_library.h"
#include "screen/font.h"

#include <atomic>

namespace zub {

namespace {

// Guards the live SDL calls below. It is atomic because the window host sets it while the
// interpreter thread may be reading it.
std::atomic<bool> s_key_state { false };
// Wheel movement not yet turned into codes, in units of 1/120 notch. It stays between -119 and 119
// from one event to the next.
int32_t s_wheel_total = 0;

// Queues the code of a character typed in the window: 27 is the Escape key.
void queue_typed(uint8_t code)
{
    // Escape is not simply queued: press_escape sets Escape pending, and queues 27 itself only
    // while Escape is disabled. Ctrl+[ also arrives here as 27 and so acts as the Escape key.
    if (code == key::ESCAPE)
        press_escape();
    else
        queue_key(code);
}

// The codes of F1..F16 (n = 1..16) with the modifiers: Shift before Ctrl,
// Alt apart. F11 and up follow F10 directly, so F11 and Shift+Tab share 155.
uint8_t function_key_code(int n, bool shift, bool ctrl, bool alt)
{
    // Alt wins over Shift and Ctrl: Alt+F4 and Alt+Shift+F4 both give 196.
    if (alt)
        return uint8_t(192 + n);
    // For n = 1 the code is F0 + 1 plain, F0 + 17 with Shift and F0 + 33 with Ctrl; Shift and Ctrl
    // together count as Shift.
    return uint8_t(key::F0 + n + (shift ? 16 : ctrl ? 32 : 0));
}

// The editing key a keypad key stands for while Num Lock is off.
SDL_Keycode keypad_editing_key(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_KP_7: return SDLK_HOME;
    case SDLK_KP_1: return SDLK_END;
    case SDLK_KP_9: return SDLK_PAGEUP;
    case SDLK_KP_3: return SDLK_PAGEDOWN;
    case SDLK_KP_0: return SDLK_INSERT;
    case SDLK_KP_PERIOD: return SDLK_DELETE;
    case SDLK_KP_4: return SDLK_LEFT;
    case SDLK_KP_6: return SDLK_RIGHT;
    case SDLK_KP_2: return SDLK_DOWN;
    case SDLK_KP_8: return SDLK_UP;
    default: return sym;
    }
}

// The order of the tests matters: function keys and Escape come before the Alt filter because they
// must work with Alt held, while other left Alt combinations give no code.
KeyAction key_down(SDL_Keysym const& keysym)
{
    bool shift = keysym.mod & KMOD_SHIFT;
    bool ctrl = keysym.mod & KMOD_CTRL;
    // The right Alt key may be AltGr, which types characters.
    bool alt = keysym.mod & KMOD_LALT;
    SDL_Keycode sym = keysym.sym;
    // With Num Lock on the keypad symbol is kept; the digits then match no case below and are left
    // to the text event.
    if (!(keysym.mod & KMOD_NUM))
        sym = keypad_editing_key(sym);

    // 0 means not a function key. SDL numbers F1 to F12 and F13 to F16 in two separate runs, hence
    // the two ranges.
    int function = 0;
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        function = int(sym - SDLK_F1) + 1;
    else if (sym >= SDLK_F13 && sym <= SDLK_F16)
        function = int(sym - SDLK_F13) + 13;
    if (function) {
        queue_key(function_key_code(function, shift, ctrl, alt));
        // Alt+F4 has been queued as 196 by now, so it reaches the queue as well as asking the
        // window to close.
        return alt && function == 4 ? KeyAction::Close : KeyAction::None;
    }
    if (sym == SDLK_ESCAPE) {
        press_escape();
        return KeyAction::None;
    }
    // The right Alt key does not count here, so AltGr combinations go on to the cases below.
    if (alt)
        return KeyAction::None;

    switch (sym) {
    case SDLK_HOME: queue_key(uint8_t(key::HOME + (ctrl ? 26 : 0))); break;
    case SDLK_END: queue_key(uint8_t(key::END + (ctrl ? 26 : 0))); break;
    case SDLK_PAGEUP: queue_key(uint8_t(key::PAGE_UP + (ctrl ? 26 : 0))); break;
    case SDLK_PAGEDOWN: queue_key(uint8_t(key::PAGE_DOWN + (ctrl ? 26 : 0))); break;
    case SDLK_INSERT: queue_key(key::INSERT); break;
    case SDLK_DELETE: queue_key(key::DELETE); break;
    // Ctrl+Left and Ctrl+Right give 128 and 129, which lie in the range that *KEY strings may
    // replace.
    case SDLK_LEFT: queue_key(ctrl ? 128 : key::LEFT); break;
    case SDLK_RIGHT: queue_key(ctrl ? 129 : key::RIGHT); break;
    case SDLK_DOWN: queue_key(key::DOWN); break;
    case SDLK_UP: queue_key(key::UP); break;
    // The control characters a key gives; printable ones come as text.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: queue_key(ctrl ? 10 : 13); break;
    case SDLK_BACKSPACE: queue_key(ctrl ? 127 : 8); break;
    case SDLK_TAB:
        // Ctrl+Tab is the window's hot key.
        if (ctrl)
            return KeyAction::CopyScreenText;
        queue_key(shift ? key::SHIFT_TAB : 9);
        break;
    default:
        // Without Ctrl the key is left to its text event; queuing it here too would enter it
        // twice.
        if (!ctrl)
            break;
        // Ctrl with a letter gives its place in the alphabet, so Ctrl+C gives 3, with or without
        // Shift. The brackets and the backslash between them give 27 to 29. The last three tests
        // are the US positions of @, ^ and _.
        if (sym >= SDLK_a && sym <= SDLK_z)
            queue_typed(uint8_t(sym - SDLK_a + 1));
        else if (sym >= SDLK_LEFTBRACKET && sym <= SDLK_RIGHTBRACKET)
            queue_typed(uint8_t(sym - SDLK_LEFTBRACKET + 27));
        else if (sym == SDLK_2 && shift)
            queue_typed(0);
        else if (sym == SDLK_6 && shift)
            queue_typed(30);
        else if (sym == SDLK_MINUS && shift)
            queue_typed(31);
        break;
    }
    return KeyAction::None;
}

void text_input(char const* text)
{
    // Matches the Alt filter of key_down; AltGr sets another modifier bit and still types.
    if (SDL_GetModState() & KMOD_LALT)
        return;
    // Decode the UTF-8 text; characters outside the character set are lost.
    auto p = reinterpret_cast<uint8_t const*>(text);
    while (*p) {
        uint32_t u = *p++;
        // The lead byte tells how many bytes follow, and the mask strips its length bits, leaving
        // 5, 4 or 3 bits for one, two or three more bytes. For C3 A9, u becomes 3, then 3 << 6 |
        // 0x29 = 0xE9.
        int extra = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
        if (extra)
            u &= 0x3F >> extra;
        // A byte that is no continuation byte ends the sequence early. The closing zero is such a
        // byte, so a cut-off sequence cannot run past the end of the text.
        for (; extra && (*p & 0xC0) == 0x80; --extra)
            u = u << 6 | (*p++ & 0x3F);
        // Codes under 32 are left to key_down, which queues Return, Tab and the Ctrl letters
        // itself.
        if (auto code = code_of_unicode(u); code && *code >= 32)
            queue_typed(*code);
    }
}

// Collects movement until it makes whole notches, so that fractions add up. Two events of 0.5 add
// 60 each and give one code at 120; one event of 2.25 adds 270, gives two codes and leaves 30.
void mouse_wheel(SDL_MouseWheelEvent const& wheel)
{
    // One notch is 120 units; away from the user is positive.
    float notches = wheel.preciseY;
    // A flipped wheel reports the opposite sign; undoing that keeps positive as away from the
    // user.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    s_wheel_total += int32_t(notches * 120.0f);
    while (s_wheel_total > 119) {
        queue_key(key::WHEEL_AWAY);
        s_wheel_total -= 120;
    }
    while (s_wheel_total < -119) {
        queue_key(key::WHEEL_TOWARDS);
        s_wheel_total += 120;
    }
}

// The physical keys of the negative INKEY table: up to two scancodes (the
// left and right keys of a pair, or the main and keypad Return), or a mouse
// button. NONE never reads as pressed.
struct PhysicalKey {
    // Each field holds a scancode, a MOUSE value or NONE; both default to NONE, since
    // SDL_SCANCODE_UNKNOWN is 0.
    uint16_t first = 0;
    uint16_t second = 0;
};

constexpr uint16_t NONE = SDL_SCANCODE_UNKNOWN;
// Lies above the SDL scancodes, which stay below 512, so one number can hold either kind: the
// right button is 0x1003.
constexpr uint16_t MOUSE = 0x1000; // MOUSE + SDL_BUTTON_x
constexpr PhysicalKey single(SDL_Scancode a) { return { uint16_t(a), NONE }; }
constexpr PhysicalKey pair(SDL_Scancode a, SDL_Scancode b) { return { uint16_t(a), uint16_t(b) }; }
constexpr PhysicalKey button(int b) { return { uint16_t(MOUSE + b), NONE }; }
constexpr PhysicalKey none() { return {}; }

// Entry n - 1 is the key of INKEY(-n). The punctuation keys are those of
// the US layout at the positions the table names.
constexpr PhysicalKey s_negative_inkey[128] = {
    pair(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT), // -1 Shift
    pair(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL),   // -2 Ctrl
    pair(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT),     // -3 Alt
    single(SDL_SCANCODE_LSHIFT),                    // -4
    single(SDL_SCANCODE_LCTRL),                     // -5
    single(SDL_SCANCODE_LALT),                      // -6
    single(SDL_SCANCODE_RSHIFT),                    // -7
    single(SDL_SCANCODE_RCTRL),                     // -8
    single(SDL_SCANCODE_RALT),                      // -9
    button(SDL_BUTTON_LEFT),                        // -10
    button(SDL_BUTTON_MIDDLE),                      // -11
    button(SDL_BUTTON_RIGHT),                       // -12
    none(), none(), none(), none(),                 // -13 .. -16
    single(SDL_SCANCODE_Q),                         // -17
    single(SDL_SCANCODE_3),                         // -18
    single(SDL_SCANCODE_4),                         // -19
    single(SDL_SCANCODE_5),                         // -20
    single(SDL_SCANCODE_F4),                        // -21
    single(SDL_SCANCODE_8),                         // -22
    single(SDL_SCANCODE_F7),                        // -23
    single(SDL_SCANCODE_MINUS),                     // -24
    single(SDL_SCANCODE_EQUALS),                    // -25
    single(SDL_SCANCODE_LEFT),                      // -26
    single(SDL_SCANCODE_KP_6),                      // -27
    single(SDL_SCANCODE_KP_7),                      // -28
    single(SDL_SCANCODE_F11),                       // -29
    single(SDL_SCANCODE_F12),                       // -30
    single(SDL_SCANCODE_F10),                       // -31
    single(SDL_SCANCODE_SCROLLLOCK),                // -32
    single(SDL_SCANCODE_PRINTSCREEN),               // -33
    single(SDL_SCANCODE_W),                         // -34
    single(SDL_SCANCODE_E),                         // -35
    single(SDL_SCANCODE_T),                         // -36
    single(SDL_SCANCODE_7),                         // -37
    single(SDL_SCANCODE_I),                         // -38
    single(SDL_SCANCODE_9),                         // -39
    single(SDL_SCANCODE_0),                         // -40
    single(SDL_SCANCODE_RIGHTBRACKET),              // -41
    single(SDL_SCANCODE_DOWN),                      // -42
    single(SDL_SCANCODE_KP_8),                      // -43
    single(SDL_SCANCODE_KP_9),                      // -44
    single(SDL_SCANCODE_PAUSE),                     // -45
    single(SDL_SCANCODE_NONUSHASH),                 // -46
    single(SDL_SCANCODE_APOSTROPHE),                // -47
    single(SDL_SCANCODE_BACKSPACE),                 // -48
    single(SDL_SCANCODE_1),                         // -49
    single(SDL_SCANCODE_2),                         // -50
    single(SDL_SCANCODE_D),                         // -51
    single(SDL_SCANCODE_R),                         // -52
    single(SDL_SCANCODE_6),                         // -53
    single(SDL_SCANCODE_U),                         // -54
    single(SDL_SCANCODE_O),                         // -55
    single(SDL_SCANCODE_P),                         // -56
    single(SDL_SCANCODE_LEFTBRACKET),               // -57
    single(SDL_SCANCODE_UP),                        // -58
    single(SDL_SCANCODE_KP_PLUS),                   // -59
    single(SDL_SCANCODE_KP_MINUS),                  // -60
    single(SDL_SCANCODE_KP_COMMA),                  // -61
    single(SDL_SCANCODE_INSERT),                    // -62
    single(SDL_SCANCODE_HOME),                      // -63
    single(SDL_SCANCODE_PAGEUP),                    // -64
    single(SDL_SCANCODE_CAPSLOCK),                  // -65
    single(SDL_SCANCODE_A),                         // -66
    single(SDL_SCANCODE_X),                         // -67
    single(SDL_SCANCODE_F),                         // -68
    single(SDL_SCANCODE_Y),                         // -69
    single(SDL_SCANCODE_J),                         // -70
    single(SDL_SCANCODE_K),                         // -71
    single(SDL_SCANCODE_GRAVE),                     // -72
    single(SDL_SCANCODE_GRAVE),                     // -73
    pair(SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER), // -74
    single(SDL_SCANCODE_KP_DIVIDE),                 // -75
    none(),                                         // -76
    single(SDL_SCANCODE_KP_PERIOD),                 // -77
    single(SDL_SCANCODE_NUMLOCKCLEAR),              // -78
    single(SDL_SCANCODE_PAGEDOWN),                  // -79
    single(SDL_SCANCODE_GRAVE),                     // -80
    none(),                                         // -81
    single(SDL_SCANCODE_S),                         // -82
    single(SDL_SCANCODE_C),                         // -83
    single(SDL_SCANCODE_G),                         // -84
    single(SDL_SCANCODE_H),                         // -85
    single(SDL_SCANCODE_N),                         // -86
    single(SDL_SCANCODE_L),                         // -87
    single(SDL_SCANCODE_SEMICOLON),                 // -88
    single(SDL_SCANCODE_RIGHTBRACKET),              // -89
    single(SDL_SCANCODE_DELETE),                    // -90
    single(SDL_SCANCODE_APOSTROPHE),                // -91
    single(SDL_SCANCODE_KP_MULTIPLY),               // -92
    none(),                                         // -93
    single(SDL_SCANCODE_EQUALS),                    // -94
    single(SDL_SCANCODE_BACKSLASH),                 // -95
    none(),                                         // -96
    single(SDL_SCANCODE_TAB),                       // -97
    single(SDL_SCANCODE_Z),                         // -98
    single(SDL_SCANCODE_SPACE),                     // -99
    single(SDL_SCANCODE_V),                         // -100
    single(SDL_SCANCODE_B),                         // -101
    single(SDL_SCANCODE_M),                         // -102
    single(SDL_SCANCODE_COMMA),                     // -103
    single(SDL_SCANCODE_PERIOD),                    // -104
    single(SDL_SCANCODE_SLASH),                     // -105
    single(SDL_SCANCODE_END),                       // -106
    single(SDL_SCANCODE_KP_0),                      // -107
    single(SDL_SCANCODE_KP_1),                      // -108
    single(SDL_SCANCODE_KP_3),                      // -109
    none(), none(), none(),                         // -110 .. -112
    single(SDL_SCANCODE_ESCAPE),                    // -113
    single(SDL_SCANCODE_F1),                        // -114
    single(SDL_SCANCODE_F2),                        // -115
    single(SDL_SCANCODE_F3),                        // -116
    single(SDL_SCANCODE_F5),                        // -117
    single(SDL_SCANCODE_F6),                        // -118
    single(SDL_SCANCODE_F8),                        // -119
    single(SDL_SCANCODE_F9),                        // -120
    single(SDL_SCANCODE_BACKSLASH),                 // -121
    single(SDL_SCANCODE_RIGHT),                     // -122
    single(SDL_SCANCODE_KP_4),                      // -123
    single(SDL_SCANCODE_KP_5),                      // -124
    single(SDL_SCANCODE_KP_2),                      // -125
    none(), none(), none(),                         // -126 .. -128
};

// Whether one scancode or mouse button is down now. SDL keeps the state on
// the main thread as it takes events; reading it from the interpreter
// thread sees the latest event taken.
bool physical_down(uint16_t code)
{
    if (code == NONE)
        return false;
    // Mouse codes are sorted out before the keyboard array, which they would overrun. 0x1003 gives
    // button 3, tested as bit 2 of SDL's button mask.
    if (code >= MOUSE)
        return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(code - MOUSE)) != 0;
    int count = 0;
    // SDL owns this array and keeps it up to date, so it is read in place and must not be freed.
    Uint8 const* state = SDL_GetKeyboardState(&count);
    return state && code < count && state[code];
}

bool down(PhysicalKey k)
{
    return physical_down(k.first) || physical_down(k.second);
}

}

// Only a key press can return an action. Key releases fall to the default case and need no
// handling, since the live state is read from SDL.
KeyAction handle_key_event(SDL_Event const& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        return key_down(event.key.keysym);
    case SDL_TEXTINPUT:
        text_input(event.text.text);
        break;
    case SDL_MOUSEWHEEL:
        mouse_wheel(event.wheel);
        break;
    default:
        break;
    }
    return KeyAction::None;
}

// The release pairs with the acquire in keyboard_state_available: a thread that sees true also
// sees what was written before it.
void set_key_state_available(bool available)
{
    s_key_state.store(available, std::memory_order_release);
}

bool keyboard_state_available()
{
    return s_key_state.load(std::memory_order_acquire);
}

// Looks up the table by INKEY number. For -99 the low byte is 157, its complement masked to 7 bits
// is 98, and entry 98 is Space. The mask keeps the index between 0 and 127 whatever n is.
bool key_is_down(int32_t n)
{
    if (!keyboard_state_available())
        return false;
    // INKEY(-1) is entry 0, and only the low byte of n counts.
    return down(s_negative_inkey[~uint8_t(n) & 127]);
}

// True for the Pause key, or for Shift and Ctrl held together; entry 1 stands for either Ctrl key.
bool pause_keys_down()
{
    if (!keyboard_state_available())
        return false;
    return physical_down(SDL_SCANCODE_PAUSE) || (shift_down() && down(s_negative_inkey[1]));
}

bool shift_down()
{
    return keyboard_state_available() && down(s_negative_inkey[0]);
}

// The keys by the virtual-key codes programs ask about through the system
// functions: the mouse buttons, the modifiers, the editing and cursor keys,
// the letters and digits and the function keys.
namespace {

// Gives the same PhysicalKey form as the INKEY table, so that down serves both. Codes with no case
// give none(), which reads as not pressed.
PhysicalKey virtual_key(uint32_t vk)
{
    // SDL numbers the letters in alphabetical order, so 'C' is two past SDL_SCANCODE_A. Only
    // capitals are letters here; the codes of small letters can mean other keys, as 0x70 is F1.
    if (vk >= 'A' && vk <= 'Z')
        return single(SDL_Scancode(SDL_SCANCODE_A + (vk - 'A')));
    // The digit 0 has its own case below because SDL places it after 9, not before 1.
    if (vk >= '1' && vk <= '9')
        return single(SDL_Scancode(SDL_SCANCODE_1 + (vk - '1')));
    if (vk >= 0x70 && vk <= 0x7B)
        return single(SDL_Scancode(SDL_SCANCODE_F1 + (vk - 0x70)));
    switch (vk) {
    case 0x01: return button(SDL_BUTTON_LEFT);
    case 0x02: return button(SDL_BUTTON_RIGHT);
    case 0x04: return button(SDL_BUTTON_MIDDLE);
    case 0x08: return single(SDL_SCANCODE_BACKSPACE);
    case 0x09: return single(SDL_SCANCODE_TAB);
    case 0x0D: return pair(SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
    case 0x10: return pair(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    case 0x11: return pair(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    case 0x12: return pair(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    case 0x1B: return single(SDL_SCANCODE_ESCAPE);
    case 0x20: return single(SDL_SCANCODE_SPACE);
    case 0x21: return single(SDL_SCANCODE_PAGEUP);
    case 0x22: return single(SDL_SCANCODE_PAGEDOWN);
    case 0x23: return single(SDL_SCANCODE_END);
    case 0x24: return single(SDL_SCANCODE_HOME);
    case 0x25: return single(SDL_SCANCODE_LEFT);
    case 0x26: return single(SDL_SCANCODE_UP);
    case 0x27: return single(SDL_SCANCODE_RIGHT);
    case 0x28: return single(SDL_SCANCODE_DOWN);
    case 0x2D: return single(SDL_SCANCODE_INSERT);
    case 0x2E: return single(SDL_SCANCODE_DELETE);
    case 0x30: return single(SDL_SCANCODE_0);
    case 0xA0: return single(SDL_SCANCODE_LSHIFT);
    case 0xA1: return single(SDL_SCANCODE_RSHIFT);
    case 0xA2: return single(SDL_SCANCODE_LCTRL);
    case 0xA3: return single(SDL_SCANCODE_RCTRL);
    default: return none();
    }
}

}

bool virtual_key_down(uint32_t vk)
{
    return keyboard_state_available() && down(virtual_key(vk & 255));
}

// Tells whether a lock is switched on, not whether its key is held. Only Caps Lock (0x14) and Num
// Lock (0x90) are answered; other codes give false.
bool virtual_key_toggled(uint32_t vk)
{
    if (!keyboard_state_available())
        return false;
    SDL_Keymod modifiers = SDL_GetModState();
    switch (vk & 255) {
    case 0x14: return modifiers & KMOD_CAPS;
    case 0x90: return modifiers & KMOD_NUM;
    default: return false;
    }
}

}
