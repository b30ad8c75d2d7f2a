#include "engine/procedures.h"

#include "core/errors.h"
#include "core/memory.h"
#include "engine/interpreter.h"
#include "engine/stack.h"
#include "engine/statics.h"
#include "program/tokens.h"
#include "values/evaluator.h"
#include "values/functions.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>
#include <optional>

namespace zub {

namespace {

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
    while (is_name_char(*q))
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
    check_frame_room();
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
//
// The lists lie in the heap, where a program can write, so each link is
// checked before it is followed: the entry it leads to, as long as one for
// this name would be, must be readable and lie in the heap, and above the entry
// holding the link, as every entry the engine appends does, so a damaged
// list cannot loop.
uint8_t* list_entry(uint32_t next, uint32_t length, uint8_t const* previous)
{
    uint8_t* entry = followed_pointer(next, 4 + length + 1 + 4);
    if (entry <= previous || !list_entry_place(entry)) [[unlikely]]
        raise_address_out_of_range();
    return entry;
}

uint8_t* find_entry(uint32_t head, uint8_t const* name, uint32_t length)
{
    uint8_t const* previous = nullptr;
    for (uint32_t next = vb_word(head); next != 0;) {
        uint8_t* entry = list_entry(next, length, previous);
        uint8_t* stored = entry + 4;
        if (stored[0] == name[0] && std::memcmp(stored, name, length) == 0 && stored[length] == 0)
            return stored;
        next = load32(entry);
        previous = entry;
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
        uint8_t* entry = list_entry(next, length, link == g_variable_block + head ? nullptr : link);
        uint8_t* stored = entry + 4;
        if (std::memcmp(stored, name, length) == 0 && stored[length] == 0) {
            store32(stored + length + 1, text);
            return;
        }
        link = entry;
    }
    uint32_t free = checked_free_pointer();
    uint32_t end = free + 4 + length + 1 + 4;
    if (!has_room(end, g_stack_pointer) || end < free) [[unlikely]]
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
    uint8_t const* end = readable_end(line);
    for (; line_fits(line, end) && line[0] >= 4; line += line[0]) {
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

// Counts the scans for definitions. A scan may give a name a new
// definition (after PAGE has moved, say), so a remembered call site is good
// only while no scan has run since it was remembered.
uint32_t s_scans = 0;

// Scans the library area and then the program for definitions.
void scan_definitions()
{
    ++s_scans;
    uint32_t library = vb_word(vb::LIBRARY);
    if (library != 0)
        scan_lines(followed_pointer(library, 1));
    scan_lines(followed_pointer(vb_word(vb::PAGE), 1));
}

// Call sites are remembered by the text address just after their PROC or
// FN token, in the text-position slots of the variable lookups: a slot
// keyed there with the tag CALL_SITE points at the site's record. The
// variable lookups pass such a slot by, as its tag is no factor's and its
// kind 0 no name's (and no factor or name starts at that address). The
// slots are forgotten by the CLEAR operation, by writes into program text,
// by INSTALL and by a HIMEM= that forgets libraries, and a record is good
// only until the next scan for definitions, so a record stays right while
// its slot holds it. The list head is checked as well, for a program that
// empties a list through the variable block. Only program and library text
// is remembered: EVAL's text in the workspace changes all the time.
//
// A record holds the definition and the length of the name at the site.
// After the site's first successful call it may also hold the call's common
// shape, so that later calls bind without reading the definition: no
// arguments on either side, or a name ending in "(" and up to MAX_FAST
// parameters that are all plain numeric variables (a name, perhaps with
// "%", then "," or ")"), whose storage never moves until the CLEAR
// operation. When every argument at the site is such a variable too, or
// such a variable plus or minus an integer constant (N%-1), it is read
// straight from its storage, and the text after the arguments is
// remembered as well; a sum that is not an integer (a real variable, an
// overflow) is left to the evaluator.
constexpr uint16_t CALL_SITE = NOT_FACTOR | 0x4000;
constexpr uint32_t MAX_FAST = 4;
constexpr uint8_t GENERAL = 0xFF;

struct CallRecord {
    uint8_t const* definition; // just after the name in the DEF line
    uint8_t const* body;       // where the body starts, for the common shape
    uint8_t const* after;      // after the arguments when all are variables, else null
    uint32_t scans;            // s_scans when it was remembered
    uint8_t length;            // of the name at the site
    uint8_t count;             // parameters of the common shape, or GENERAL
    bool examined;             // whether a call has looked for the common shape
    bool integers;             // one integer parameter, [after] set with an integer variable
    Lvalue formals[MAX_FAST];
    Lvalue sources[MAX_FAST];  // the arguments' variables, when [after] is set
    int32_t addends[MAX_FAST]; // and the constants added to them
};

CallRecord s_call_records[TEXT_SLOTS];
// The record of a site that is not remembered.
CallRecord s_unremembered;
// What a site that is not remembered reads as: a call of no common shape.
constexpr CallRecord s_not_remembered { nullptr, nullptr, nullptr, 0, 0, GENERAL, true, false, {}, {}, {} };

// The record of the call site [site] whose name is looked up in the list
// headed at [head]; one of no common shape when the site is not remembered.
inline CallRecord const& remembered_call(uint8_t const* site, uint32_t head)
{
    TextSlot const& slot = text_slot(site);
    if (slot.key == site && slot.tag == CALL_SITE && vb_word(head) != 0) [[likely]] {
        CallRecord const& record = *reinterpret_cast<CallRecord const*>(static_cast<uint8_t*>(slot.value));
        if (record.scans == s_scans) [[likely]]
            return record;
    }
    return s_not_remembered;
}

// Looks the name at [site] up in the list headed at [head], scanning for
// definitions on a miss, and returns a record with its definition and
// length, kept in the site's slot when the site can be remembered; the
// parameters are found out by the call that follows.
[[gnu::noinline]] CallRecord* find_call(uint8_t const* site, uint32_t head)
{
    if (!is_name_char(*site))
        raise(Error::BadCall);
    uint32_t length = name_length(site);
    uint8_t* name = find_entry(head, site, length);
    if (!name) {
        scan_definitions();
        name = find_entry(head, site, length);
        if (!name)
            raise(Error::NoSuchFnProc);
    }
    CallRecord* record = &s_unremembered;
    bool remembered = is_remembered_text(site) && length <= 0xFF;
    if (remembered) {
        TextSlot& slot = text_slot(site);
        record = &s_call_records[&slot - g_text_slots];
        slot.key = site;
        slot.value = reinterpret_cast<uint8_t*>(record);
        slot.length = uint8_t(length);
        slot.kind = 0;
        slot.mask = 0;
        slot.tag = CALL_SITE;
    }
    record->definition = followed_pointer(load32(name + length + 1), 1);
    record->body = nullptr;
    record->after = nullptr;
    record->scans = s_scans;
    record->length = uint8_t(length);
    record->count = GENERAL;
    record->examined = !remembered;
    record->integers = false;
    return record;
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

// Writes the LOCAL frame head at [f] that saves the storage at [address]
// of [kind]: [extra] is a Number's exponent or a string's length.
[[gnu::always_inline]] inline void write_local_head(uint8_t* f, uint8_t const* address, uint8_t kind, uint32_t extra)
{
    store32(f, uint32_t(Frame::Local));
    store32(f + 4, address_value(address));
    store32(f + 8, extra | uint32_t(kind) << 8);
}

// Writes the numeric LOCAL frame at [f] (LOCAL_NUMBER_FRAME bytes) that
// saves the word [saved] (and a Number's [exponent]) of the storage at
// [address].
[[gnu::always_inline]] inline void write_local_number(uint8_t* f, uint8_t const* address, uint8_t kind, uint32_t exponent,
    uint32_t saved)
{
    write_local_head(f, address, kind, exponent);
    store32(f + 12, saved);
}

[[gnu::noinline]] void push_local_string(Lvalue lv)
{
    uint8_t* address = lv.address;
    StringRef s = lv.kind == lvalue_kind::STRING ? descriptor_string(address)
                                                 : StringRef { address, string_at_length(address) };
    uint8_t* frame = reserve(LOCAL_FRAME_HEAD + s.length);
    write_local_head(frame, address, lv.kind, s.length);
    if (s.length)
        std::memcpy(frame + 12, s.text, s.length);
}

// Set once an integer LOCAL frame has saved four bytes of program or
// library text (LOCAL !x with x pointing there): restoring such a frame
// writes into the text, so from then on the integer restores made in line
// note their writes as every other store does. It stays set, which is
// merely slower.
bool s_text_locals = false;

// Saves the current value of [lv] in a LOCAL frame.
inline void push_local(Lvalue lv)
{
    uint8_t kind = lv.kind;
    uint8_t* address = lv.address;
    if (is_string_frame_kind(kind)) [[unlikely]] {
        push_local_string(lv);
        return;
    }
    if (kind == lvalue_kind::INTEGER && !s_text_locals && in_program_text(address)) [[unlikely]]
        s_text_locals = true;
    // An integer, a Number's mantissa or a whole array's descriptor
    // address; a byte.
    uint32_t saved = kind == lvalue_kind::BYTE ? *address : load32(address);
    uint32_t exponent = kind == lvalue_kind::NUMBER ? address[4] : 0;
    uint8_t* frame = reserve(LOCAL_NUMBER_FRAME);
    write_local_number(frame, address, kind, exponent, saved);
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
    // LOCAL takes indirections too, which may lie in program text.
    if (lv.kind <= lvalue_kind::NUMBER)
        note_text_write(lv.address);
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

// The end of the numeric variable name at [p] (name characters not starting
// with a digit, perhaps "%"), or null when there is none.
inline uint8_t const* numeric_name_end(uint8_t const* p)
{
    if (!is_name_char(*p) || (*p >= '0' && *p <= '9'))
        return nullptr;
    while (is_name_char(*p))
        ++p;
    if (*p == '%')
        ++p;
    return p;
}

// True when the parameter at [f] is a plain numeric variable: a name,
// perhaps with "%", then "," or ")".
inline bool plain_formal(uint8_t const* f)
{
    f = numeric_name_end(f);
    if (!f)
        return false;
    skip_spaces(f);
    return *f == ',' || *f == ')';
}

// The integer constant remembered at [p] as the evaluator reads it, with
// [p] moved past it. False, [p] unmoved, for any other text.
bool remembered_integer_constant(uint8_t const*& p, int32_t& value)
{
    uint8_t const* t = p;
    uint8_t constant[4];
    // Only a constant is copied to [constant]; a variable gives its storage.
    if (remembered_integer(t, constant) != constant)
        return false;
    value = int32_t(load32(constant));
    p = t;
    return true;
}

// Reads the argument at [q] if it is a plain numeric variable that exists
// (the static integers always do), perhaps followed by "+" or "-" and a
// remembered integer constant, then "," or ")": its lvalue goes to
// [source], the constant (negated after "-") to [addend], and [q] moves to
// the "," or ")". False otherwise.
bool plain_source(uint8_t const*& q, Lvalue& source, int32_t& addend)
{
    skip_spaces(q);
    uint8_t const* end = numeric_name_end(q);
    if (!end)
        return false;
    uint8_t const* next = end;
    skip_spaces(next);
    addend = 0;
    if (*next == '+' || *next == '-') {
        bool minus = *next == '-';
        ++next;
        if (!remembered_integer_constant(next, addend) || (minus && addend == INT32_MIN))
            return false;
        if (minus)
            addend = -addend;
        skip_spaces(next);
    }
    if (*next != ',' && *next != ')')
        return false;
    uint8_t const* name = q;
    std::optional<Lvalue> found = lookup_variable(name, Access::Read);
    if (!found || name != end || (found->kind != lvalue_kind::INTEGER && found->kind != lvalue_kind::NUMBER))
        return false;
    source = *found;
    q = next;
    return true;
}

// Looks for the common shape of the call whose record is [r], once its
// first call has bound the arguments (so that the parameters exist): [site]
// is its text just after the PROC or FN token, [definition] the text after
// the name in the DEF line. The shape found is recorded in [r]. Nothing is
// recorded when the arguments have meanwhile run code that forgot or took
// over the site's slot.
[[gnu::noinline]] void examine_call(CallRecord& r, uint8_t const* site, uint8_t const* definition)
{
    r.examined = true;
    TextSlot const& slot = text_slot(site);
    if (slot.key != site || slot.tag != CALL_SITE || slot.value != reinterpret_cast<uint8_t const*>(&r))
        return;
    uint8_t const* args = site + r.length;
    if (args[-1] != '(') {
        // No arguments on either side; a name then spaces then "(" is left
        // to the general path.
        uint8_t const* q = args;
        skip_spaces(q);
        uint8_t const* d = definition;
        skip_spaces(d);
        if (*q == '(' || *d == '(')
            return;
        r.body = definition;
        r.after = args;
        r.count = 0;
        return;
    }
    // The same name ends in "(" in the DEF line.
    Lvalue formals[MAX_FAST];
    uint32_t count = 0;
    uint8_t const* f = definition;
    for (;;) {
        skip_spaces(f);
        if (count == MAX_FAST || !plain_formal(f))
            return;
        std::optional<Lvalue> formal = lookup_variable(f, Access::Read);
        if (!formal || (formal->kind != lvalue_kind::INTEGER && formal->kind != lvalue_kind::NUMBER))
            return;
        formals[count++] = *formal;
        skip_spaces(f);
        if (*f == ',') {
            ++f;
            continue;
        }
        if (*f != ')')
            return;
        break;
    }
    r.after = nullptr;
    for (uint32_t i = 0; i < count; ++i)
        r.formals[i] = formals[i];
    uint8_t const* q = args;
    bool plain = true;
    for (uint32_t i = 0; i < count && plain; ++i) {
        plain = plain_source(q, r.sources[i], r.addends[i]) && *q == (i + 1 < count ? ',' : ')');
        ++q;
    }
    if (plain)
        r.after = q;
    r.body = f + 1;
    r.count = uint8_t(count);
    r.integers = plain && count == 1 && r.formals[0].kind == lvalue_kind::INTEGER
        && r.sources[0].kind == lvalue_kind::INTEGER;
}

// Binds the arguments at the call site [p], just after the name, to the
// parameters of the definition whose text continues at [definition]; [p]
// moves past the arguments. Returns the start of the body.
[[gnu::noinline]] uint8_t const* bind_arguments(uint8_t const*& p, uint8_t const* definition)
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

// A numeric argument of a call in the common shape, at [q].
inline Packed numeric_argument(uint8_t const*& q)
{
    Packed v = eval_expression_packed(q);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    return v;
}

// The value of the numeric variable [source].
inline Packed source_value(Lvalue source)
{
    uint32_t high = source.kind == lvalue_kind::NUMBER ? source.address[4] : 0;
    return uint64_t(high) << 32 | load32(source.address);
}

// The value of the numeric variable [source] plus [addend] in [v], when
// that is the variable itself or an integer sum; false when the evaluator
// must work it out.
inline bool source_sum(Lvalue source, int32_t addend, Packed& v)
{
    Packed value = source_value(source);
    if (addend == 0) {
        v = value;
        return true;
    }
    int32_t sum;
    if (!packed_is_integer(value) || __builtin_add_overflow(int32_t(uint32_t(value)), addend, &sum))
        return false;
    v = pack_integer(sum);
    return true;
}

// Stores [v] into the numeric parameter [formal].
inline void assign_parameter(Lvalue formal, Packed v)
{
    if (formal.kind == lvalue_kind::INTEGER && packed_is_integer(v)) [[likely]] {
        store32(formal.address, uint32_t(v));
        return;
    }
    store_packed(formal, v);
}

// Saves the value of the numeric [lv] in the LOCAL frame at [f].
inline void save_parameter(uint8_t* f, Lvalue lv)
{
    uint32_t exponent = lv.kind == lvalue_kind::NUMBER ? lv.address[4] : 0;
    write_local_number(f, lv.address, lv.kind, exponent, load32(lv.address));
}

// Entering a call in the common shape recorded in [r]: the frame of [kind]
// goes at [frame], the parameters' LOCAL frames below it; the arguments at
// [p] (just after the PROC or FN token) are evaluated and assigned, [p] is
// left after them and the body is returned. The frame's return field is the
// caller's to fill.
//
// The room checks are made at once: the frames go where a call pushing
// them one by one would, and the first argument's first factor checks the
// room left below the last one, so one check against that point fails
// exactly when one of theirs would. Arguments read straight from their
// variables change nothing the later checks look at.
inline void check_frame_room_below(uint32_t limit)
{
    uint32_t free = vb_word(vb::FREE);
    if (!room_below(free, limit)) [[unlikely]]
        raise_no_room(free);
}

// The commonest shape: one parameter.
[[gnu::always_inline]] inline uint8_t const* enter_one(CallRecord const& r, uint8_t const*& p, Frame kind, uint8_t* frame)
{
    uint8_t* local = frame - LOCAL_NUMBER_FRAME;
    check_frame_room_below(address_value(local));
    Lvalue formal = r.formals[0];
    uint8_t const* body = r.body;
    store32(frame, uint32_t(kind));
    if (r.integers) [[likely]] {
        write_local_number(local, formal.address, lvalue_kind::INTEGER, 0, load32(formal.address));
        g_stack_pointer = address_value(local);
        int32_t sum;
        if (!__builtin_add_overflow(int32_t(load32(r.sources[0].address)), r.addends[0], &sum)) [[likely]] {
            store32(formal.address, uint32_t(sum));
            p = r.after;
            return body;
        }
    } else {
        save_parameter(local, formal);
        g_stack_pointer = address_value(local);
        Packed v;
        if (r.after && source_sum(r.sources[0], r.addends[0], v)) [[likely]] {
            assign_parameter(formal, v);
            p = r.after;
            return body;
        }
    }
    // The record may be overwritten while the argument runs.
    uint8_t const* q = p + r.length;
    Packed v = numeric_argument(q);
    skip_spaces(q);
    if (*q != ')') [[unlikely]]
        raise(Error::IncorrectArguments);
    p = q + 1;
    assign_parameter(formal, v);
    return body;
}

// No parameters.
[[gnu::always_inline]] inline uint8_t const* enter_none(CallRecord const& r, uint8_t const*& p, Frame kind, uint8_t* frame)
{
    check_frame_room_below(g_stack_pointer);
    store32(frame, uint32_t(kind));
    g_stack_pointer = address_value(frame);
    p = r.after;
    return r.body;
}

// Two to MAX_FAST parameters.
[[gnu::noinline]] uint8_t const* enter_call(CallRecord const& r, uint8_t const*& p, Frame kind, uint8_t* frame)
{
    uint32_t count = r.count;
    uint8_t const* body = r.body;
    uint32_t top = address_value(frame) - count * LOCAL_NUMBER_FRAME;
    check_frame_room_below(top);
    store32(frame, uint32_t(kind));
    uint8_t* f = frame;
    for (uint32_t i = 0; i < count; ++i) {
        f -= LOCAL_NUMBER_FRAME;
        save_parameter(f, r.formals[i]);
    }
    g_stack_pointer = top;
    Packed values[MAX_FAST];
    if (uint8_t const* after = r.after) {
        uint32_t read = 0;
        while (read < count && source_sum(r.sources[read], r.addends[read], values[read]))
            ++read;
        if (read == count) [[likely]] {
            // The last argument is assigned first.
            for (uint32_t i = count; i-- > 0;)
                assign_parameter(r.formals[i], values[i]);
            p = after;
            return body;
        }
    }
    // The record may be overwritten while the arguments run; the frames
    // say where each goes.
    uint8_t const* q = p + r.length;
    for (uint32_t i = 0;; ++i) {
        values[i] = numeric_argument(q);
        skip_spaces(q);
        if (i + 1 < count) {
            if (*q != ',') [[unlikely]]
                raise(Error::IncorrectArguments);
            ++q;
            continue;
        }
        if (*q != ')') [[unlikely]]
            raise(Error::IncorrectArguments);
        break;
    }
    for (uint32_t i = count; i-- > 0;) {
        uint8_t const* local = frame - (i + 1) * LOCAL_NUMBER_FRAME;
        assign_parameter(make_lvalue(local[9], machine_pointer(load32(local + 4))), values[i]);
    }
    p = q + 1;
    return body;
}

// A call of any other shape, or one not remembered yet: pushes the frame of
// [kind] just below the stack pointer, binds the arguments at [p] and
// returns the body, leaving [p] after the arguments. [remembered] is the
// site's record as remembered_call() found it.
template<Frame kind>
[[gnu::always_inline]] inline uint8_t const* enter_general(uint8_t const*& p, CallRecord const& remembered)
{
    constexpr uint32_t head = kind == Frame::Fn ? vb::FN_HEAD : vb::PROC_HEAD;
    check_frame_room();
    uint8_t const* site = p;
    CallRecord* record = &remembered != &s_not_remembered ? const_cast<CallRecord*>(&remembered) : find_call(site, head);
    uint8_t const* definition = record->definition;
    p = site + record->length;
    // The room was checked above and the scan for definitions checks its
    // own entries.
    g_stack_pointer -= CALL_FRAME;
    store32(stack_top(), uint32_t(kind));
    uint8_t const* body = bind_arguments(p, definition);
    // The common shape is looked for once; a site without it takes this
    // path from then on.
    if (!record->examined) [[unlikely]]
        examine_call(*record, site, definition);
    return body;
}


// LOCAL of any other form: LOCAL ERROR, or a list, [p] after the keyword.
[[gnu::noinline]] void local_list(uint8_t const*& p)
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

// Removes the numeric LOCAL frame at [frame], the stack pointer, whose
// variable is at [address] and whose second word is [word], storing the
// saved value back by its kind.
[[gnu::noinline]] void restore_numeric_local(uint8_t* frame, uint8_t* address, uint32_t word)
{
    uint32_t saved = load32(frame + 12);
    // LOCAL takes indirections too, which may lie in program text.
    note_text_write(address);
    switch (uint8_t(word >> 8)) {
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

// Removes the LOCAL and ON ERROR LOCAL frames at the stack pointer,
// restoring what they saved, and returns the frame then at the stack
// pointer, which must be of [kind] (else [error] is raised there); the
// stack pointer is left for the caller to move past it. The commonest
// frame, an integer's, is restored here with the stack pointer in a
// register.
[[gnu::always_inline]] inline uint8_t* closing_call_frame(Frame kind, Error error)
{
    uint8_t* f = stack_top();
    for (;;) {
        uint32_t tag = load32(f);
        if (tag == uint32_t(Frame::Local)) [[likely]] {
            if ((load32(f + 8) & 0xFF00) == uint32_t(lvalue_kind::INTEGER) << 8) [[likely]] {
                uint8_t* address = machine_pointer(load32(f + 4));
                if (s_text_locals) [[unlikely]]
                    note_text_write(address);
                store32(address, load32(f + 12));
                f += LOCAL_NUMBER_FRAME;
                continue;
            }
            g_stack_pointer = address_value(f);
            restore_local();
            f = stack_top();
            continue;
        }
        if (tag == uint32_t(kind)) [[likely]]
            return f;
        g_stack_pointer = address_value(f);
        if (tag != uint32_t(Frame::ErrorLocal))
            raise(error);
        restore_error_local();
        f = stack_top();
    }
}

}

void restore_local()
{
    uint8_t* frame = stack_top();
    uint8_t* address = machine_pointer(load32(frame + 4));
    uint32_t word = load32(frame + 8);
    uint8_t kind = uint8_t(word >> 8);
    if (!is_string_frame_kind(kind)) {
        restore_numeric_local(frame, address, word);
        return;
    }
    // The saved characters become the string's value again.
    uint32_t length = word & 0xFF;
    StringRef saved { frame + 12, length };
    if (kind == lvalue_kind::STRING)
        assign_string(address, saved);
    else
        write_string_at(address, saved);
    pop_frame(LOCAL_FRAME_HEAD + length);
}

// Binds the arguments of the call at [p] by its site's record [r], the
// frame of [KIND] at [frame], and returns the body.
template<Frame KIND>
[[gnu::always_inline]] inline uint8_t const* enter(CallRecord const& r, uint8_t const*& p, uint8_t* frame)
{
    if (r.count == 1) [[likely]]
        return enter_one(r, p, KIND, frame);
    if (r.count == 0)
        return enter_none(r, p, KIND, frame);
    if (r.count != GENERAL)
        return enter_call(r, p, KIND, frame);
    return enter_general<KIND>(p, r);
}

Packed call_function_packed(uint8_t const*& p)
{
    CallRecord const& r = remembered_call(p, vb::FN_HEAD);
    uint8_t* frame = stack_top() - CALL_FRAME;
    uint8_t const* body = enter<Frame::Fn>(r, p, frame);
    store32(frame + 4, text_address(p));
    return run_function(body, address_value(frame));
}

void call_procedure(uint8_t const*& p, uint8_t const* return_to)
{
    CallRecord const& r = remembered_call(p, vb::PROC_HEAD);
    uint8_t* frame = stack_top() - CALL_FRAME;
    uint8_t const* body = enter<Frame::Proc>(r, p, frame);
    store32(frame + 4, text_address(return_to ? return_to : p));
    p = body;
}

Packed exec_function_result(uint8_t const*& p, uint32_t fn_frame)
{
    Packed result = eval_expression_packed(p);
    // Restoring a LOCAL string must not change the result.
    if (packed_is_string(result)) [[unlikely]]
        result = pack_string(to_accumulator(packed_string(result)));
    uint8_t* frame = closing_call_frame(Frame::Fn, Error::NotInFunction);
    if (address_value(frame) != fn_frame) [[unlikely]] {
        g_stack_pointer = address_value(frame);
        raise(Error::NotInFunction);
    }
    p = text_pointer(load32(frame + 4));
    g_stack_pointer = address_value(frame + CALL_FRAME);
    set_current_statement(p);
    return result;
}

void exec_endproc(uint8_t const*& p)
{
    uint8_t* frame = closing_call_frame(Frame::Proc, Error::NotInProcedure);
    p = text_pointer(load32(frame + 4));
    g_stack_pointer = address_value(frame + CALL_FRAME);
}

void exec_local(uint8_t const*& p)
{
    uint8_t const* q = p;
    // The commonest LOCAL: one static integer.
    if (is_static_integer(q) && (q[2] == ':' || q[2] == 13)) [[likely]] {
        static_assert(uint32_t(Frame::Fn) == uint32_t(Frame::Proc) + 1 && uint32_t(Frame::Local) == uint32_t(Frame::Proc) + 2);
        uint8_t* f = stack_top();
        if (load32(f) - uint32_t(Frame::Proc) > 2) [[unlikely]]
            raise(Error::NotInFnOrProc);
        check_frame_room_below(address_value(f));
        uint8_t* address = static_integer_address(*q);
        f -= LOCAL_NUMBER_FRAME;
        write_local_number(f, address, lvalue_kind::INTEGER, 0, load32(address));
        g_stack_pointer = address_value(f);
        store32(address, 0);
        p = q + 2;
        return;
    }
    local_list(p);
}


Packed fn_fn(uint8_t const*& p)
{
    return call_function_packed(p);
}

}
