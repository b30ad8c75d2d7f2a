#include "engine/control.h"

#include "engine/errors.h"
#include "engine/procedures.h"
#include "engine/stack.h"
#include "engine/trap.h"
#include "program/tokens.h"
#include "values/evaluator.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

constexpr uint8_t token(Token t)
{
    return uint8_t(t);
}

constexpr uint8_t ELSE = token(Token::Else);
constexpr uint8_t THEN = token(Token::Then);
constexpr uint8_t ENDIF = token(Token::Endif);
constexpr uint8_t LINE_NUMBER = token(Token::LineNumber);

// Reads a jump target: the line-number token directly, anything else as an
// integer factor.
int32_t line_operand(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p == LINE_NUMBER) [[likely]] {
        int32_t n = decode_line_number(p + 1);
        p += 4;
        return n;
    }
    return eval_factor_integer(p);
}

// The same for the items of ON, which may be whole expressions.
int32_t line_expression(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p == LINE_NUMBER) {
        int32_t n = decode_line_number(p + 1);
        p += 4;
        return n;
    }
    return eval_integer(p);
}

// Returns the end of the statement at [p]: the first ":", CR or ELSE, bytes
// inside string literals included.
uint8_t const* end_of_statement(uint8_t const* p)
{
    while (!is_end_of_statement(*p))
        ++p;
    return p;
}

// Continues after an ELSE whose token [p] has just passed: a line number
// there is a jump, anything else the statement to run.
Flow after_else(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p == LINE_NUMBER) {
        p = find_program_line(decode_line_number(p + 1));
        return Flow::Line;
    }
    return Flow::Statement;
}

// The line whose body begins just before [after_first], the text after its
// first body byte.
uint8_t const* line_of_first_byte(uint8_t const* after_first)
{
    return after_first - 4;
}

// One step of the FOR frame at the stack pointer: adds the step to the
// control variable and stores it back by its kind. Returns true when the
// loop has ended.
[[gnu::noinline]] bool for_step_slow()
{
    uint8_t* variable = reinterpret_cast<uint8_t*>(uintptr_t(frame_word(for_frame::VARIABLE)));
    uint32_t step_word = frame_word(for_frame::STEP + 1);
    uint32_t limit_word = frame_word(for_frame::LIMIT + 1);
    Number step { frame_word(for_frame::STEP), uint8_t(step_word) };
    Number limit { frame_word(for_frame::LIMIT), uint8_t(limit_word) };
    uint8_t kind = uint8_t(step_word >> 8);
    Lvalue lv { kind, variable };

    Number current;
    if (kind == lvalue_kind::INTEGER) {
        int32_t i;
        std::memcpy(&i, variable, 4);
        current = make_integer(i);
    } else if (kind == lvalue_kind::NUMBER) {
        current = load_number(variable);
    } else {
        current = make_integer(*variable);
    }
    store_number(lv, add(current, step));

    // The test is made on the value as stored, so an integer variable
    // compares its truncated value.
    Number stored;
    if (kind == lvalue_kind::INTEGER) {
        int32_t i;
        std::memcpy(&i, variable, 4);
        stored = make_integer(i);
    } else if (kind == lvalue_kind::NUMBER) {
        stored = load_number(variable);
    } else {
        stored = make_integer(*variable);
    }
    if (step.is_negative())
        return compare(stored, limit) < 0;
    return compare(limit, stored) < 0;
}

inline bool for_step()
{
    // Integer variable, integer step and limit: the common counted loop.
    // The sum wraps exactly as storing an overflowed sum into an integer
    // variable does.
    if ((frame_word(for_frame::STEP + 1) & 0xFFFF) == (uint32_t(lvalue_kind::INTEGER) << 8)
        && uint8_t(frame_word(for_frame::LIMIT + 1)) == 0) [[likely]] {
        uint8_t* variable = reinterpret_cast<uint8_t*>(uintptr_t(frame_word(for_frame::VARIABLE)));
        int32_t value;
        std::memcpy(&value, variable, 4);
        int32_t step = int32_t(frame_word(for_frame::STEP));
        int32_t sum = int32_t(uint32_t(value) + uint32_t(step));
        std::memcpy(variable, &sum, 4);
        int32_t limit = int32_t(frame_word(for_frame::LIMIT));
        return step >= 0 ? limit < sum : sum < limit;
    }
    return for_step_slow();
}

// The first byte of a name or indirection, the targets FOR accepts.
bool can_start_variable(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '`' || c == '@'
        || c == '$' || c == '!' || c == '?';
}

}

uint8_t const* find_program_line(int32_t number)
{
    if (number < 0 || number > 65535)
        raise(Error::NoSuchLine);
    uint8_t const* line = find_line(text_pointer(vb_word(vb::PAGE)), uint16_t(number));
    if (!line)
        raise(Error::NoSuchLine);
    return line;
}

uint8_t const* block_search(uint8_t const* line, uint8_t a, uint8_t b, uint8_t c, uint8_t e)
{
    int depth = 0;
    for (; line[0] != 0; line += line[0]) {
        uint8_t first = line[3];
        if ((first == a || first == b) && depth == 0)
            return line + 4;
        if (first == c && --depth < 0)
            return line + 4;
        if (line[0] > 4 && line[line[0] - 2] == e)
            ++depth;
    }
    return nullptr;
}

namespace {

// The ends of the bodies of multi-line IFs whose condition was false, by
// the line after the IF: the text does not change under a loop, so the
// search is made once per IF until the text may have changed.
struct BlockEnd {
    uint8_t const* line;
    uint8_t const* after;
    uint32_t generation;
};

constexpr uint32_t BLOCK_ENDS = 256;
BlockEnd s_block_ends[BLOCK_ENDS];

// Where a false multi-line IF goes on: after the ELSE or ENDIF that ends
// its body, which starts at [line].
uint8_t const* false_block_end(uint8_t const* line)
{
    BlockEnd& end = s_block_ends[(uintptr_t(line) >> 2) & (BLOCK_ENDS - 1)];
    if (end.line == line && end.generation == g_text_generation) [[likely]]
        return end.after;
    uint8_t const* after = block_search(line, ELSE, ELSE, ENDIF, THEN);
    if (!after)
        raise(Error::MissingEndif);
    end = BlockEnd { line, after, g_text_generation };
    return after;
}

}

uint8_t const* skip_branch(uint8_t const* body)
{
    uint8_t const* line = body - 3;
    if (*body == ELSE) {
        uint8_t const* after = block_search(line, ENDIF, ENDIF, ENDIF, THEN);
        if (!after)
            raise(Error::MissingEndif);
        return after;
    }
    uint8_t endcase = token(Token::Endcase);
    uint8_t const* after = block_search(line, endcase, endcase, endcase, token(Token::Of));
    if (!after)
        raise(Error::MissingEndcase);
    return after;
}

Flow exec_goto(uint8_t const*& p)
{
    int32_t n = line_operand(p);
    skip_spaces(p);
    if (!is_end_of_statement(*p))
        raise(Error::SyntaxError);
    p = find_program_line(n);
    return Flow::Line;
}

Flow exec_gosub(uint8_t const*& p)
{
    int32_t n = line_operand(p);
    skip_spaces(p);
    if (!is_end_of_statement(*p))
        raise(Error::SyntaxError);
    push_frame(Frame::Gosub, GOSUB_FRAME, text_address(p));
    p = find_program_line(n);
    return Flow::Line;
}

void exec_return(uint8_t const*& p)
{
    if (closing_frame() != Frame::Gosub)
        raise(Error::NotInSubroutine);
    p = text_pointer(frame_word(1));
    pop_frame(GOSUB_FRAME);
}

Flow exec_on(uint8_t const*& p)
{
    uint8_t c = *p;
    if (c == token(Token::Error)) {
        ++p;
        exec_on_error(p);
        return Flow::Statement;
    }
    if (c == token(Token::Time) || c == token(Token::TimeStatement) || c == token(Token::Close)
        || c == token(Token::Move) || c == token(Token::Sys) || c == token(Token::Mouse)) {
        ++p;
        exec_on_event(c, p);
        return Flow::Statement;
    }
    if (is_end_of_statement(c)) {
        cursor_on();
        return Flow::Statement;
    }

    int32_t n = eval_integer(p);
    skip_spaces(p);
    uint8_t kind = *p;
    if (kind != token(Token::Goto) && kind != token(Token::Gosub) && kind != token(Token::Proc))
        raise(Error::OnSyntax);
    ++p;

    // Find the n-th item: after n - 1 commas, or for PROC after n - 1
    // further PROC tokens.
    uint8_t const* item = nullptr;
    if (n >= 1 && n <= 255) {
        uint8_t separator = kind == token(Token::Proc) ? kind : uint8_t(',');
        uint8_t const* q = p;
        int left = n - 1;
        while (left > 0 && !is_end_of_statement(*q)) {
            if (*q++ == separator)
                --left;
        }
        if (left == 0)
            item = q;
    }

    if (!item) {
        // Out of range: an ELSE on the line takes over, else "ON range".
        uint8_t const* q = p;
        while (*q != CR && *q != ELSE)
            ++q;
        if (*q == CR)
            raise(Error::OnRange);
        p = q + 1;
        return after_else(p);
    }

    if (kind == token(Token::Proc)) {
        p = item;
        call_procedure(p, end_of_statement(item));
        return Flow::Statement;
    }
    p = item;
    int32_t line = line_expression(p);
    if (kind == token(Token::Gosub))
        push_frame(Frame::Gosub, GOSUB_FRAME, text_address(end_of_statement(p)));
    p = find_program_line(line);
    return Flow::Line;
}

Flow exec_if(uint8_t const*& p)
{
    int32_t condition = eval_integer(p);
    skip_spaces(p);
    if (condition != 0) {
        if (*p == THEN) {
            ++p;
            skip_spaces(p);
            if (*p == LINE_NUMBER) {
                p = find_program_line(decode_line_number(p + 1));
                return Flow::Line;
            }
        }
        return Flow::Statement;
    }

    // False: the first CR, ELSE, or THEN ending the line decides. String
    // literals are not skipped.
    for (;;) {
        uint8_t c = *p;
        if (c == CR)
            return Flow::Statement;
        ++p;
        if (c == ELSE)
            return after_else(p);
        if (c == THEN && *p == CR) {
            p = false_block_end(p + 1);
            return Flow::Statement;
        }
    }
}

void exec_case(uint8_t const*& p)
{
    Value value = eval_expression(p);
    // The WHEN expressions may overwrite the accumulator, so a string
    // value is kept here.
    uint8_t text[256];
    if (value.is_string) {
        std::memcpy(text, value.string.text, value.string.length);
        value.string.text = text;
    }
    skip_spaces(p);
    if (*p != token(Token::Of))
        raise(Error::MissingOf);
    ++p;
    if (*p != CR)
        raise(Error::OfNotLast);

    uint8_t const when = token(Token::When);
    uint8_t const* line = p + 1;
    for (;;) {
        uint8_t const* q = block_search(line, when, token(Token::Otherwise), token(Token::Endcase), token(Token::Of));
        if (!q)
            raise(Error::MissingEndcase);
        set_current_statement(q);
        uint8_t const* when_line = line_of_first_byte(q);
        if (q[-1] != when) {
            p = q;
            return;
        }
        bool matched = false;
        for (;;) {
            if (value.is_string) {
                StringRef s = eval_string(q);
                if (!matched)
                    matched = s.length == value.string.length && std::memcmp(s.text, text, s.length) == 0;
            } else {
                Number n = eval_numeric(q);
                if (!matched)
                    matched = compare(n, value.number) == 0;
            }
            skip_spaces(q);
            if (*q != ',')
                break;
            ++q;
        }
        if (matched) {
            p = q;
            return;
        }
        line = next_line(when_line);
    }
}

void exec_for(uint8_t const*& p)
{
    if (!can_start_variable(*p))
        raise(Error::BadForVariable);
    Lvalue lv = get_lvalue_or_create(p);
    if (lv.kind != lvalue_kind::INTEGER && lv.kind != lvalue_kind::NUMBER && lv.kind != lvalue_kind::BYTE)
        raise(Error::BadForVariable);
    skip_spaces(p);
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    store_number(lv, eval_numeric(p));

    skip_spaces(p);
    if (*p != token(Token::To))
        raise(Error::MissingTo);
    ++p;
    Number limit = eval_numeric(p);
    Number step = make_integer(1);
    skip_spaces(p);
    if (*p == token(Token::Step)) {
        ++p;
        step = eval_numeric(p);
        if (step.is_zero())
            raise(Error::StepZero);
    }

    push_frame(Frame::For, FOR_FRAME);
    uint32_t kind = uint32_t(lv.kind) << 8;
    set_frame_word(for_frame::VARIABLE, text_address(lv.address));
    set_frame_word(for_frame::BODY, text_address(p));
    set_frame_word(for_frame::STEP, step.mantissa);
    set_frame_word(for_frame::STEP + 1, step.exponent | kind);
    set_frame_word(for_frame::LIMIT, limit.mantissa);
    set_frame_word(for_frame::LIMIT + 1, limit.exponent | kind);
}

void exec_next(uint8_t const*& p)
{
    for (;;) {
        if (closing_frame() != Frame::For) [[unlikely]]
            raise(Error::NotInForLoop);
        skip_spaces(p);
        if (!is_end_of_statement(*p) && *p != ',') {
            Lvalue lv = get_lvalue_or_create(p);
            uint32_t address = text_address(lv.address);
            while (frame_word(for_frame::VARIABLE) != address) {
                pop_frame(FOR_FRAME);
                if (closing_frame() != Frame::For)
                    raise(Error::CantMatchFor);
            }
        }
        if (!for_step()) [[likely]] {
            p = text_pointer(frame_word(for_frame::BODY));
            return;
        }
        pop_frame(FOR_FRAME);
        skip_spaces(p);
        if (*p != ',')
            return;
        ++p;
    }
}

void exec_repeat(uint8_t const*& p)
{
    push_frame(Frame::Repeat, REPEAT_FRAME, text_address(p));
}

void exec_until(uint8_t const*& p)
{
    if (closing_frame() != Frame::Repeat) [[unlikely]]
        raise(Error::NotInRepeat);
    if (eval_integer(p) == 0) {
        p = text_pointer(frame_word(1));
        return;
    }
    pop_frame(REPEAT_FRAME);
}

Flow exec_while(uint8_t const*& p)
{
    push_frame(Frame::While, WHILE_FRAME, text_address(p));
    if (eval_integer(p) != 0)
        return Flow::Statement;
    pop_frame(WHILE_FRAME);

    // Skip the body: count WHILE and ENDWHILE tokens byte by byte, entering
    // each line passed as a line start does.
    uint8_t const while_token = token(Token::While);
    uint8_t const endwhile_token = token(Token::Endwhile);
    int depth = 1;
    for (;;) {
        uint8_t c = *p++;
        if (c == while_token) {
            ++depth;
        } else if (c == endwhile_token) {
            if (--depth == 0)
                return Flow::Statement;
        } else if (c == CR) {
            if (p[0] == 0)
                return Flow::Line;
            enter_line(p);
            p += 3;
        }
    }
}

void exec_endwhile(uint8_t const*& p)
{
    if (closing_frame() != Frame::While) [[unlikely]]
        raise(Error::NotInWhile);
    uint8_t const* condition = text_pointer(frame_word(1));
    if (eval_integer(condition) != 0) {
        p = condition;
        return;
    }
    pop_frame(WHILE_FRAME);
}

}
