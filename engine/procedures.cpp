#include "engine/procedures.h"

#include "engine/errors.h"
#include "engine/interpreter.h"
#include "engine/memory.h"
#include "engine/stack.h"
#include "engine/statics.h"
#include "program/tokens.h"
#include "values/evaluator.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>

namespace zub {

namespace {

constexpr uint8_t token(Token t)
{
    return uint8_t(t);
}

// The characters of a procedure or function name: letters, digits, "_",
// the backquote and "@".
constexpr auto s_name_chars = [] {
    struct Table {
        bool c[256] {};
    } t;
    for (int c = '0'; c <= '9'; ++c)
        t.c[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        t.c[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        t.c[c] = true;
    t.c[uint8_t('_')] = true;
    t.c[uint8_t('`')] = true;
    t.c[uint8_t('@')] = true;
    return t;
}();

inline bool name_char(uint8_t c)
{
    return s_name_chars.c[c];
}

inline uint32_t load32(uint8_t const* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

inline uint8_t* machine_pointer(uint32_t address)
{
    return reinterpret_cast<uint8_t*>(uintptr_t(address));
}

// The length of the name at [p]: its name characters, a "$" or "%" directly
// after them and a "(" directly after that. PROCa and PROCa( are different
// names, so a procedure with parameters is only reached with arguments.
inline uint32_t name_length(uint8_t const* p)
{
    uint8_t const* q = p;
    while (name_char(*q))
        ++q;
    if (*q == '$' || *q == '%')
        ++q;
    if (*q == '(')
        ++q;
    return uint32_t(q - p);
}

// Makes room for [bytes] on the BASIC stack after the room check.
inline uint8_t* reserve(uint32_t bytes)
{
    check_room();
    g_stack_pointer -= bytes;
    return stack_top();
}

// Returns the lvalue of the variable named at [p] as get_lvalue_or_create
// does, taking the static integers (a parameter or LOCAL like N%) without
// the general lookup.
inline Lvalue variable_lvalue(uint8_t const*& p)
{
    if (is_static_integer(p)) [[likely]] {
        uint8_t* address = static_integer_address(*p);
        p += 2;
        return make_lvalue(lvalue_kind::INTEGER, address);
    }
    return get_lvalue_or_create(p);
}

// The definition lists.

// Returns the stored name of the entry named by the [length] bytes at [name]
// in the list headed at variable block offset [head]; its value field
// follows the name's 0 byte. Null when there is none.
uint8_t* find_entry(uint32_t head, uint8_t const* name, uint32_t length)
{
    for (uint32_t next = vb_word(head); next != 0;) {
        uint8_t* entry = machine_pointer(next);
        uint8_t* stored = entry + 4;
        if (stored[0] == name[0] && std::memcmp(stored, name, length) == 0 && stored[length] == 0)
            return stored;
        next = load32(entry);
    }
    return nullptr;
}

// Records the definition of the [length]-byte name at [name], continuing at
// [text], in the list headed at [head]: a new entry is appended, so the
// list keeps the order in which names were first met.
void record_definition(uint32_t head, uint8_t const* name, uint32_t length, uint32_t text)
{
    uint8_t* link = g_variable_block + head;
    for (uint32_t next = load32(link); next != 0; next = load32(link)) {
        uint8_t* stored = machine_pointer(next) + 4;
        if (std::memcmp(stored, name, length) == 0 && stored[length] == 0) {
            store32(stored + length + 1, text);
            return;
        }
        link = machine_pointer(next);
    }
    uint32_t free = vb_word(vb::FREE);
    uint32_t end = free + 4 + length + 1 + 4;
    if (end + 1024 >= g_stack_pointer || end + 1024 < free) [[unlikely]]
        raise(Error::NoRoom);
    uint8_t* entry = machine_pointer(free);
    store32(entry, 0);
    std::memcpy(entry + 4, name, length);
    entry[4 + length] = 0;
    store32(entry + 5 + length, text);
    store32(link, free);
    set_vb_word(vb::FREE, end);
}

// Records every DEF PROC and DEF FN of the lines from [line] to the end
// marker. The walk stays inside the committed memory, so text damaged by a
// program's own writes cannot take it astray.
void scan_lines(uint8_t const* line)
{
    uint32_t limit = g_memory.committed_top;
    for (; text_address(line) < limit && line[0] >= 4; line += line[0]) {
        if (line[3] != token(Token::Def))
            continue;
        uint8_t const* q = line + 4;
        skip_spaces(q);
        uint32_t head;
        if (*q == token(Token::Proc))
            head = vb::PROC_HEAD;
        else if (*q == token(Token::Fn))
            head = vb::FN_HEAD;
        else
            continue;
        ++q;
        uint32_t length = name_length(q);
        if (length != 0)
            record_definition(head, q, length, text_address(q + length));
    }
}

// Call sites remembered by the text address just after their PROC or FN
// token, so that a call finds its definition without walking the list. A
// slot is good while no scan has run since it was filled (only a scan
// changes the entries) and the list has not been emptied (the CLEAR
// operation, INSTALL and HIMEM= empty it, and only a scan fills it again).
// Only program and library text is remembered: EVAL's text in the
// workspace changes all the time.
struct CallSlot {
    uint8_t const* site;
    uint8_t const* definition;
    uint32_t generation;
    uint32_t length;
    uint32_t text; // the first four bytes at the site, in case the text changed
};

constexpr uint32_t CALL_SLOTS = 512;
CallSlot s_call_slots[CALL_SLOTS];
uint32_t s_generation = 1;

inline CallSlot& call_slot(uint8_t const* site)
{
    return s_call_slots[uintptr_t(site) & (CALL_SLOTS - 1)];
}

inline bool cacheable(uint8_t const* p)
{
    uint32_t first = g_memory.base + WORKSPACE_SIZE;
    return uint32_t(uintptr_t(p)) - first < RESERVED_SIZE - WORKSPACE_SIZE;
}

// Scans the library area and then the program for definitions.
void scan_definitions()
{
    ++s_generation;
    uint32_t library = vb_word(vb::LIBRARY);
    if (library != 0)
        scan_lines(text_pointer(library));
    scan_lines(text_pointer(vb_word(vb::PAGE)));
}

[[gnu::noinline]] uint8_t const* find_definition_slow(uint8_t const*& p, uint32_t head)
{
    if (!name_char(*p))
        raise(Error::BadCall);
    uint32_t length = name_length(p);
    uint8_t* name = find_entry(head, p, length);
    if (!name) {
        scan_definitions();
        name = find_entry(head, p, length);
        if (!name)
            raise(Error::NoSuchFnProc);
    }
    uint8_t const* definition = text_pointer(load32(name + length + 1));
    if (cacheable(p))
        call_slot(p) = CallSlot { p, definition, s_generation, length, load32(p) };
    p += length;
    return definition;
}

// Finds the definition named at [p] in the list headed at [head], scanning
// for definitions on a miss; [p] moves past the name. Returns the text just
// after the name in the DEF line.
inline uint8_t const* find_definition(uint8_t const*& p, uint32_t head)
{
    CallSlot const& slot = call_slot(p);
    if (slot.site == p && slot.generation == s_generation && vb_word(head) != 0 && slot.text == load32(p)) [[likely]] {
        p += slot.length;
        return slot.definition;
    }
    return find_definition_slow(p, head);
}

// LOCAL frames: the tag, the variable's address, the saved exponent or
// length with the lvalue kind in the byte above, then the saved mantissa
// (numeric and whole arrays) or the saved characters (strings).

inline bool is_string_frame_kind(uint8_t kind)
{
    // A whole string array has the top bit too, but it is saved as its
    // 4-byte descriptor address.
    return (kind & (0x80 | lvalue_kind::WHOLE_ARRAY)) == 0x80;
}

[[gnu::noinline]] void push_local_string(Lvalue lv)
{
    uint8_t* address = lv.address;
    StringRef s = lv.kind == lvalue_kind::STRING ? descriptor_string(address)
                                                 : StringRef { address, string_at_length(address) };
    uint8_t* frame = reserve(LOCAL_FRAME_HEAD + s.length);
    store32(frame, uint32_t(Frame::Local));
    store32(frame + 4, address_value(address));
    store32(frame + 8, s.length | uint32_t(lv.kind) << 8);
    if (s.length)
        std::memcpy(frame + 12, s.text, s.length);
}

// Saves the current value of [lv] in a LOCAL frame.
inline void push_local(Lvalue lv)
{
    uint8_t kind = lv.kind;
    uint8_t* address = lv.address;
    if (is_string_frame_kind(kind)) [[unlikely]] {
        push_local_string(lv);
        return;
    }
    // An integer, a Number's mantissa or a whole array's descriptor
    // address; a byte.
    uint32_t saved = kind == lvalue_kind::BYTE ? *address : load32(address);
    uint32_t exponent = kind == lvalue_kind::NUMBER ? address[4] : 0;
    uint8_t* frame = reserve(LOCAL_NUMBER_FRAME);
    store32(frame, uint32_t(Frame::Local));
    store32(frame + 4, address_value(address));
    store32(frame + 8, exponent | uint32_t(kind) << 8);
    store32(frame + 12, saved);
}

// Removes the LOCAL frame at the stack pointer, restoring its variable.
inline void pop_local()
{
    uint8_t* frame = stack_top();
    if ((load32(frame + 8) & 0xFF00) == uint32_t(lvalue_kind::INTEGER) << 8) [[likely]] {
        store32(machine_pointer(load32(frame + 4)), load32(frame + 12));
        pop_frame(LOCAL_NUMBER_FRAME);
        return;
    }
    restore_local();
}

void clear_local(Lvalue lv);

[[gnu::noinline]] void clear_local_array(Lvalue lv)
{
    uint8_t* descriptor = array_descriptor(lv);
    uint8_t element = uint8_t(lv.kind & ~lvalue_kind::WHOLE_ARRAY);
    uint32_t size = element_size(element);
    uint32_t count = array_element_count(descriptor);
    uint8_t* at = array_elements(descriptor);
    for (uint32_t i = 0; i < count; ++i, at += size) {
        Lvalue e = make_lvalue(element, at);
        push_local(e);
        clear_local(e);
    }
}

// The second pass of LOCAL: [lv] becomes 0, or length 0 for a string; every
// element of a whole array is saved in a frame of its own and cleared.
inline void clear_local(Lvalue lv)
{
    switch (lv.kind) {
    case lvalue_kind::INTEGER:
        store32(lv.address, 0);
        return;
    case lvalue_kind::NUMBER:
        std::memset(lv.address, 0, 5);
        return;
    case lvalue_kind::BYTE:
        *lv.address = 0;
        return;
    case lvalue_kind::STRING:
        // The storage stays allocated for the values to come.
        lv.address[4] = 0;
        return;
    case lvalue_kind::STRING_AT:
        write_string_at(lv.address, StringRef { lv.address, 0 });
        return;
    default:
        clear_local_array(lv);
        return;
    }
}

// The common call has a few parameters: their lvalues and the evaluated
// arguments are then held in native arrays, a string argument's characters
// on the BASIC stack. A longer list takes the general path, which holds
// everything on the BASIC stack.
constexpr uint32_t FEW_PARAMETERS = 8;

// Evaluates the argument at [site] for the parameter [formal]. A number or
// an array's descriptor address is returned; a string is copied onto the
// BASIC stack and returned pointing there.
Packed evaluate_argument(Lvalue formal, uint8_t const*& site)
{
    if (is_whole_array(formal)) [[unlikely]] {
        skip_spaces(site);
        if (!is_whole_array_reference(site))
            raise(Error::BadUseOfArray);
        auto actual = lookup_variable(site, Access::Read);
        if (!actual)
            raise(Error::NoSuchVariable);
        if (actual->kind != formal.kind)
            raise(Error::TypeMismatch);
        return load32(actual->address);
    }
    // An argument that is just a static integer is read at once.
    if (is_static_integer(site) && (site[2] == ',' || site[2] == ')') && !is_string_kind(formal.kind)) [[likely]] {
        uint32_t value = load32(static_integer_address(*site));
        site += 2;
        return pack_integer(int32_t(value));
    }
    Packed v = eval_expression_packed(site);
    if (packed_is_string(v) != is_string_kind(formal.kind)) [[unlikely]]
        raise(Error::TypeMismatch);
    if (packed_is_string(v)) [[unlikely]] {
        StringRef s = packed_string(v);
        uint8_t* copy = reserve((s.length + 3) & ~3u);
        if (s.length)
            std::memcpy(copy, s.text, s.length);
        return pack_string(StringRef { copy, s.length });
    }
    return v;
}

// Stores the evaluated argument [v] into the parameter [formal].
inline void assign_argument(Lvalue formal, Packed v)
{
    if (formal.kind == lvalue_kind::INTEGER && packed_is_integer(v)) [[likely]] {
        store32(formal.address, uint32_t(v));
        return;
    }
    if (is_whole_array(formal)) [[unlikely]] {
        store32(formal.address, uint32_t(v));
        return;
    }
    store_packed(formal, v);
}

// The general path's held arguments, from the stack pointer up: a word
// holding the parameter's lvalue kind (and a string's length in the byte
// above), the parameter's address, then the value as two words, or a
// string's characters padded to a word.
void hold_argument(Lvalue formal, uint8_t const*& site)
{
    Packed v = evaluate_argument(formal, site);
    if (packed_is_string(v)) {
        // The characters are on the stack already, just above the head.
        uint32_t length = uint32_t(v >> 32) - 0x100;
        uint8_t* held = reserve(8);
        store32(held, formal.kind | length << 8);
        store32(held + 4, address_value(formal.address));
        return;
    }
    uint8_t* held = reserve(16);
    store32(held, formal.kind);
    store32(held + 4, address_value(formal.address));
    store32(held + 8, uint32_t(v));
    store32(held + 12, uint32_t(v >> 32));
}

void assign_held()
{
    uint8_t* held = stack_top();
    uint32_t word = load32(held);
    Lvalue formal = make_lvalue(uint8_t(word), machine_pointer(load32(held + 4)));
    if (is_string_kind(formal.kind) && !is_whole_array(formal)) {
        uint32_t length = word >> 8;
        store_string(formal, StringRef { held + 8, length });
        pop_frame(8 + ((length + 3) & ~3u));
        return;
    }
    assign_argument(formal, uint64_t(load32(held + 12)) << 32 | load32(held + 8));
    pop_frame(16);
}

// The general path for a list longer than FEW_PARAMETERS: the second walk
// reads the parameters again from the definition at [formals].
[[gnu::noinline]] void bind_many(uint8_t const* formals, uint8_t const*& site)
{
    uint32_t held = g_stack_pointer;
    uint8_t const* f = formals;
    for (;;) {
        skip_spaces(f);
        hold_argument(variable_lvalue(f), site);
        skip_spaces(f);
        skip_spaces(site);
        if (*f == ',') {
            if (*site != ',')
                raise(Error::IncorrectArguments);
            ++f;
            ++site;
            continue;
        }
        if (*site != ')')
            raise(Error::IncorrectArguments);
        ++site;
        break;
    }
    // The last argument is assigned first.
    while (g_stack_pointer < held)
        assign_held();
}

// Binds the arguments at the call site [p], just after the name, to the
// parameters of the definition whose text continues at [definition]; [p]
// moves past the arguments. Returns the start of the body.
uint8_t const* bind_arguments(uint8_t const*& p, uint8_t const* definition)
{
    uint8_t const* site = p;
    if (site[-1] != '(') {
        uint8_t const* q = site;
        skip_spaces(q);
        if (*q != '(') {
            // No arguments: the definition must have no parameters either
            // (only one written "DEF PROCa (X)" can be reached here).
            uint8_t const* d = definition;
            skip_spaces(d);
            if (*d == '(')
                raise(Error::IncorrectArguments);
            return definition;
        }
        site = q + 1;
    }
    uint8_t const* formals = definition;
    if (formals[-1] != '(') {
        skip_spaces(formals);
        if (*formals != '(')
            raise(Error::SyntaxError);
        ++formals;
    }

    // The parameters' values are saved as LOCAL does.
    Lvalue lvalues[FEW_PARAMETERS];
    uint32_t count = 0;
    uint8_t const* f = formals;
    for (;;) {
        skip_spaces(f);
        Lvalue lv = variable_lvalue(f);
        push_local(lv);
        if (count < FEW_PARAMETERS)
            lvalues[count] = lv;
        ++count;
        skip_spaces(f);
        if (*f == ',') {
            ++f;
            continue;
        }
        if (*f != ')') [[unlikely]]
            raise(Error::MissingBracket);
        break;
    }
    uint8_t const* body = f + 1;

    // Every argument is evaluated before any parameter changes, so an
    // argument may use the caller's value of a parameter's name.
    if (count > FEW_PARAMETERS) [[unlikely]] {
        bind_many(formals, site);
        p = site;
        return body;
    }
    uint32_t held = g_stack_pointer;
    Packed values[FEW_PARAMETERS];
    for (uint32_t i = 0;; ++i) {
        values[i] = evaluate_argument(lvalues[i], site);
        skip_spaces(site);
        // The lists must end together: a "," for each "," of the
        // parameters, and ")" where theirs ends.
        if (i + 1 < count) {
            if (*site != ',') [[unlikely]]
                raise(Error::IncorrectArguments);
            ++site;
            continue;
        }
        if (*site != ')') [[unlikely]]
            raise(Error::IncorrectArguments);
        ++site;
        break;
    }
    // The last argument is assigned first.
    for (uint32_t i = count; i-- > 0;)
        assign_argument(lvalues[i], values[i]);
    // Drop the characters of string arguments.
    g_stack_pointer = held;
    p = site;
    return body;
}

}

void restore_local()
{
    uint8_t* frame = stack_top();
    uint8_t* address = machine_pointer(load32(frame + 4));
    uint32_t word = load32(frame + 8);
    uint8_t kind = uint8_t(word >> 8);
    if (is_string_frame_kind(kind)) [[unlikely]] {
        // The saved characters become the string's value again.
        uint32_t length = word & 0xFF;
        StringRef saved { frame + 12, length };
        if (kind == lvalue_kind::STRING)
            assign_string(address, saved);
        else
            write_string_at(address, saved);
        pop_frame(LOCAL_FRAME_HEAD + length);
        return;
    }
    uint32_t saved = load32(frame + 12);
    switch (kind) {
    case lvalue_kind::BYTE:
        *address = uint8_t(saved);
        break;
    case lvalue_kind::NUMBER:
        store32(address, saved);
        address[4] = uint8_t(word);
        break;
    default:
        store32(address, saved);
        break;
    }
    pop_frame(LOCAL_NUMBER_FRAME);
}

Value call_function(uint8_t const*& p)
{
    check_room();
    uint8_t const* definition = find_definition(p, vb::FN_HEAD);
    // The room was checked above and the scan for definitions checks its
    // own entries.
    g_stack_pointer -= CALL_FRAME;
    uint32_t frame = g_stack_pointer;
    store32(machine_pointer(frame), uint32_t(Frame::Fn));
    uint8_t const* body = bind_arguments(p, definition);
    store32(machine_pointer(frame) + 4, text_address(p));
    return unpack(run_function(body, frame));
}

void call_procedure(uint8_t const*& p, uint8_t const* return_to)
{
    check_room();
    uint8_t const* definition = find_definition(p, vb::PROC_HEAD);
    g_stack_pointer -= CALL_FRAME;
    uint8_t* frame = stack_top();
    store32(frame, uint32_t(Frame::Proc));
    uint8_t const* body = bind_arguments(p, definition);
    store32(frame + 4, text_address(return_to ? return_to : p));
    p = body;
}

Packed exec_function_result(uint8_t const*& p, uint32_t fn_frame)
{
    Packed result = eval_expression_packed(p);
    // Restoring a LOCAL string must not change the result.
    if (packed_is_string(result)) [[unlikely]]
        result = pack_string(to_accumulator(packed_string(result)));
    for (;;) {
        switch (top_frame()) {
        case Frame::ErrorLocal:
            restore_error_local();
            continue;
        case Frame::Local:
            pop_local();
            continue;
        case Frame::Fn:
            if (g_stack_pointer != fn_frame) [[unlikely]]
                raise(Error::NotInFunction);
            p = text_pointer(frame_word(1));
            pop_frame(CALL_FRAME);
            set_current_statement(p);
            return result;
        default:
            raise(Error::NotInFunction);
        }
    }
}

void exec_endproc(uint8_t const*& p)
{
    for (;;) {
        switch (top_frame()) {
        case Frame::ErrorLocal:
            restore_error_local();
            continue;
        case Frame::Local:
            pop_local();
            continue;
        case Frame::Proc:
            p = text_pointer(frame_word(1));
            pop_frame(CALL_FRAME);
            return;
        default:
            raise(Error::NotInProcedure);
        }
    }
}

void exec_local(uint8_t const*& p)
{
    uint8_t const* q = p;
    if (*q == token(Token::Error)) {
        // LOCAL ERROR: ON ERROR LOCAL already keeps its own frame.
        p = q + 1;
        return;
    }
    Frame top = top_frame();
    if (top != Frame::Proc && top != Frame::Fn && top != Frame::Local) [[unlikely]]
        raise(Error::NotInFnOrProc);
    // The commonest LOCAL: one static integer.
    if (is_static_integer(q) && (q[2] == ':' || q[2] == 13)) [[likely]] {
        uint8_t* address = static_integer_address(*q);
        push_local(make_lvalue(lvalue_kind::INTEGER, address));
        store32(address, 0);
        p = q + 2;
        return;
    }
    uint8_t const* list = q;
    for (;;) {
        skip_spaces(q);
        push_local(variable_lvalue(q));
        skip_spaces(q);
        if (*q != ',')
            break;
        ++q;
    }
    // A second pass over the list clears the variables, once every value
    // has been saved.
    q = list;
    for (;;) {
        skip_spaces(q);
        clear_local(variable_lvalue(q));
        skip_spaces(q);
        if (*q != ',')
            break;
        ++q;
    }
    p = q;
}

}
