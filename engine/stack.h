#pragma once
// The BASIC stack: frames of 32-bit words in interpreter memory, growing down
// from HIMEM. The word at the stack pointer is the frame's kind tag; the
// frame's fields lie above it. A closing statement looks only at the tag at
// the stack pointer (after removing ON ERROR LOCAL frames found there).
//
// Frames, fields listed from the tag upwards:
//   GOSUB         return text address
//   REPEAT        text address just after REPEAT
//   WHILE         text address of the condition, just after WHILE
//   FOR           control variable address; body text address; step
//                 mantissa; step exponent | kind << 8; limit mantissa;
//                 limit exponent | kind << 8
//   PROC, FN      return text address
//   LOCAL         variable address; saved exponent or length | kind << 8;
//                 numeric: the saved mantissa; string: the saved characters,
//                 exactly length bytes, unpadded
//   ON ERROR LOCAL  the ON ERROR LOCAL level before; the handler before
//
// Every push applies the room check first, so the stack can never reach the
// heap: a frame that does not fit raises "No room".

#include "core/memory.h"

#include <cstdint>
#include <cstring>

namespace zub {

// Kind tags: values a frame field is unlikely to hold, so that a stray
// stack read is noticed rather than taken for a frame.
enum class Frame : uint32_t {
    Gosub = 0xB5C0'0001,
    For = 0xB5C0'0002,
    Repeat = 0xB5C0'0003,
    While = 0xB5C0'0004,
    Proc = 0xB5C0'0005,
    Fn = 0xB5C0'0006,
    Local = 0xB5C0'0007,
    ErrorLocal = 0xB5C0'0008,
};

// Frame sizes in bytes, tag included (a string LOCAL frame adds its saved
// characters to LOCAL_FRAME_HEAD).
constexpr uint32_t GOSUB_FRAME = 8;
constexpr uint32_t REPEAT_FRAME = 8;
constexpr uint32_t WHILE_FRAME = 8;
constexpr uint32_t FOR_FRAME = 28;
constexpr uint32_t CALL_FRAME = 8;
constexpr uint32_t LOCAL_NUMBER_FRAME = 16;
constexpr uint32_t LOCAL_FRAME_HEAD = 12;
constexpr uint32_t ERROR_LOCAL_FRAME = 12;

// Word offsets of the FOR frame's fields from the tag.
namespace for_frame {
constexpr uint32_t VARIABLE = 1;
constexpr uint32_t BODY = 2;
constexpr uint32_t STEP = 3;       // mantissa; the next word holds exponent | kind << 8
constexpr uint32_t LIMIT = 5;      // mantissa; the next word holds exponent | kind << 8
}

// Returns the machine pointer of the stack pointer.
inline uint8_t* stack_top()
{
    return reinterpret_cast<uint8_t*>(uintptr_t(g_stack_pointer));
}

// Returns word [index] of the frame at the stack pointer (0 is the tag).
inline uint32_t frame_word(uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, stack_top() + 4 * index, 4);
    return value;
}

inline void set_frame_word(uint32_t index, uint32_t value)
{
    std::memcpy(stack_top() + 4 * index, &value, 4);
}

inline Frame top_frame()
{
    return Frame(frame_word(0));
}

// Applies the room check, then makes room for a frame of [bytes] tagged
// [kind]; the caller fills in the fields with set_frame_word().
inline void push_frame(Frame kind, uint32_t bytes)
{
    check_frame_room();
    g_stack_pointer -= bytes;
    set_frame_word(0, uint32_t(kind));
}

// Pushes a two-word frame: [kind] and one field, [value].
inline void push_frame(Frame kind, uint32_t bytes, uint32_t value)
{
    push_frame(kind, bytes);
    set_frame_word(1, value);
}

inline void pop_frame(uint32_t bytes)
{
    g_stack_pointer += bytes;
}

// True when [value], read from the variable block (HIMEM, the ON ERROR
// LOCAL level), may become the stack pointer: the 4 bytes at it lie in the
// committed memory, and so does the free pointer, more than the room margin
// below it, so every frame the room check lets through lies there too.
inline bool valid_stack_top(uint32_t value)
{
    CommittedRange committed = committed_range();
    uint32_t free = vb_word(vb::FREE);
    return committed.holds(value, 4) && committed.holds(free, 0) && has_room(free, value);
}

// Resets the stack pointer to HIMEM, as the end of a run and RUN do; false,
// the stack pointer unchanged, when HIMEM (which a program can write) may
// not be the stack's top.
inline bool reset_stack()
{
    uint32_t himem = vb_word(vb::HIMEM);
    if (!valid_stack_top(himem)) [[unlikely]]
        return false;
    g_stack_pointer = himem;
    return true;
}

// Removes the ON ERROR LOCAL frame at the stack pointer and restores the
// handler and level saved in it.
void restore_error_local();

// Removes the ON ERROR LOCAL frames at the stack pointer, restoring their
// handlers, and returns the kind of the frame then at the stack pointer. A
// closing statement calls this before it looks at its frame.
inline Frame closing_frame()
{
    Frame kind = top_frame();
    while (kind == Frame::ErrorLocal) [[unlikely]] {
        restore_error_local();
        kind = top_frame();
    }
    return kind;
}

// Text addresses in frames are 32-bit program addresses.
inline uint32_t text_address(uint8_t const* p)
{
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

inline uint8_t const* text_pointer(uint32_t address)
{
    return reinterpret_cast<uint8_t const*>(uintptr_t(address));
}

}
