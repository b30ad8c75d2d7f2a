#include "values/formulas.h"

#include "values/chains.h"

#include "core/errors.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "values/mathfn.h"
#include "values/real.h"
#include "values/variables.h"

#include <array>
#include <cstring>

namespace zub {

RecordTable<FormulaRecord, 512> g_formula_records;
RecordTable<FormulaRecord, 512> g_assignment_records;

namespace {

// Set when eval_formula leaves an expression to the evaluator.
bool s_left_to_evaluator;

// What a step does. The value held last is kept apart from the others, in
// a register.
enum StepKind : uint8_t {
    LOAD,             // hold the variable
    LOAD_CONSTANT,    // hold the constant
    OPERATE,          // apply the operator to the two values held last
    OPERATE_VARIABLE, // apply the operator to the value held last and the variable
    OPERATE_CONSTANT, // apply the operator to the value held last and the constant
    NEGATE,           // negate the value held last
    FUNCTION,         // apply the function to the value held last
    ELEMENT_1,        // replace the subscript held last by the element of the array
    ELEMENT_2,        // replace the two subscripts held last by the element of the array
    END,
    STORE,            // store the value held last in the variable, and end
    STORE_ON,         // STORE, then go on into the next assignment (next_assignment)
    // The commonest operators have kinds of their own in the three forms
    // of OPERATE, so that two reals go straight to their arithmetic.
    TIMES,
    TIMES_VARIABLE,
    TIMES_CONSTANT,
    PLUS,
    PLUS_VARIABLE,
    PLUS_CONSTANT,
    MINUS,
    MINUS_VARIABLE,
    MINUS_CONSTANT,
    // The relations, and AND, OR and EOR, in the same three forms: each
    // class has its code for two integers and, for the relations, for two
    // reals, without going through the switch of apply().
    RELATE,
    RELATE_VARIABLE,
    RELATE_CONSTANT,
    LOGIC,
    LOGIC_VARIABLE,
    LOGIC_CONSTANT,
    // A variable or constant held and at once taken by the variable step
    // after it, as in X*X or 2*Y: one step of two, the second holding the
    // operator and its variable.
    HOLD_TIMES,
    HOLD_PLUS,
    HOLD_MINUS,
    HOLD_RELATE,
    HOLD_OPERATE,
    HOLD_CONSTANT_TIMES,
    HOLD_CONSTANT_PLUS,
    HOLD_CONSTANT_MINUS,
    HOLD_CONSTANT_OPERATE,
    STEP_KINDS
};

// In a constant's step, [mask] is 0, or FORMED for an integer constant
// kept in real form, for an operation whose other operand is most likely
// real: two reals go straight to their arithmetic. Where the other operand
// is an integer after all, the constant's integer form is taken back.
constexpr uint8_t FORMED = 2;

// The kind of the operation [op] in the form of OPERATE [form] (OPERATE,
// OPERATE_VARIABLE or OPERATE_CONSTANT).
uint8_t operation_kind(Operator op, uint8_t form)
{
    uint8_t offset = uint8_t(form - OPERATE);
    switch (op) {
    case Operator::Times:
        return uint8_t(TIMES + offset);
    case Operator::Plus:
        return uint8_t(PLUS + offset);
    case Operator::Minus:
        return uint8_t(MINUS + offset);
    case Operator::And:
    case Operator::Or:
    case Operator::Eor:
        return uint8_t(LOGIC + offset);
    default:
        return is_relation(op) ? uint8_t(RELATE + offset) : form;
    }
}

constexpr uint32_t FORMULA_DEPTH = 8;

Packed abs_packed(Packed x) { return pack_number(abs_number(packed_number(x))); }
Packed sgn_packed(Packed x) { return pack_number(sgn_number(packed_number(x))); }
Packed int_packed(Packed x) { return pack_number(int_number(packed_number(x))); }

using Function = Packed (*)(Packed);

// The numeric functions of one factor a formula may hold, with their
// tokens: each is the function's handler without the reading of its
// argument.
struct FormulaFunction {
    Token token;
    Function function;
};

constexpr FormulaFunction s_functions[] = {
    { Token::Abs, abs_packed }, { Token::Acs, acs_packed }, { Token::Asn, asn_packed },
    { Token::Atn, atn_packed }, { Token::Cos, cos_packed }, { Token::Deg, deg_packed },
    { Token::Exp, exp_packed }, { Token::Int, int_packed }, { Token::Ln, ln_packed },
    { Token::Log, log_packed }, { Token::Rad, rad_packed }, { Token::Sgn, sgn_packed },
    { Token::Sin, sin_packed }, { Token::Sqr, sqr_packed }, { Token::Tan, tan_packed },
};
static_assert(std::size(s_functions) <= 16);

// The operators a formula may hold: all but powers and shifts, which the
// evaluator reads with rules of their own.
bool formula_operator(Operator op)
{
    return op != Operator::Power && op < Operator::ShiftLeft;
}

// Reads a formula from the text, after the evaluator has read it, into a
// record.
class Builder {
public:
    explicit Builder(FormulaRecord& r) : m_r(r) { }

    // The expression of the operators of [min] and above at [t].
    bool expression(uint8_t const*& t, uint32_t min)
    {
        if (!factor(t))
            return false;
        uint32_t levels = levels_from(min);
        for (;;) {
            skip_spaces(t);
            uint8_t const* u = t;
            Operator op;
            uint32_t level = read_operator(u, op);
            if (level == 0 || (levels & (1u << level)) == 0)
                return true;
            if (!formula_operator(op))
                return false;
            t = u;
            uint32_t right = m_r.steps;
            if (!expression(t, level + 1) || !operation(op, right))
                return false;
            levels &= levels_after(level);
        }
    }

    // A whole expression at [t] that is more than a lone variable or
    // constant, which the evaluator reads at once.
    bool whole(uint8_t const*& t)
    {
        if (!expression(t, 1) || m_depth != 1 || (m_r.steps == 1 && m_r.step[0].kind < OPERATE) || !emit(END))
            return false;
        form_constants();
        pair_steps();
        return true;
    }

private:
    bool factor(uint8_t const*& t)
    {
        skip_spaces(t);
        TextSlot const& slot = text_slot(t);
        if (slot.key == t)
            return remembered(t, slot);
        uint8_t c = *t;
        if (c == '(') {
            ++t;
            if (!expression(t, 1))
                return false;
            skip_spaces(t);
            if (*t != ')')
                return false;
            ++t;
            return true;
        }
        if (c == '-') {
            ++t;
            return factor(t) && emit(NEGATE);
        }
        if (c == '+') {
            ++t;
            return factor(t);
        }
        for (size_t i = 0; i < std::size(s_functions); ++i) {
            if (c == uint8_t(s_functions[i].token)) {
                ++t;
                return factor(t) && emit(FUNCTION, uint8_t(i));
            }
        }
        return false;
    }

    // The remembered name or constant [slot] at [t].
    bool remembered(uint8_t const*& t, TextSlot const& slot)
    {
        uint8_t const* after = t + slot.length;
        FormulaStep step {};
        if (slot.kind == 0 && slot.tag == 0) {
            step.kind = LOAD_CONSTANT;
            step.value = load32(slot.value);
            step.fifth = uint8_t(slot.value[4] & slot.mask);
        } else if ((slot.kind == lvalue_kind::INTEGER || slot.kind == lvalue_kind::NUMBER) && slot.tag == 0
                   && readable_as_word(slot.value)) {
            step.kind = LOAD;
            step.value = slot.value.address();
            step.mask = slot.mask != 0;
        } else if (slot.kind == (lvalue_kind::INTEGER | lvalue_kind::WHOLE_ARRAY)
                   || slot.kind == (lvalue_kind::NUMBER | lvalue_kind::WHOLE_ARRAY)) {
            return element(t, slot);
        } else {
            return false;
        }
        if (*after == '?' || *after == '!')
            return false;
        t = after;
        return emit(step, 1);
    }

    // An element of the remembered array [slot] at [t], of one or two
    // subscripts.
    bool element(uint8_t const*& t, TextSlot const& slot)
    {
        FormulaStep step {};
        step.kind = ELEMENT_1;
        step.value = slot.value.address();
        step.mask = uint8_t(slot.kind & ~lvalue_kind::WHOLE_ARRAY);
        t += slot.length;
        if (!expression(t, 1))
            return false;
        skip_spaces(t);
        if (*t == ',') {
            ++t;
            if (!expression(t, 1))
                return false;
            skip_spaces(t);
            step.kind = ELEMENT_2;
        }
        if (*t != ')' || t[1] == '?' || t[1] == '!')
            return false;
        ++t;
        return emit(step, step.kind == ELEMENT_2 ? -1 : 0);
    }

    bool emit(StepKind kind, uint8_t op = 0)
    {
        FormulaStep step {};
        step.kind = kind;
        step.op = op;
        return emit(step, 0);
    }

    // Joins each step that holds a variable or constant to the variable
    // step that takes it at once.
    void pair_steps()
    {
        for (uint32_t i = 0; i + 1 < m_r.steps; ++i) {
            FormulaStep& first = m_r.step[i];
            uint8_t second = m_r.step[i + 1].kind;
            if (first.kind == LOAD) {
                first.kind = second == TIMES_VARIABLE ? HOLD_TIMES
                    : second == PLUS_VARIABLE         ? HOLD_PLUS
                    : second == MINUS_VARIABLE        ? HOLD_MINUS
                    : second == RELATE_VARIABLE       ? HOLD_RELATE
                    : second == OPERATE_VARIABLE      ? HOLD_OPERATE
                                                      : LOAD;
            } else if (first.kind == LOAD_CONSTANT) {
                first.kind = second == TIMES_VARIABLE ? HOLD_CONSTANT_TIMES
                    : second == PLUS_VARIABLE         ? HOLD_CONSTANT_PLUS
                    : second == MINUS_VARIABLE        ? HOLD_CONSTANT_MINUS
                    : second == OPERATE_VARIABLE      ? HOLD_CONSTANT_OPERATE
                                                      : LOAD_CONSTANT;
            }
            if (first.kind >= HOLD_TIMES)
                ++i;
        }
    }

    static bool arithmetic(Operator op)
    {
        return op == Operator::Plus || op == Operator::Minus || op == Operator::Times || op == Operator::Divide;
    }

    static bool holds_constant(uint8_t kind)
    {
        return kind == LOAD_CONSTANT || kind == OPERATE_CONSTANT || kind == TIMES_CONSTANT || kind == PLUS_CONSTANT
            || kind == MINUS_CONSTANT || kind == RELATE_CONSTANT || kind == LOGIC_CONSTANT;
    }

    // Marks FORMED the integer constants that meet an operand most likely
    // real in a step that holds both: an operation on a constant, and a
    // constant taken at once by the variable step after it (as pair_steps
    // joins them). Which values are most likely real is told from the
    // steps: a Number variable or element, a real constant, a function
    // other than INT and SGN, and arithmetic with any of them.
    void form_constants()
    {
        bool real[FORMULA_DEPTH + 1];
        int depth = 0;
        for (uint32_t i = 0; i < m_r.steps; ++i) {
            FormulaStep& step = m_r.step[i];
            switch (step.kind) {
            case LOAD:
                real[depth++] = step.mask != 0;
                break;
            case LOAD_CONSTANT:
                real[depth++] = step.fifth != 0;
                break;
            case NEGATE:
            case END:
                break;
            case FUNCTION: {
                Token t = s_functions[step.op].token;
                if (t == Token::Int || t == Token::Sgn)
                    real[depth - 1] = false;
                else if (t != Token::Abs)
                    real[depth - 1] = true;
                break;
            }
            case ELEMENT_1:
                real[depth - 1] = step.mask == 5;
                break;
            case ELEMENT_2:
                real[--depth - 1] = step.mask == 5;
                break;
            default: {
                // An operation: on the two values held last, or on the
                // value held last and the step's own operand.
                uint8_t form = step.kind < TIMES ? step.kind : uint8_t(OPERATE + (step.kind - TIMES) % 3);
                bool right;
                if (form == OPERATE)
                    right = real[--depth];
                else if (form == OPERATE_VARIABLE)
                    right = step.mask != 0;
                else
                    right = step.fifth != 0;
                bool left = real[depth - 1];
                Operator op = Operator(step.op);
                bool takes_reals = arithmetic(op) || is_relation(op);
                if (takes_reals && left && form == OPERATE_CONSTANT && !right)
                    step.mask = FORMED;
                if (takes_reals && right && form == OPERATE_VARIABLE && i > 0
                    && m_r.step[i - 1].kind == LOAD_CONSTANT && !left)
                    m_r.step[i - 1].mask = FORMED;
                real[depth - 1] = op == Operator::Divide || (arithmetic(op) && (left || right));
                break;
            }
            }
        }
        // The constants marked are kept in real form.
        for (uint32_t i = 0; i < m_r.steps; ++i) {
            FormulaStep& step = m_r.step[i];
            if (step.mask == FORMED && holds_constant(step.kind)) {
                Packed v = real::form(uint64_t(step.fifth) << 32 | step.value);
                step.value = uint32_t(v);
                step.fifth = uint8_t(v >> 32);
            }
        }
    }

    // Adds [step], which changes the count of values held by [change].
    bool emit(FormulaStep const& step, int change)
    {
        if (m_r.steps == FORMULA_STEPS - 1)
            return false;
        m_depth += change;
        if (m_depth > int(FORMULA_DEPTH))
            return false;
        m_r.step[m_r.steps++] = step;
        return true;
    }

    // Adds the operation [op] on the two values held last, the second of
    // which the steps from [right] on made: a lone variable or constant
    // there is taken by the operation itself.
    bool operation(Operator op, uint32_t right)
    {
        FormulaStep& last = m_r.step[m_r.steps - 1];
        if (m_r.steps == right + 1 && (last.kind == LOAD || last.kind == LOAD_CONSTANT)) {
            last.kind = operation_kind(op, last.kind == LOAD ? OPERATE_VARIABLE : OPERATE_CONSTANT);
            last.op = uint8_t(op);
            --m_depth;
            return true;
        }
        FormulaStep step {};
        step.kind = operation_kind(op, OPERATE);
        step.op = uint8_t(op);
        return emit(step, -1);
    }

    FormulaRecord& m_r;
    int m_depth = 0;
};

// The element of the array whose descriptor field is [field] and whose
// elements are [size] bytes, at [row] and [column] (quick_element): false
// when a subscript is not an integer or the quick path does not find it.
[[gnu::always_inline]] inline bool read_element(uint8_t const* field, uint32_t size, uint32_t dimensions, Packed row,
                                                Packed column, Packed& v)
{
    if ((row | column) >> 32) [[unlikely]]
        return false;
    uint8_t const* e = quick_element(committed_range(), load32(field), size, dimensions, uint32_t(row), uint32_t(column));
    if (!e) [[unlikely]]
        return false;
    v = load32(e);
    if (size == 5)
        v |= uint64_t(e[4]) << 32;
    return true;
}

// The bits of a variable's eight bytes that are its value: an integer's
// four, a Number's five.
constexpr uint64_t s_value_bits[2] = { 0xFFFFFFFFu, 0xFFFFFFFFFFu };

// A variable's value, read as one word (the builder takes only variables
// whose storage can be read so).
inline Packed variable(FormulaStep const* s)
{
    return load64(reinterpret_cast<uint8_t const*>(uintptr_t(s->value))) & s_value_bits[s->mask];
}

inline Packed constant(FormulaStep const* s)
{
    return uint64_t(s->fifth) << 32 | s->value;
}

// The constant of [s] as an operand with [other]: a FORMED constant with an
// integer takes its integer form back, as the evaluator would have had it.
inline Packed constant_with(FormulaStep const* s, Packed other)
{
    Packed c = constant(s);
    if (s->mask == FORMED && packed_is_integer(other)) [[unlikely]]
        c = pack_integer(to_integer(packed_number(c)));
    return c;
}

inline Packed truth(bool b)
{
    return pack_integer(b ? BASIC_TRUE : BASIC_FALSE);
}

// For each relation, which outcomes make it true: bit 0 for less, bit 1
// for equal, bit 2 for greater.
constexpr auto s_relation_outcomes = [] {
    std::array<uint8_t, OPERATOR_COUNT> t {};
    t[uint8_t(Operator::Less)] = 0b001;
    t[uint8_t(Operator::Equal)] = 0b010;
    t[uint8_t(Operator::Greater)] = 0b100;
    t[uint8_t(Operator::LessEqual)] = 0b011;
    t[uint8_t(Operator::GreaterEqual)] = 0b110;
    t[uint8_t(Operator::NotEqual)] = 0b101;
    return t;
}();

// The relation [op] between the Numbers [a] and [b], not both integers,
// exactly: the integer is made real, which it is without rounding.
[[gnu::always_inline]] inline Packed relate(Operator op, Packed a, Packed b)
{
    // form(), with its usual case inline: the relation of two reals.
    if (real::exponent_of(a) == 0) [[unlikely]]
        a = real::from_integer(a);
    if (real::exponent_of(b) == 0) [[unlikely]]
        b = real::from_integer(b);
    uint32_t outcome = uint32_t(real::compare(a, b) + 1);
    return truth((s_relation_outcomes[uint8_t(op)] >> outcome) & 1);
}

// The relation [op] between [a] and [b], as apply() gives it: two integers
// compare as integers, any others as Numbers (relate()).
[[gnu::always_inline]] inline Packed relation(uint8_t code, Packed a, Packed b)
{
    if (((a | b) >> 32) == 0) [[likely]] {
        int32_t x = int32_t(a), y = int32_t(b);
        uint32_t outcome = uint32_t((x > y) - (x < y) + 1);
        return truth((s_relation_outcomes[code] >> outcome) & 1);
    }
    return relate(Operator(code), a, b);
}

// AND, OR or EOR, [code], on [a] and [b], as apply() gives it: on two
// integers here, on any others by the evaluator's rule.
[[gnu::always_inline]] inline Packed logic(uint8_t code, Packed a, Packed b)
{
    if (((a | b) >> 32) == 0) [[likely]] {
        Operator op = Operator(code);
        return op == Operator::And ? a & b : op == Operator::Or ? a | b : a ^ b;
    }
    return operate_packed(Operator(code), a, b);
}

// [op] on [a] and [b], as the evaluator applies it: the operations on two
// integers, and the arithmetic and relations of all others, are done here
// by the same code the evaluator's operator functions run for them.
[[gnu::always_inline]] inline Packed apply(uint8_t code, Packed a, Packed b)
{
    Operator op = Operator(code);
    if (((a | b) >> 32) == 0) [[likely]] {
        int32_t r;
        if (integer_operate(op, int32_t(a), int32_t(b), r)) [[likely]]
            return pack_integer(r);
        // The quotient of two integers is real.
        if (op == Operator::Divide)
            return real::divide(real::form(a), real::form(b));
        return operate_packed(op, a, b);
    }
    // Not both integers: each operand is real form or an integer, which
    // form() makes real, exactly.
    switch (op) {
    case Operator::Times:
        return real::multiply(real::form(a), real::form(b));
    case Operator::Plus:
        return real::add(real::form(a), real::form(b));
    case Operator::Minus:
        return real::subtract(real::form(a), real::form(b));
    case Operator::Divide:
        return real::divide(real::form(a), real::form(b));
    case Operator::Less:
    case Operator::Greater:
    case Operator::LessEqual:
    case Operator::GreaterEqual:
    case Operator::Equal:
    case Operator::NotEqual:
        return relate(op, a, b);
    default:
        break;
    }
    return operate_packed(op, a, b);
}

}

bool make_formula(uint8_t const* start, uint8_t const* end, Packed value)
{
    FormulaRecord* record = g_formula_records.claim(start);
    if (!record)
        return false;
    FormulaRecord& r = *record;
    r.end = uint8_t(end - start);
    uint8_t const* t = start;
    uint8_t const* stop = end;
    skip_spaces(stop);
    Builder builder(r);
    if (!builder.whole(t)) {
        r.key = nullptr;
        return false;
    }
    skip_spaces(t);
    // The record must read the expression as the evaluator did, and serve
    // it. Its operations are the evaluator's, so on the values just read
    // they can fail only if it was read otherwise.
    bool same = false;
    if (t == stop) {
        s_left_to_evaluator = false;
        try {
            uint8_t const* q = start;
            same = eval_formula(q) == value && !s_left_to_evaluator;
        } catch (BasicError const&) {
        }
    }
    if (!same)
        r.key = nullptr;
    return same;
}

namespace {

constexpr uint8_t CR = 13;

// The record of the assignment that follows the statement ending at [p],
// whose store step is [store], when the statement loop would go from one
// to the other with nothing between: across a colon, or into the next line
// when TRACE is off. Any host flag the loop polls for leaves the next
// statement to the loop. With a record, [p] moves to the statement and it
// becomes the current one, as the loop would make it; otherwise nothing
// changes. When the next statement has no record, it most likely never
// will (it is not an assignment a record serves), so [store] stops
// looking for one; a record made again for this statement looks again.
[[gnu::always_inline]] inline FormulaRecord* next_assignment(uint8_t const*& p, FormulaStep* store)
{
    uint8_t const* q = p;
    skip_spaces(q);
    if (*q == ':') {
        ++q;
    } else if (*q == CR) {
        // The line's length byte, 0 at the end of the program.
        if (q[1] == 0 || vb_half(vb::TRACE) != 0)
            return nullptr;
        q += 4;
    } else {
        store->kind = STORE;
        return nullptr;
    }
    if (host_flags() & (host_flag::QUIT | host_flag::FLASH | host_flag::EVENTS | host_flag::ESCAPE))
        return nullptr;
    uint8_t const* statement = q;
    skip_spaces(q);
    FormulaRecord* f = g_assignment_records.find(q);
    if (!f) {
        store->kind = STORE;
        return nullptr;
    }
    set_current_statement(statement);
    p = q;
    return f;
}

// Runs the steps of [f], the record of the text at [p], and moves [p] to
// where the evaluator left it: the value of an expression, or of the value
// an assignment stored. An assignment goes on into the assignments after
// it that have records, as far as next_assignment() allows, and [p] ends
// after the last one run. Each step dispatches the next, so that every kind
// of step has its own branch to predict.
Packed run_formula(FormulaRecord* f, uint8_t const*& p)
{
    static void* const s_kinds[] = {
        &&load, &&load_constant, &&operate, &&operate_variable, &&operate_constant,
        &&negate, &&function, &&element_1, &&element_2, &&end, &&store, &&store_on,
        &&times, &&times_variable, &&times_constant,
        &&plus, &&plus_variable, &&plus_constant,
        &&minus, &&minus_variable, &&minus_constant,
        &&relate, &&relate_variable, &&relate_constant,
        &&logic, &&logic_variable, &&logic_constant,
        &&hold_times, &&hold_plus, &&hold_minus, &&hold_relate, &&hold_operate,
        &&hold_constant_times, &&hold_constant_plus, &&hold_constant_minus, &&hold_constant_operate,
    };
    static_assert(std::size(s_kinds) == STEP_KINDS);
    // The room check the first operand would make covers the others.
    check_room();
    // The values held before the last, and the last.
    Packed held[FORMULA_DEPTH];
    Packed* below = held;
    Packed top = 0;
    FormulaStep* s = f->step;
#define ZUB_NEXT goto* s_kinds[(++s)->kind]
    goto* s_kinds[s->kind];
load:
    *below++ = top;
    top = variable(s);
    ZUB_NEXT;
load_constant:
    *below++ = top;
    top = constant(s);
    ZUB_NEXT;
// An operation in its three forms: on the two values held last, on the
// value held last and the variable, and on it and the constant.
#define ZUB_OPERATION(name, operation)                           \
    name:                                                        \
    top = operation(s->op, *--below, top);                       \
    ZUB_NEXT;                                                    \
    name##_variable:                                             \
    top = operation(s->op, top, variable(s));                    \
    ZUB_NEXT;                                                    \
    name##_constant:                                             \
    top = operation(s->op, top, constant_with(s, top));          \
    ZUB_NEXT;
    ZUB_OPERATION(operate, apply)
    ZUB_OPERATION(relate, relation)
    ZUB_OPERATION(logic, logic)
#undef ZUB_OPERATION
negate:
    if (packed_is_integer(top) && uint32_t(top) != 0x80000000u) [[likely]]
        top = pack_integer(-int32_t(uint32_t(top)));
    else
        top = pack_number(negate(packed_number(top)));
    ZUB_NEXT;
function:
    top = s_functions[s->op].function(top);
    ZUB_NEXT;
element_1:
    if (!read_element(reinterpret_cast<uint8_t const*>(uintptr_t(s->value)), s->mask, 1, 0, top, top)) [[unlikely]]
        goto evaluator;
    ZUB_NEXT;
element_2:
    if (!read_element(reinterpret_cast<uint8_t const*>(uintptr_t(s->value)), s->mask, 2, *--below, top, top)) [[unlikely]]
        goto evaluator;
    ZUB_NEXT;
// Two reals go straight to the arithmetic, anything else to apply, with
// [other] the right operand as apply takes it.
#define ZUB_ARITHMETIC(name, left, right, other, reals)                \
    name: {                                                            \
        Packed a = left, b = right;                                    \
        top = real::both_real(a, b) ? reals : apply(s->op, a, other); \
        ZUB_NEXT;                                                      \
    }
    ZUB_ARITHMETIC(times, *--below, top, b, real::multiply_reals(a, b))
    ZUB_ARITHMETIC(times_variable, top, variable(s), b, real::multiply_reals(a, b))
    ZUB_ARITHMETIC(times_constant, top, constant(s), constant_with(s, a), real::multiply_reals(a, b))
    ZUB_ARITHMETIC(plus, *--below, top, b, real::add_reals(a, b))
    ZUB_ARITHMETIC(plus_variable, top, variable(s), b, real::add_reals(a, b))
    ZUB_ARITHMETIC(plus_constant, top, constant(s), constant_with(s, a), real::add_reals(a, b))
    ZUB_ARITHMETIC(minus, *--below, top, b, real::add_reals(a, b, MANTISSA_TOP))
    ZUB_ARITHMETIC(minus_variable, top, variable(s), b, real::add_reals(a, b, MANTISSA_TOP))
    ZUB_ARITHMETIC(minus_constant, top, constant(s), constant_with(s, a), real::add_reals(a, b, MANTISSA_TOP))
#undef ZUB_ARITHMETIC
hold_relate:
    *below++ = top;
    top = relation(s[1].op, variable(s), variable(s + 1));
    ++s;
    ZUB_NEXT;
// A held value taken by the variable of the step after it, which is
// skipped; [other] is the held value as apply takes it.
#define ZUB_HOLD(name, held, other, reals)                                \
    name: {                                                               \
        *below++ = top;                                                   \
        Packed a = held, b = variable(s + 1);                             \
        top = real::both_real(a, b) ? reals : apply(s[1].op, other, b);   \
        ++s;                                                              \
        ZUB_NEXT;                                                         \
    }
    ZUB_HOLD(hold_times, variable(s), a, real::multiply_reals(a, b))
    ZUB_HOLD(hold_plus, variable(s), a, real::add_reals(a, b))
    ZUB_HOLD(hold_minus, variable(s), a, real::add_reals(a, b, MANTISSA_TOP))
    ZUB_HOLD(hold_constant_times, constant(s), constant_with(s, b), real::multiply_reals(a, b))
    ZUB_HOLD(hold_constant_plus, constant(s), constant_with(s, b), real::add_reals(a, b))
    ZUB_HOLD(hold_constant_minus, constant(s), constant_with(s, b), real::add_reals(a, b, MANTISSA_TOP))
#undef ZUB_HOLD
hold_operate:
    *below++ = top;
    top = apply(s[1].op, variable(s), variable(s + 1));
    ++s;
    ZUB_NEXT;
hold_constant_operate: {
    *below++ = top;
    Packed b = variable(s + 1);
    top = apply(s[1].op, constant_with(s, b), b);
    ++s;
    ZUB_NEXT;
}
#undef ZUB_NEXT
store_on:
    store_packed(make_lvalue(s->mask, reinterpret_cast<uint8_t*>(uintptr_t(s->value))), top);
    p += f->end;
    if (FormulaRecord* next = next_assignment(p, s)) {
        // No room check: the run so far has taken no room, so the check
        // the first statement made holds for this one.
        f = next;
        below = held;
        s = f->step;
        goto* s_kinds[s->kind];
    }
    return top;
store:
    store_packed(make_lvalue(s->mask, reinterpret_cast<uint8_t*>(uintptr_t(s->value))), top);
    p += f->end;
    return top;
end:
    p += f->end;
    return top;
evaluator:
    s_left_to_evaluator = true;
    if (f->start == 0)
        return eval_expression_packed(p);
    // An assignment: its expression from the start, stored as the
    // statement stores it.
    p += f->start;
    top = eval_expression_packed(p);
    store_packed(make_lvalue(f->target_kind, f->target), top);
    return top;
}

}

Packed eval_formula(uint8_t const*& p)
{
    FormulaRecord* f = g_formula_records.find(p);
    if (!f) [[unlikely]]
        return eval_expression_packed(p);
    return run_formula(f, p);
}

bool assign_formula(uint8_t const*& pc)
{
    FormulaRecord* f = g_assignment_records.find(pc);
    if (!f)
        return false;
    run_formula(f, pc);
    return true;
}

void make_assignment(uint8_t const* statement, Lvalue target, uint8_t const* start, uint8_t const* end,
                     ChainRecord const& chain)
{
    if (chain.steps != FORMULA && chain.steps != ONE_NUMBER)
        return;
    FormulaRecord const* formula = nullptr;
    if (chain.steps == FORMULA && !(formula = g_formula_records.find(start)))
        return;
    if (end - statement > 255 || start - statement > 255)
        return;
    if (!g_assignment_records.may_claim(statement))
        return;
    FormulaRecord* record = g_assignment_records.claim(statement);
    if (!record)
        return;
    FormulaRecord& r = *record;
    uint32_t steps;
    if (formula) {
        steps = formula->steps;
        std::memcpy(r.step, formula->step, sizeof r.step);
    } else {
        r.step[0] = FormulaStep { LOAD, 0, 1, 0, program_address(chain.source[0]) };
        r.step[1] = FormulaStep { END, 0, 0, 0, 0 };
        steps = 2;
    }
    // The end step becomes the store.
    r.step[steps - 1] = FormulaStep { STORE_ON, 0, target.kind, 0, target.address.address() };
    r.steps = uint8_t(steps);
    r.end = uint8_t(end - statement);
    r.start = uint8_t(start - statement);
    r.target_kind = target.kind;
    r.target = target.address;
}

}
