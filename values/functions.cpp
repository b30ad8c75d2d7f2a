#include "values/functions.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "program/tokeniser.h"
#include "program/tokens.h"
#include "values/mathfn.h"
#include "values/numtext.h"
#include "values/random.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

inline bool lower_case_option()
{
    return (g_variable_block[vb::OPTIONS] & OPTION_LOWER_CASE) != 0;
}

void expect_close(uint8_t const*& p)
{
    if (*p != ')')
        raise(Error::MissingBracket);
    ++p;
}

inline uint32_t load_word(uint8_t const* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The 1-based position of [t] in [s] from position [start] (0 and 1 both
// mean the start); 0 when absent, when [t] is empty or [start] lies beyond
// [s].
int32_t find_string(StringRef s, StringRef t, uint32_t start)
{
    if (start == 0)
        start = 1;
    if (t.length == 0 || start > s.length || t.length > s.length - (start - 1))
        return 0;
    uint8_t const* end = s.text + s.length - t.length;
    for (uint8_t const* at = s.text + start - 1; at <= end; ++at) {
        at = static_cast<uint8_t const*>(std::memchr(at, t.text[0], size_t(end - at) + 1));
        if (!at)
            return 0;
        if (std::memcmp(at, t.text, t.length) == 0)
            return int32_t(at - s.text) + 1;
    }
    return 0;
}

Packed fn_line_number(uint8_t const*& p)
{
    uint16_t number = decode_line_number(p);
    p += 3;
    return pack_integer(number);
}

Packed vb_word_value(uint32_t offset)
{
    return pack_integer(int32_t(vb_word(offset)));
}

Packed fn_page(uint8_t const*&) { return vb_word_value(vb::PAGE); }
Packed fn_lomem(uint8_t const*&) { return vb_word_value(vb::LOMEM); }
Packed fn_himem(uint8_t const*&) { return vb_word_value(vb::HIMEM); }
Packed fn_count(uint8_t const*&) { return vb_word_value(vb::COUNT); }
Packed fn_erl(uint8_t const*&) { return pack_integer(vb_half(vb::ERL)); }
Packed fn_err(uint8_t const*&) { return pack_integer(g_variable_block[vb::ERR]); }
Packed fn_true(uint8_t const*&) { return pack_integer(BASIC_TRUE); }
Packed fn_false(uint8_t const*&) { return pack_integer(BASIC_FALSE); }
Packed fn_pi(uint8_t const*&) { return pack_number(pi_number()); }

// TOP is written as the token TO followed by "P".
Packed fn_top(uint8_t const*& p)
{
    if (*p != 'P' && !(*p == 'p' && lower_case_option()))
        raise(Error::SyntaxError);
    ++p;
    return vb_word_value(vb::TOP);
}

Packed fn_not(uint8_t const*& p)
{
    return pack_integer(~eval_factor_integer(p));
}

StringRef empty_string()
{
    return StringRef { string_accumulator(), 0 };
}

StringRef one_character(uint8_t c)
{
    uint8_t* acc = string_accumulator();
    acc[0] = c;
    return StringRef { acc, 1 };
}

Packed fn_get(uint8_t const*&)
{
    return pack_integer(wait_key());
}

Packed fn_get_string(uint8_t const*& p)
{
    if (*p == '#')
        return fn_get_string_channel(p);
    return pack_string(one_character(wait_key()));
}

Packed fn_inkey(uint8_t const*& p)
{
    return pack_integer(inkey(eval_factor_integer(p)));
}

Packed fn_inkey_string(uint8_t const*& p)
{
    std::optional<uint8_t> key = inkey_character(eval_factor_integer(p));
    if (!key)
        return pack_string(empty_string());
    return pack_string(one_character(*key));
}

Packed fn_rnd(uint8_t const*& p)
{
    uint8_t* seed = g_variable_block + vb::SEED;
    if (*p != '(')
        return pack_number(rnd_integer(seed));
    ++p;
    int32_t n = eval_integer(p);
    expect_close(p);
    return pack_number(rnd_function(seed, n));
}

// The string functions.

// Holds a string operand in [held] while the next argument is evaluated, as
// that may overwrite the accumulator or a variable.
StringRef hold(StringRef s, uint8_t* held)
{
    std::memcpy(held, s.text, s.length);
    return StringRef { held, s.length };
}

void expect_comma(uint8_t const*& p)
{
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
}

Packed fn_len(uint8_t const*& p)
{
    return pack_integer(int32_t(eval_factor_string(p).length));
}

Packed fn_asc(uint8_t const*& p)
{
    StringRef s = eval_factor_string(p);
    return pack_integer(s.length ? s.text[0] : -1);
}

Packed fn_chr(uint8_t const*& p)
{
    return pack_string(one_character(uint8_t(eval_factor_integer(p))));
}

// LEFT$, RIGHT$ and MID$ return part of their argument where it lies: a
// variable's value is its own storage, so the part needs no copy either. An
// argument in the accumulator is held while the counts are evaluated, which
// may build strings there, and the part is then copied back.
struct HeldString {
    uint8_t bytes[MAX_STRING];
    StringRef s;
    bool held;

    explicit HeldString(StringRef value)
        : s(value)
        , held(in_accumulator(value))
    {
        if (held)
            s = hold(value, bytes);
    }

    Packed part(uint32_t offset, uint32_t length) const
    {
        StringRef r { s.text + offset, length };
        return pack_string(held ? to_accumulator(r) : r);
    }
};

Packed fn_left(uint8_t const*& p)
{
    HeldString arg(eval_string(p));
    expect_comma(p);
    uint32_t n = uint32_t(eval_integer(p)) & 255;
    expect_close(p);
    return arg.part(0, n < arg.s.length ? n : arg.s.length);
}

Packed fn_right(uint8_t const*& p)
{
    HeldString arg(eval_string(p));
    expect_comma(p);
    uint32_t n = uint32_t(eval_integer(p)) & 255;
    expect_close(p);
    uint32_t length = arg.s.length;
    return n < length ? arg.part(length - n, n) : arg.part(0, length);
}

Packed fn_mid(uint8_t const*& p)
{
    HeldString arg(eval_string(p));
    expect_comma(p);
    uint32_t position = uint32_t(eval_integer(p)) & 255;
    uint32_t count = 255;
    if (*p == ',') {
        ++p;
        count = uint32_t(eval_integer(p)) & 255;
    }
    expect_close(p);
    if (position == 0)
        position = 1;
    if (position > arg.s.length)
        return pack_string(empty_string());
    uint32_t rest = arg.s.length - (position - 1);
    return arg.part(position - 1, count < rest ? count : rest);
}

Packed fn_string(uint8_t const*& p)
{
    uint32_t n = uint32_t(eval_integer(p)) & 255;
    expect_comma(p);
    StringRef s = eval_string(p);
    expect_close(p);
    if (n == 0 || s.length == 0)
        return pack_string(empty_string());
    if (n * s.length > MAX_STRING)
        raise(Error::StringTooLong);
    s = to_accumulator(s);
    uint8_t* acc = string_accumulator();
    for (uint32_t i = 1; i < n; ++i)
        std::memcpy(acc + i * s.length, acc, s.length);
    return pack_string(StringRef { acc, n * s.length });
}

Packed fn_instr(uint8_t const*& p)
{
    uint8_t held[MAX_STRING];
    StringRef s = hold(eval_string(p), held);
    expect_comma(p);
    StringRef t = eval_string(p);
    uint32_t start = 1;
    if (*p == ',') {
        uint8_t held_t[MAX_STRING];
        t = hold(t, held_t);
        ++p;
        start = uint32_t(eval_integer(p));
        expect_close(p);
        return pack_integer(find_string(s, t, start));
    }
    expect_close(p);
    return pack_integer(find_string(s, t, start));
}

Packed fn_str(uint8_t const*& p)
{
    uint8_t const* q = p;
    skip_spaces(q);
    bool hex = *q == '~';
    if (hex)
        p = q + 1;
    Number n = eval_factor_numeric(p);
    char* out = reinterpret_cast<char*>(string_accumulator());
    int length = hex ? format_hex(n, out) : format_number(n, str_format(vb_word(vb::PRINT_FORMAT)), out);
    return pack_string(StringRef { string_accumulator(), uint32_t(length) });
}

Packed fn_val(uint8_t const*& p)
{
    StringRef s = eval_factor_string(p);
    return pack_number(read_number(reinterpret_cast<char const*>(s.text), s.length, lower_case_option()));
}

// EVAL tokenises its string as an expression in a buffer of its own, so the
// text stays intact while string operations use the accumulator. The buffer
// is taken from the BASIC stack: like all text it must lie in program
// memory, as string constants are read from it by address. An error inside
// leaves the stack to the error routine, which resets the stack pointer.
Packed fn_eval(uint8_t const*& p)
{
    StringRef s = eval_factor_string(p);
    constexpr uint32_t HELD = (TOKENISE_BUFFER + 1 + 3) & ~3u;
    check_room();
    uint32_t saved = g_stack_pointer;
    g_stack_pointer -= HELD;
    uint8_t* text = host_pointer(g_stack_pointer);
    std::memcpy(text, s.text, s.length);
    text[s.length] = 13;
    size_t length = tokenise(text, text, TokeniseMode::Expression, lower_case_option());
    text[length] = 13;
    uint8_t const* q = text;
    Packed v = eval_expression_packed(q);
    if (packed_is_string(v))
        v = pack_string(to_accumulator(packed_string(v)));
    g_stack_pointer = saved;
    return v;
}

// The whole numeric or string array named at [p] (spaces allowed before
// it); "Bad use of array" when it has not been dimensioned.
uint8_t* whole_array_argument(uint8_t const*& p, uint8_t& kind)
{
    skip_spaces(p);
    if (!is_whole_array_reference(p)) {
        std::optional<Lvalue> lv = lookup_variable(p, Access::Read);
        if (!lv) {
            uint8_t c = *p;
            if (is_name_char(c) && !(c >= '0' && c <= '9'))
                raise(Error::NoSuchVariable);
            raise(Error::SyntaxError);
        }
        raise(Error::TypeMismatch);
    }
    std::optional<Lvalue> lv = lookup_variable(p, Access::Read);
    if (!lv)
        raise(Error::NoSuchVariable);
    kind = uint8_t(lv->kind & ~lvalue_kind::WHOLE_ARRAY);
    return array_descriptor(*lv);
}

Packed fn_sum(uint8_t const*& p)
{
    skip_spaces(p);
    bool bracket = *p == '(';
    if (bracket)
        ++p;
    uint8_t kind;
    uint8_t* descriptor = whole_array_argument(p, kind);
    if (kind == lvalue_kind::STRING)
        raise(Error::TypeMismatch);
    if (bracket) {
        skip_spaces(p);
        expect_close(p);
    }
    uint32_t count = array_element_count(descriptor);
    uint8_t const* element = array_elements(descriptor);
    uint32_t size = element_size(kind);
    Number sum = make_integer(0);
    for (uint32_t i = 0; i < count; ++i, element += size) {
        Number e = kind == lvalue_kind::INTEGER ? make_integer(int32_t(load_word(element))) : load_number(element);
        sum = apply_operator(Operator::Plus, sum, e);
    }
    return pack_number(sum);
}

}

// The dispatch table: one line per token from 0x8D, in token order (the
// first column names the keyword; TOP is the TO token). A function owned by
// another part of the engine (files, screen, graphics, mouse, machine code)
// has its handler declared in values/functions.h and defined by that part.
#define ZUB_FUNCTION_TABLE(X)          \
    X("line number", fn_line_number)   \
    X("OPENIN", fn_openin)             \
    X("PTR", fn_ptr)                   \
    X("PAGE", fn_page)                 \
    X("TIME", fn_time)                 \
    X("LOMEM", fn_lomem)               \
    X("HIMEM", fn_himem)               \
    X("ABS", abs_function)             \
    X("ACS", acs_function)             \
    X("ADVAL", fn_adval)               \
    X("ASC", fn_asc)                   \
    X("ASN", asn_function)             \
    X("ATN", atn_function)             \
    X("BGET", fn_bget)                 \
    X("COS", cos_function)             \
    X("COUNT", fn_count)               \
    X("DEG", deg_function)             \
    X("ERL", fn_erl)                   \
    X("ERR", fn_err)                   \
    X("EVAL", fn_eval)                 \
    X("EXP", exp_function)             \
    X("EXT", fn_ext)                   \
    X("FALSE", fn_false)               \
    X("FN", fn_fn)                     \
    X("GET", fn_get)                   \
    X("INKEY", fn_inkey)               \
    X("INSTR(", fn_instr)              \
    X("INT", int_function)             \
    X("LEN", fn_len)                   \
    X("LN", ln_function)               \
    X("LOG", log_function)             \
    X("NOT", fn_not)                   \
    X("OPENUP", fn_openup)             \
    X("OPENOUT", fn_openout)           \
    X("PI", fn_pi)                     \
    X("POINT(", fn_point)              \
    X("POS", fn_pos)                   \
    X("RAD", rad_function)             \
    X("RND", fn_rnd)                   \
    X("SGN", sgn_function)             \
    X("SIN", sin_function)             \
    X("SQR", sqr_function)             \
    X("TAN", tan_function)             \
    X("TOP", fn_top)                   \
    X("TRUE", fn_true)                 \
    X("USR", fn_usr)                   \
    X("VAL", fn_val)                   \
    X("VPOS", fn_vpos)                 \
    X("CHR$", fn_chr)                  \
    X("GET$", fn_get_string)           \
    X("INKEY$", fn_inkey_string)       \
    X("LEFT$(", fn_left)               \
    X("MID$(", fn_mid)                 \
    X("RIGHT$(", fn_right)             \
    X("STR$", fn_str)                  \
    X("STRING$(", fn_string)           \
    X("EOF", fn_eof)                   \
    X("SUM", fn_sum)

FunctionHandler const g_function_table[] = {
#define ZUB_ENTRY(keyword, handler) handler,
    ZUB_FUNCTION_TABLE(ZUB_ENTRY)
#undef ZUB_ENTRY
};
static_assert(std::size(g_function_table) == LAST_FUNCTION_TOKEN - FIRST_FUNCTION_TOKEN + 1);

namespace {

constexpr char const* s_function_names[] = {
#define ZUB_NAME(keyword, handler) keyword,
    ZUB_FUNCTION_TABLE(ZUB_NAME)
#undef ZUB_NAME
};

// Whether [a] and [b] are the same text, [b] ended by NUL or a space (the
// mark of a conditional keyword).
constexpr bool same_name(char const* a, char const* b)
{
    for (; *a; ++a, ++b)
        if (*a != *b)
            return false;
    return *b == 0 || *b == ' ';
}

// Whether the dispatch table's first column names each token as the
// keyword table spells it: the line-number token has no keyword, and TOP
// is read as the TO token followed by "P".
constexpr bool function_names_follow_tokens()
{
    for (size_t i = 0; i < std::size(s_function_names); ++i) {
        uint8_t byte = uint8_t(FIRST_FUNCTION_TOKEN + i);
        char const* name = s_function_names[i];
        if (byte == uint8_t(Token::LineNumber)) {
            if (!same_name(name, "line number"))
                return false;
            continue;
        }
        if (byte == uint8_t(Token::To)) {
            if (!same_name(name, "TOP"))
                return false;
            continue;
        }
        bool found = false;
        for (Keyword const& k : KEYWORDS)
            if (k.token == byte) {
                found = true;
                if (!same_name(name, k.text))
                    return false;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}
static_assert(function_names_follow_tokens(), "the dispatch table follows the token order");

}

Packed eval_report_string(uint8_t const*& p)
{
    if (*p != '$')
        raise(Error::SyntaxError);
    ++p;
    char message[256];
    uint32_t length = copy_error_message(message);
    uint8_t* acc = string_accumulator();
    std::memcpy(acc, message, length);
    return pack_string(StringRef { acc, length });
}

Packed eval_dim_function(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != '(')
        raise(Error::SyntaxError);
    ++p;
    uint8_t kind;
    uint8_t* descriptor = whole_array_argument(p, kind);
    skip_spaces(p);
    uint32_t dimensions = descriptor[0];
    if (*p != ',') {
        expect_close(p);
        return pack_integer(int32_t(dimensions));
    }
    ++p;
    uint32_t k = uint32_t(eval_integer(p)) & 127;
    expect_close(p);
    if (k == 0 || k > dimensions)
        raise(Error::BadSubscript);
    return pack_integer(int32_t(load_word(descriptor + 1 + 4 * (k - 1)) - 1));
}

}
