#include "engine/control.h"

#include "core/errors.h"
#include "engine/procedures.h"
#include "engine/stack.h"
#include "engine/trap.h"
#include "program/tokens.h"
#include "values/chains.h"
#include "values/evaluator.h"
#include "values/strings.h"
#include "values/text_cache.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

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
    if ((frame_word(for_frame::STEP + 1) & 0xFFFF) == (uint32_t(lvalue_kind::INTEGER) << 8)
        && uint8_t(frame_word(for_frame::LIMIT + 1)) == 0) [[likely]]
        return integer_for_step();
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
    uint8_t const* page = followed_pointer(vb_word(vb::PAGE), 1);
    uint8_t const* line = find_line(page, readable_end(page), uint16_t(number));
    if (!line)
        raise(Error::NoSuchLine);
    return line;
}

uint8_t const* block_search(uint8_t const* line, uint8_t a, uint8_t b, uint8_t c, uint8_t e)
{
    int depth = 0;
    for (uint8_t const* end = readable_end(line); line_fits(line, end) && line[0] != 0; line += line[0]) {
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
    uint8_t const* key; // the line after the IF
    uint8_t const* after;
    uint32_t generation;
};

RecordTable<BlockEnd, 256, 2> s_block_ends;

// Where a false multi-line IF goes on: after the ELSE or ENDIF that ends
// its body, which starts at [line].
uint8_t const* false_block_end(uint8_t const* line)
{
    if (BlockEnd const* end = s_block_ends.find(line)) [[likely]]
        return end->after;
    uint8_t const* after = block_search(line, ELSE, ELSE, ENDIF, THEN);
    if (!after)
        raise(Error::MissingEndif);
    if (BlockEnd* end = s_block_ends.claim(line))
        end->after = after;
    return after;
}

// Continues after the condition of an IF that is false, [p] just after the
// condition: the first CR, ELSE, or THEN ending the line decides. String
// literals are not skipped.
Flow after_false_condition(uint8_t const*& p)
{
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

// Every IF remembers, by the text address of its condition (after the
// spaces following IF), where its condition ends and where execution goes
// on after it, true and (once found) false, so that neither the THEN nor
// the rest of the line is read again. The condition is read through its
// chain record (values/chains.h), as WHILE and UNTIL read theirs, except
// for two shapes, then THEN. A chain of the commonest shape, a remembered
// integer variable alone or compared by one relation with a remembered
// integer variable or integer constant (F%, N%<2, I%<=L%), has its
// operands copied here, and is read straight from the variables' storage
// without the chain record's lookup and loop. Chains take no array
// elements: a condition whose left operand is an array element with a
// remembered subscript (F%(I%)), alone or so compared, is found here and
// reads the element as remembered_element finds it. The rest of the record
// of any other condition is used only when it ends where it ended before. A record is made from the text and the text slots the
// condition was read through, so it is good while the text generation it
// was made under lasts: that advances whenever the slots are forgotten
// (the CLEAR operation, which empties the heap the variables live in,
// included). Only program and library text is remembered.
enum class Shape : uint8_t {
    Other,
    Variable, // a one-relation chain whose left operand is a variable
    Element,  // the left operand is an array element, at the key
};

struct alignas(32) Condition {
    ProgramPointer<uint8_t const> key;
    uint32_t generation;
    ProgramPointer<uint8_t const> left;     // storage of a variable left operand
    ProgramPointer<uint8_t const> right;    // storage of the right operand, or [constant]
    ProgramPointer<uint8_t const> if_false; // the statement a false condition goes on at; null until found
    uint8_t constant[4];
    // Offsets from [key], within its line: the end of the condition and
    // the spaces after it, and where a true condition goes on (after the
    // THEN there and its spaces; else the end).
    uint8_t end;
    uint8_t if_true;
    uint8_t outcomes;        // the order_bit values for which the condition holds
    Shape shape;
};
static_assert(sizeof(Condition) == 32);

RecordTable<Condition, 512> s_conditions;

// The order of [a] and [b] as one bit: 1 when [a] is less, 2 when equal, 4
// when greater. A relation holds for the bits of its characters: "<" 1, "="
// 2, ">" 4, so that "<=" is 3 and "<>" 5.
inline uint32_t order_bit(int32_t a, int32_t b)
{
    return 1u << (uint32_t(a >= b) + uint32_t(a > b));
}

inline uint32_t relation_bit(uint8_t c)
{
    return c == '<' ? 1 : c == '=' ? 2 : c == '>' ? 4 : 0;
}

// The order_bit values for which the relation [op] holds; 0 for an
// operator that is no relation.
uint32_t relation_outcomes(Operator op)
{
    switch (op) {
    case Operator::Less:
        return 1;
    case Operator::Equal:
        return 2;
    case Operator::Greater:
        return 4;
    case Operator::LessEqual:
        return 1 | 2;
    case Operator::GreaterEqual:
        return 2 | 4;
    case Operator::NotEqual:
        return 1 | 4;
    default:
        return 0;
    }
}

// Takes into [c] the operands of the chain record of the condition at
// [start] when it is of the variable shape: a variable alone, or one
// relation whose left operand is a variable. A constant of a chain is kept
// in its record, which another expression may claim, so it is copied.
void copy_chain(Condition& c, uint8_t const* start)
{
    ChainRecord const* r = g_chain_records.find(start);
    if (!r || r->steps > 1 || r->source[0] == r->constant[0])
        return;
    uint32_t outcomes = 1 | 4; // a variable alone: true when not zero
    uint8_t const* right = c.constant;
    std::memset(c.constant, 0, 4);
    if (r->steps == 1) {
        outcomes = relation_outcomes(r->op[0]);
        if (outcomes == 0)
            return;
        if (r->source[1] == r->constant[1])
            std::memcpy(c.constant, r->constant[1], 4);
        else
            right = r->source[1];
    }
    c.left = r->source[0];
    c.right = right;
    c.outcomes = uint8_t(outcomes);
    c.shape = Shape::Variable;
}

// Finds the element shape of the condition that runs from [start] to
// [end], where a THEN follows it: the condition has just been read by the
// evaluator, so its names and constants are in the text slots. Fills in
// [c]'s right operand and shape, or leaves it of another shape.
void find_element_shape(Condition& c, uint8_t const* start, uint8_t const* end)
{
    uint8_t const* t = start;
    uint8_t kind;
    if (!remembered_array(t) || !remembered_element(t, kind))
        return;
    skip_spaces(t);
    uint32_t first = relation_bit(*t);
    uint32_t outcomes;
    uint8_t const* right;
    if (first != 0) {
        // One relation, spaces allowed inside it as the evaluator allows
        // them; a doubled character (a shift) is left alone.
        ++t;
        skip_spaces(t);
        uint32_t second = relation_bit(*t);
        if (second == first)
            return;
        if (second != 0)
            ++t;
        outcomes = first | second;
        right = remembered_integer(t, c.constant);
        if (!right)
            return;
        skip_spaces(t);
    } else {
        // A variable alone: true when not zero.
        outcomes = 1 | 4;
        std::memset(c.constant, 0, 4);
        right = c.constant;
    }
    if (t != end)
        return;
    c.right = right;
    c.outcomes = uint8_t(outcomes);
    c.shape = Shape::Element;
}

// Remembers the condition that runs from [start] to [end] (its spaces
// after it included) in its record.
[[gnu::noinline]] void remember_condition(uint8_t const* start, uint8_t const* end)
{
    uint8_t const* if_true = end;
    if (*end == THEN) {
        if_true = end + 1;
        skip_spaces(if_true);
    }
    // A condition reaches its line's end within 255 bytes unless a program
    // has damaged its text; such a one is not remembered.
    if (if_true - start > 255)
        return;
    Condition* record = s_conditions.claim(start);
    if (!record)
        return;
    Condition& c = *record;
    c.end = uint8_t(end - start);
    c.if_true = uint8_t(if_true - start);
    if (*end == THEN) {
        copy_chain(c, start);
        if (c.shape == Shape::Other)
            find_element_shape(c, start, end);
    }
}

// Where an IF goes on from the end of its condition, [p], the condition
// [holds] or not: the THEN and the first CR, ELSE, or THEN ending the line
// decide. The false statement found is remembered in the record for
// [start] when that holds this condition ending at [p].
[[gnu::noinline]] Flow continue_if(uint8_t const* start, bool holds, uint8_t const*& p)
{
    if (holds) {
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
    uint8_t const* end = p;
    Flow flow = after_false_condition(p);
    Condition* c = s_conditions.find(start);
    if (flow == Flow::Statement && c && start + c->end == end)
        c->if_false = p;
    return flow;
}

// Reads the condition of the record [c], good for the IF at [start], when
// it is of the element shape and remembered_element serves its element, an
// integer: true with the outcome in [holds]. False, nothing read, when the
// evaluator must read it.
inline bool read_element_condition(Condition const& c, uint8_t const* start, bool& holds)
{
    if (c.shape != Shape::Element)
        return false;
    uint8_t const* q = start;
    uint8_t kind;
    uint8_t const* element = remembered_element(q, kind);
    // A real element's exponent is 0 when it holds an integer.
    if (!element || (kind != lvalue_kind::INTEGER && element[4] != 0)) [[unlikely]]
        return false;
    holds = (c.outcomes & order_bit(int32_t(load32(element)), int32_t(load32(c.right)))) != 0;
    return true;
}

// IF whose condition is not of the variable shape, or not remembered yet.
[[gnu::noinline]] Flow exec_if_slow(uint8_t const*& p)
{
    uint8_t const* start = p;
    Condition const& c = s_conditions.place(start);
    bool holds;
    if (s_conditions.good(c, start) && read_element_condition(c, start, holds)) {
        p = start + c.end;
    } else {
        holds = eval_recorded_integer(p) != 0;
        skip_spaces(p);
        // The evaluation may have run anything, this IF's record included.
        if (!s_conditions.good(c, start)) [[unlikely]] {
            remember_condition(start, p);
            if (!s_conditions.good(c, start))
                return continue_if(start, holds, p);
        } else if (p != start + c.end) [[unlikely]]
            return continue_if(start, holds, p);
    }
    if (holds) {
        p = start + c.if_true;
        if (*p == LINE_NUMBER && c.if_true != c.end) [[unlikely]] {
            p = find_program_line(decode_line_number(p + 1));
            return Flow::Line;
        }
        return Flow::Statement;
    }
    if (!c.if_false) [[unlikely]]
        return continue_if(start, false, p);
    p = c.if_false;
    return Flow::Statement;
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
    Condition const* record = s_conditions.find(p);
    if (!record || record->shape != Shape::Variable) [[unlikely]]
        return exec_if_slow(p);
    Condition const& c = *record;
    // The room check the condition's first factor would make.
    check_room();
    if (c.outcomes & order_bit(int32_t(load32(c.left)), int32_t(load32(c.right)))) {
        p += c.if_true;
        if (*p == LINE_NUMBER) [[unlikely]] {
            p = find_program_line(decode_line_number(p + 1));
            return Flow::Line;
        }
        return Flow::Statement;
    }
    if (!c.if_false) [[unlikely]] {
        uint8_t const* start = p;
        p += c.end;
        return continue_if(start, false, p);
    }
    p = c.if_false;
    return Flow::Statement;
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

    // A body after a colon starts at the statement after it, where each
    // pass goes straight on; the first pass reaches it from [p] as usual.
    uint8_t const* body = p;
    skip_spaces(body);
    if (*body == ':')
        ++body;

    push_frame(Frame::For, FOR_FRAME);
    uint32_t kind = uint32_t(lv.kind) << 8;
    set_frame_word(for_frame::VARIABLE, text_address(lv.address));
    set_frame_word(for_frame::BODY, text_address(body));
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
    if (eval_recorded_integer(p) == 0) {
        p = text_pointer(frame_word(1));
        return;
    }
    pop_frame(REPEAT_FRAME);
}

Flow exec_while(uint8_t const*& p)
{
    push_frame(Frame::While, WHILE_FRAME, text_address(p));
    if (eval_recorded_integer(p) != 0)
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
    if (eval_recorded_integer(condition) != 0) {
        p = condition;
        return;
    }
    pop_frame(WHILE_FRAME);
}

}
