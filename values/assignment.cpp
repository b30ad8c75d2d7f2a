// The statements that assign: LET (also implied) with its compound forms and
// whole-array forms, DIM, SWAP, the LEFT$( MID$( RIGHT$( overwrite forms and
// PAGE=, LOMEM=, HIMEM=.

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "program/tokens.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

inline bool statement_end(uint8_t c)
{
    return c == ':' || c == 13 || c == token(Token::Else);
}

// Stores [v] into element [index] of an array of element kind [kind].
void store_element(uint8_t kind, uint8_t* elements, uint32_t index, Value const& v)
{
    store_value(make_lvalue(kind, elements + index * element_size(kind)), v);
}

// The right side of an assignment to the whole array [lv]: another whole
// array of the same kind and element count, or a list of values.
void assign_whole_array(Lvalue lv, uint8_t const*& p)
{
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    skip_spaces(p);
    uint8_t* descriptor = array_descriptor(lv);
    uint8_t kind = uint8_t(lv.kind & ~lvalue_kind::WHOLE_ARRAY);
    uint32_t count = array_element_count(descriptor);
    uint8_t* elements = array_elements(descriptor);
    if (is_whole_array_reference(p)) {
        std::optional<Lvalue> source = lookup_variable(p);
        if (!source)
            raise(Error::NoSuchVariable);
        if (source->kind != lv.kind)
            raise(Error::TypeMismatch);
        uint8_t* from_descriptor = array_descriptor(*source);
        if (array_element_count(from_descriptor) != count)
            raise(Error::TypeMismatch);
        uint8_t* from = array_elements(from_descriptor);
        if (from == elements)
            return;
        if (kind != lvalue_kind::STRING) {
            std::memmove(elements, from, count * element_size(kind));
            return;
        }
        // String elements are copied by value: sharing descriptors would
        // let one array's assignments write into the other's storage.
        for (uint32_t i = 0; i < count; ++i)
            assign_string(elements + 6 * i, descriptor_string(from + 6 * i));
        return;
    }
    bool string = kind == lvalue_kind::STRING;
    for (uint32_t i = 0;; ++i) {
        Value v = eval_expression(p);
        if (v.is_string != string)
            raise(Error::TypeMismatch);
        if (i == 0 && *p != ',') {
            // A single value fills the whole array.
            for (uint32_t e = 0; e < count; ++e)
                store_element(kind, elements, e, v);
            return;
        }
        if (i >= count)
            raise(Error::BadSubscript);
        store_element(kind, elements, i, v);
        if (*p != ',')
            return;
        ++p;
    }
}

// The operator of a compound assignment at [p] (one of + - * / AND DIV EOR
// MOD OR, then "=" after any spaces); anything else is a mistake.
Operator compound_operator(uint8_t const*& p)
{
    uint8_t c = *p;
    bool arithmetic = c == '+' || c == '-' || c == '*' || c == '/';
    if (!arithmetic && !(c >= token(Token::And) && c <= token(Token::Or)))
        raise(Error::Mistake);
    ++p;
    skip_spaces(p);
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    // The codes are the low bits of the spellings.
    return Operator(c & 0x1F);
}

// Appends the string expression at [p] to the string at [lv].
void append_string(Lvalue lv, uint8_t const*& p)
{
    StringRef tail = eval_string(p);
    uint8_t held[MAX_STRING];
    std::memcpy(held, tail.text, tail.length);
    StringRef head = load_value(lv).string;
    if (head.length + tail.length > MAX_STRING)
        raise(Error::StringTooLong);
    uint8_t* acc = string_accumulator();
    std::memmove(acc, head.text, head.length);
    std::memcpy(acc + head.length, held, tail.length);
    store_string(lv, StringRef { acc, head.length + tail.length });
}

// Looks up a variable that must exist.
Lvalue existing_variable(uint8_t const*& p)
{
    skip_spaces(p);
    std::optional<Lvalue> lv = lookup_variable(p);
    if (lv)
        return *lv;
    uint8_t c = *p;
    if (is_name_char(c) && !(c >= '0' && c <= '9'))
        raise(Error::NoSuchVariable);
    raise(Error::SyntaxError);
}

void dim_array(uint8_t const*& p)
{
    uint8_t const* start = p;
    uint8_t kind;
    uint8_t* field = find_or_create_array(p, kind);
    if (load32(field) != 0) {
        // An array is dimensioned once: the bounds are read as a subscript
        // of the existing array, which may fail first.
        p = start;
        lookup_variable(p);
        raise(Error::BadDim);
    }
    uint32_t sizes[255];
    uint32_t dimensions = 0;
    for (;;) {
        int32_t bound = eval_integer(p);
        if (bound < 0)
            raise(Error::BadDim);
        if (dimensions == 255)
            raise(Error::BadDim);
        sizes[dimensions++] = uint32_t(bound) + 1;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p != ')')
            raise(Error::MissingBracket);
        ++p;
        break;
    }
    uint64_t count = 1;
    for (uint32_t d = 0; d < dimensions; ++d) {
        count *= sizes[d];
        if (count > 0xFFFFFFFFu)
            raise(Error::DimSpace);
    }
    uint64_t bytes = count * element_size(kind);
    if (bytes > 0xFFFFFFFFu)
        raise(Error::DimSpace);
    uint32_t free = checked_free_pointer();
    uint32_t header = 1 + 4 * dimensions;
    uint64_t end = uint64_t(free) + header + bytes;
    if (end + 1024 >= g_stack_pointer)
        raise(Error::DimSpace);
    uint8_t* descriptor = address_of(free);
    descriptor[0] = uint8_t(dimensions);
    for (uint32_t d = 0; d < dimensions; ++d)
        store32(descriptor + 1 + 4 * d, sizes[d]);
    std::memset(descriptor + header, 0, size_t(bytes));
    store32(field, free);
    set_vb_word(vb::FREE, uint32_t(end));
}

// DIM name size: reserves size + 1 zeroed bytes and stores their address.
void dim_block(uint8_t const*& p)
{
    Lvalue lv = get_lvalue_or_create(p);
    if (lv.kind != lvalue_kind::INTEGER && lv.kind != lvalue_kind::NUMBER)
        raise(Error::BadDim);
    skip_spaces(p);
    if (statement_end(*p))
        raise(Error::BadDim);
    uint32_t size = uint32_t(eval_integer(p)) + 1;
    uint32_t free = checked_free_pointer();
    uint64_t end = uint64_t(free) + size;
    if (end + 1024 >= g_stack_pointer)
        raise(Error::DimSpace);
    std::memset(address_of(free), 0, size);
    store_number(lv, make_integer(int32_t(free)));
    set_vb_word(vb::FREE, uint32_t(end));
}

// Name at [p] directly followed by "(" after its suffix: an array name.
bool array_name(uint8_t const* p)
{
    uint8_t c = *p;
    if (!is_name_char(c) || (c >= '0' && c <= '9') || c == '@')
        return false;
    ++p;
    while (is_name_char(*p))
        ++p;
    if (*p == '$' || *p == '%')
        ++p;
    return *p == '(';
}

// The checks PAGE= and LOMEM= share: at least base, and 1024 bytes below the
// stack pointer.
uint32_t checked_address(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    uint32_t value = uint32_t(eval_integer(p));
    // Not over the workspace, whose buffers the engine uses whatever the
    // program does, nor within 1024 bytes of the stack.
    if (value < g_memory.base + WORKSPACE_SIZE || !has_room(value, g_stack_pointer))
        raise(Error::AddressOutOfRange);
    return value;
}

}

void exec_let(uint8_t const*& p)
{
    skip_spaces(p);
    Lvalue lv = get_lvalue_or_create(p);
    skip_spaces(p);
    if (is_whole_array(lv)) [[unlikely]] {
        assign_whole_array(lv, p);
        return;
    }
    if (*p == '=') [[likely]] {
        ++p;
        Packed v = eval_expression_packed(p);
        if (packed_is_string(v) != is_string_kind(lv.kind)) [[unlikely]]
            raise(Error::TypeMismatch);
        store_packed(lv, v);
        return;
    }
    Operator op = compound_operator(p);
    if (is_string_kind(lv.kind)) {
        if (op != Operator::Plus)
            raise(Error::Mistake);
        append_string(lv, p);
        return;
    }
    Number right = eval_numeric(p);
    store_number(lv, apply_operator(op, load_value(lv).number, right));
}

void exec_dim(uint8_t const*& p)
{
    for (;;) {
        skip_spaces(p);
        uint8_t c = *p;
        if (array_name(p))
            dim_array(p);
        else if ((is_name_char(c) && !(c >= '0' && c <= '9')) || c == '!' || c == '?' || c == '$')
            dim_block(p);
        else
            raise(Error::BadDim);
        skip_spaces(p);
        if (*p != ',')
            return;
        ++p;
    }
}

void exec_swap(uint8_t const*& p)
{
    Lvalue a = existing_variable(p);
    skip_spaces(p);
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
    Lvalue b = existing_variable(p);
    if (a.kind != b.kind)
        raise(Error::TypeMismatch);
    if (a.kind == lvalue_kind::STRING_AT) {
        uint8_t held[MAX_STRING];
        StringRef first = load_value(a).string;
        std::memcpy(held, first.text, first.length);
        StringRef second = load_value(b).string;
        store_string(a, second);
        store_string(b, StringRef { held, first.length });
        return;
    }
    uint32_t size = is_whole_array(a) || a.kind == lvalue_kind::INTEGER ? 4
        : a.kind == lvalue_kind::NUMBER                                  ? 5
        : a.kind == lvalue_kind::STRING                                  ? 6
                                                                         : 1;
    note_text_write(a.address);
    note_text_write(b.address);
    uint8_t held[6];
    std::memcpy(held, a.address, size);
    std::memmove(a.address, b.address, size);
    std::memcpy(b.address, held, size);
}

void exec_string_overwrite(uint8_t keyword, uint8_t const*& p)
{
    Lvalue target = existing_variable(p);
    if (is_whole_array(target))
        raise(Error::BadUseOfArray);
    if (!is_string_kind(target.kind))
        raise(Error::TypeMismatch);
    skip_spaces(p);
    if (*p != ',')
        raise(Error::MissingComma);
    ++p;
    uint32_t position = 0;
    uint32_t count;
    if (keyword == token(Token::MidDollar)) {
        position = uint32_t(eval_integer(p)) & 255;
        count = 255;
        if (*p == ',') {
            ++p;
            count = uint32_t(eval_integer(p)) & 255;
        }
    } else {
        count = uint32_t(eval_integer(p)) & 255;
    }
    if (*p != ')')
        raise(Error::MissingBracket);
    ++p;
    skip_spaces(p);
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    StringRef e = eval_string(p);
    // The target is read after the new text, which may have changed it.
    uint8_t* text;
    uint32_t length;
    if (target.kind == lvalue_kind::STRING) {
        StringRef current = descriptor_string(target.address);
        text = const_cast<uint8_t*>(current.text);
        length = current.length;
    } else {
        text = target.address;
        length = string_at_length(text);
    }
    if (count > e.length)
        count = e.length;
    uint32_t start = keyword == token(Token::LeftDollar) ? 0
        : keyword == token(Token::MidDollar)            ? ((position - 1) & 255)
        : count < length                ? length - count
                                        : 0;
    if (start >= length)
        return;
    uint32_t written = count < length - start ? count : length - start;
    if (written == 0)
        return;
    if (target.kind == lvalue_kind::STRING_AT) {
        if (!memory_accessible(text + start, written, true))
            raise(Error::AddressOutOfRange);
        note_text_write(text);
        note_program_write(text + start, written);
    }
    std::memmove(text + start, e.text, written);
}

void exec_page_assign(uint8_t const*& p)
{
    set_vb_word(vb::PAGE, checked_address(p));
}

void exec_lomem_assign(uint8_t const*& p)
{
    uint32_t value = checked_address(p);
    // Nor over the running program, which runs from PAGE to TOP: new
    // variables would be written over the text being run.
    uint32_t page = vb_word(vb::PAGE);
    if (value >= page && value < vb_word(vb::TOP))
        raise(Error::AddressOutOfRange);
    clear_variables();
    set_vb_word(vb::LOMEM, value);
    set_vb_word(vb::FREE, value);
}

void exec_himem_assign(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    uint32_t value = uint32_t(eval_integer(p));
    uint32_t free = vb_word(vb::FREE);
    if (free + 1024 < free || value < free + 1024)
        raise(Error::NoRoom);
    uint32_t old = vb_word(vb::HIMEM);
    if (value >= old) {
        // The 4 bytes at HIMEM belong to the committed memory too.
        if (value + 4 < value || request_commit(value + 4) == 0)
            raise(Error::NoRoom);
    }
    set_vb_word(vb::HIMEM, value);
    uint32_t library = vb_word(vb::LIBRARY);
    if (g_stack_pointer == old) {
        g_stack_pointer = value;
        // A library header may start at HIMEM; it reads as no frame.
        if (library == 0 || value > library || value + 4 <= library)
            store32(address_of(value), 0);
    }
    if (library != 0 && value > library) {
        set_vb_word(vb::LIBRARY, 0);
        set_vb_word(vb::FN_HEAD, 0);
        set_vb_word(vb::PROC_HEAD, 0);
        invalidate_lookup_cache();
    }
}

}
