#pragma once
// Control structures: GOTO, GOSUB and RETURN, ON ... GOTO/GOSUB/PROC, IF
// (single-line and multi-line), CASE, FOR and NEXT, REPEAT and UNTIL, WHILE
// and ENDWHILE.
//
// Loops and subroutines keep their state in BASIC stack frames; a closing
// statement jumps to the address stored in its frame and never searches the
// text. Multi-line IF and CASE keep no state: they find their partner lines
// with the block search, which looks only at the first and last body bytes
// of each line.

#include "engine/interpreter.h"
#include "engine/stack.h"

#include <cstdint>
#include <cstring>

namespace zub {

// Each handler takes [p] after its keyword (spaces skipped) and leaves it
// where execution continues; those returning Flow say whether that is the
// next-statement point or a line start.
Flow exec_goto(uint8_t const*& p);
Flow exec_gosub(uint8_t const*& p);
void exec_return(uint8_t const*& p);
Flow exec_on(uint8_t const*& p);
Flow exec_if(uint8_t const*& p);
void exec_case(uint8_t const*& p);
void exec_for(uint8_t const*& p);
void exec_next(uint8_t const*& p);
void exec_repeat(uint8_t const*& p);
void exec_until(uint8_t const*& p);
Flow exec_while(uint8_t const*& p);
void exec_endwhile(uint8_t const*& p);

// Returns the line numbered [number] of the main program (walking from
// PAGE, never the libraries); "No such line" when there is none.
uint8_t const* find_program_line(int32_t number);

// The block search: from [line] to the end marker, the first line that
// begins with [a] or [b] at depth 0, or with [c] when that takes the depth
// below 0; a line ending with [e] adds one to the depth for the lines after
// it. Returns the text just after the token found, or null at the end
// marker. Only first and last body bytes are examined.
uint8_t const* block_search(uint8_t const* line, uint8_t a, uint8_t b, uint8_t c, uint8_t e);

// A line start found ELSE (the end of a multi-line IF's true branch) or WHEN
// or OTHERWISE (the end of a CASE branch) as the first body byte of the line
// at [line]: returns the text just after the matching ENDIF or ENDCASE,
// raising "Missing ENDIF" or "Missing ENDCASE" when there is none.
uint8_t const* skip_branch(uint8_t const* line);

// True for the bytes that end a statement: ":", CR and ELSE.
inline bool is_end_of_statement(uint8_t c)
{
    return c == ':' || c == 13 || c == 0x8B;
}

// One step of the FOR frame at the stack pointer that counts an integer
// variable by an integer step to an integer limit: true when the loop has
// ended. The sum wraps exactly as storing an overflowed sum into an integer
// variable does.
[[gnu::always_inline]] inline bool integer_for_step()
{
    uint8_t* variable = reinterpret_cast<uint8_t*>(uintptr_t(frame_word(for_frame::VARIABLE)));
    int32_t value;
    std::memcpy(&value, variable, 4);
    int32_t step = int32_t(frame_word(for_frame::STEP));
    int32_t sum = int32_t(uint32_t(value) + uint32_t(step));
    std::memcpy(variable, &sum, 4);
    int32_t limit = int32_t(frame_word(for_frame::LIMIT));
    return step >= 0 ? limit < sum : sum < limit;
}

// The common NEXT, [p] after its token: no variable named, and the FOR frame
// at the stack pointer counts an integer variable by an integer step to an
// integer limit. Makes the step and returns true, leaving [p] at the loop
// body or after NEXT; returns false, [p] unmoved, for exec_next to handle.
inline bool next_fast(uint8_t const*& p)
{
    uint8_t c = *p;
    if (c != ':' && c != 13)
        return false;
    // Word by word: a block copy of the frame costs more than the step.
    if (frame_word(0) != uint32_t(Frame::For) || (frame_word(4) & 0xFFFF) != 0x400
        || uint8_t(frame_word(6)) != 0)
        return false;
    if (integer_for_step()) {
        pop_frame(FOR_FRAME);
        return true;
    }
    p = text_pointer(frame_word(for_frame::BODY));
    return true;
}

}
