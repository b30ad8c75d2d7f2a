// Expressions and variables evaluated straight from tokenised text, for the
// cases where the printed output would hide the fault: the exact Number
// forms, the variable layouts in memory and the lookup rules.

#include "tests/unit/check.h"

#include "core/errors.h"
#include "core/memory.h"
#include "host/keyboard.h"
#include "host/window.h"
#include "program/tokeniser.h"
#include "values/evaluator.h"
#include "values/strings.h"
#include "values/variables.h"

#include <cstring>
#include <ostream>
#include <sys/mman.h>
#include <unistd.h>
#include <string>

namespace zub {

// The window and keyboard are not part of these tests; weak stand-ins keep
// the test linkable on its own.
[[gnu::weak]] uint8_t wait_key() { return 27; }
[[gnu::weak]] std::optional<uint8_t> wait_key_for(int32_t) { return std::nullopt; }
// Unlike the key waits this one does the real work, so engine code that asks for more memory still
// gets it.
[[gnu::weak]] uint32_t request_commit(uint32_t top) { return commit_interpreter_memory(top); }

// CHECK_EQ needs this to print a Number. It must stand in namespace zub, where argument-dependent
// lookup from show() finds it. Both parts print in hex, so 10.0 shows as 20000000/83.
inline std::ostream& operator<<(std::ostream& out, Number const& n)
{
    return out << std::hex << n.mantissa << "/" << unsigned(n.exponent) << std::dec;
}

}

using namespace zub;

namespace {

// Interpreter memory with an empty program, as at a program's start.
void fresh_memory()
{
    // The reservation happens once per process; later calls only reset what lies inside it.
    static bool reserved = false;
    if (!reserved) {
        char const* message = nullptr;
        reserved = reserve_interpreter_memory(&message);
    }
    std::memset(g_variable_block, 0, vb::CLEARED_END);
    uint32_t base = g_memory.base;
    set_vb_word(vb::PRINT_FORMAT, 0x90A);
    g_variable_block[vb::OPTIONS] = OPTIONS_AT_START;
    set_vb_word(vb::PAGE, base + WORKSPACE_SIZE);
    // TOP lies three bytes above PAGE, the size of the end marker that is all an empty program
    // has.
    set_vb_word(vb::TOP, base + WORKSPACE_SIZE + 3);
    set_vb_word(vb::HIMEM, g_memory.committed_top - 4);
    // The stack starts empty, at the same address as HIMEM.
    g_stack_pointer = g_memory.committed_top - 4;
    initialise_system_variables();
    clear_variables();
}

// Tokenised text lives in the program area, as the engine's own does; each
// piece of text gets a fresh place so remembered lookups never see it again.
uint8_t const* text(std::string const& source)
{
    static uint32_t offset = 0;
    uint8_t* area = reinterpret_cast<uint8_t*>(uintptr_t(vb_word(vb::PAGE))) + 4096 + offset;
    std::string line = source + "\r";
    // Source and CR must fit here, so a piece of text has at most 255 characters.
    uint8_t in[256];
    std::memcpy(in, line.data(), line.size());
    size_t length = tokenise(in, area, TokeniseMode::Expression, false);
    // The length tokenise returns leaves out the CR, so the terminator that ends an evaluation is
    // put back here.
    area[length] = 13;
    // The gap of 16 keeps neighbouring pieces apart: a body of 5 bytes moves the offset by 21.
    // After 200000 bytes the places are used again.
    offset = (offset + uint32_t(length) + 16) % 200000;
    return area;
}

// The advanced pointer is dropped, so text left over after the expression goes unnoticed;
// unconsumed_operators calls eval_expression itself to see it.
Value eval(std::string const& source)
{
    uint8_t const* p = text(source);
    return eval_expression(p);
}

Number number(std::string const& source)
{
    return eval(source).number;
}

// The characters are copied out at once, so the result does not depend on what later evaluations
// do with the engine's string memory.
std::string string(std::string const& source)
{
    StringRef s = eval(source).string;
    return std::string(reinterpret_cast<char const*>(s.text), s.length);
}

// The error number an evaluation raises, or -1.
int error_of(std::string const& source)
{
    try {
        eval(source);
    } catch (BasicError const& e) {
        return e.number;
    }
    // Error numbers are unsigned, and 0 is a real one, so only a negative value can mean that
    // nothing was raised.
    return -1;
}

// The text starts at the variable's name, without a LET, because exec_let takes over from there.
void let(std::string const& source)
{
    uint8_t const* p = text(source);
    exec_let(p);
}

int let_error(std::string const& source)
{
    try {
        let(source);
    } catch (BasicError const& e) {
        return e.number;
    }
    return -1;
}

// For the positive values used here, a real is (1 + mantissa / 2^31) * 2^(exponent - 0x80). So
// 0x20000000 with 0x83 is 1.25 * 8 = 10, and mantissa 0 with 0x9F is 2^31.
Number real(uint32_t mantissa, uint8_t exponent)
{
    return Number { mantissa, exponent };
}

}

TEST(integer_operators)
{
    fresh_memory();
    // The table fixes precedence and wrapping. Unary minus binds tighter than ^, so -2^2 is 4; ^
    // groups from the left, so 2^3^2 is 8^2 = 64; shifts bind looser than +, so 1<<2+1 is 8. A
    // shift by 32 counts as 0, and >>> fills with zeros: -8 is &FFFFFFF8, which becomes &7FFFFFFC
    // = 2147483644. Hex literals keep their low 32 bits.
    struct Case {
        char const* text;
        int32_t value;
    } const cases[] = {
        { "1+2*3", 7 }, { "-2^2", 4 }, { "2^3^2", 64 }, { "7 DIV 2", 3 }, { "-7 DIV 2", -3 },
        { "-7 MOD 2", -1 }, { "7 MOD -2", 1 }, { "1<<2+1", 8 }, { "1<<32", 1 }, { "-8>>1", -4 },
        { "-8>>>1", 2147483644 }, { "-8 >> > 1", 2147483644 }, { "NOT 1=2", 0 }, { "(1<2)=-1", -1 },
        { "1 < = 1", -1 }, { "2=>1", -1 }, { "1><2", -1 }, { "&FF", 255 }, { "&FFFFFFFF", -1 },
        { "&123456789", 0x23456789 }, { "%1010", 10 }, { "1E0", 1 }, { "007", 7 }, { "3 AND 5 OR 8", 9 },
        { "6 EOR 3", 5 }, { "-2147483647-1", INT32_MIN }, { "1<2 AND 3<4", -1 }, { "TRUE", -1 },
        { "\"ABC\"=\"ABC\"", -1 }, { "\"AB\"<\"ABC\"", -1 }, { "\"a\">\"B\"", -1 }, { "\"A\"<\"B\"", -1 },
    };
    for (Case const& c : cases) {
        Number n = number(c.text);
        // The form counts as well as the value: a real 7 would fail where an integer 7 is
        // expected.
        if (!n.is_integer() || n.integer() != c.value)
            zub::test::fail(__FILE__, __LINE__, std::string(c.text) + " gives " + std::to_string(n.integer()) + "/" + std::to_string(n.exponent));
    }
}

TEST(integer_rule_agrees)
{
    // Wherever the integer rule gives a result, the rule for Numbers gives
    // the same value for the same integers in real form.
    int32_t const values[] = { 0, 1, -1, 2, -3, 7, 31, 32, 33, 46341, -65536, INT32_MAX, INT32_MIN, INT32_MIN + 1 };
    // Tries every operator on every pair. 31, 32 and 33 lie around the shift width, and 46341 is
    // the smallest integer whose square passes INT32_MAX.
    for (uint32_t code = 0; code < OPERATOR_COUNT; ++code) {
        Operator op = Operator(code);
        for (int32_t x : values) {
            for (int32_t y : values) {
                int32_t r;
                // False means the integer rule has no result for this pair, which leaves nothing
                // to compare.
                if (!integer_operate(op, x, y, r))
                    continue;
                Number n = packed_number(operate_packed(op, pack_number(to_real(make_integer(x))),
                                                        pack_number(to_real(make_integer(y)))));
                // The rule for Numbers may answer in integer or in real form; only the value has
                // to agree.
                if (n != make_integer(r) && n != to_real(make_integer(r)))
                    zub::test::fail(__FILE__, __LINE__, "operator " + std::to_string(code) + " on " + std::to_string(x) + " and " + std::to_string(y));
            }
        }
    }
}

TEST(reals_and_overflow)
{
    fresh_memory();
    // The sum no longer fits in 32 signed bits, so it becomes the real 2^31 instead of wrapping.
    CHECK_EQ(number("2147483647+1"), real(0, 0x9F));
    CHECK_EQ(number("65536*65536"), real(0, 0xA0));
    CHECK(!number("46341*46341").is_integer());
    // The product is exactly INT32_MIN, which would fit, yet the result must still be a real.
    CHECK(!number("-65536*32768").is_integer());
    // A decimal point makes a literal real even when its value is whole.
    CHECK_EQ(number("1.0"), real(0, 0x80));
    CHECK_EQ(number("10.0"), real(0x20000000, 0x83));
    CHECK_EQ(number("2147483648"), real(0, 0x9F));
    CHECK_EQ(number("4294967295"), real(0x7FFFFFFF, 0x9F));
    // 4294967295 is the largest value 32 bits hold. The tenth digit that would pass it reads as 0,
    // so both literals give 4294967290.
    CHECK_EQ(number("4294967296"), number("4294967290"));
    // 1500 is 1.46484375 * 2^10: the exponent is 0x80 + 10 and the fraction times 2^31 is
    // 0x3B800000.
    CHECK_EQ(number("1.5E3"), real(0x3B800000, 0x8A));
    // Too small for a real, so the literal becomes integer 0 rather than an error.
    CHECK_EQ(number("1E-39"), make_integer(0));
    CHECK_EQ(number("1E-150"), make_integer(0));
    CHECK_EQ(number("1E07"), real(0x18968000, 0x97));
    // Division gives a real even when it comes out even.
    CHECK_EQ(number("6/3"), real(0, 0x81));
    // A real result of zero turns into the integer 0.
    CHECK_EQ(number("1.5-1.5"), make_integer(0));
    CHECK_EQ(number("1=1.0"), make_integer(-1));
}

TEST(expression_errors)
{
    fresh_memory();
    // Near neighbours raise different errors: a string before + or AND with a number is 6, but
    // before << it is 16. Hex digits must be capitals, so &fff has no digits and raises 28. 1E007
    // raises 20 although 1E07 is accepted in the test above.
    struct Case {
        char const* text;
        int error;
    } const cases[] = {
        { "1==2", 16 }, { "\"A\"+1", 6 }, { "1+\"A\"", 6 }, { "\"A\"<<1", 16 }, { "\"A\" AND 1", 6 },
        { "(1", 27 }, { "&", 28 }, { "&fff", 28 }, { "%2", 28 }, { "\"abc", 9 }, { "1E39", 20 },
        { "1E007", 20 }, { "nosuch", 26 }, { "?1024", 8 }, { "!65532", 8 }, { "PRINT", 16 },
        { "LEN", 16 }, { "0/0", 18 }, { "1 DIV 0", 18 },
    };
    for (Case const& c : cases) {
        int got = error_of(c.text);
        if (got != c.error)
            zub::test::fail(__FILE__, __LINE__, std::string(c.text) + " raises " + std::to_string(got));
    }
}

TEST(unconsumed_operators)
{
    fresh_memory();
    // One comparison is taken and the next is left: 1 < 2 gives -1 and the pointer stops at the
    // second operator, with the space before it skipped. What follows is the caller's to judge.
    uint8_t const* p = text("1 < 2 = -1");
    CHECK_EQ(eval_expression(p).number, make_integer(-1));
    CHECK_EQ(*p, '=');
    p = text("\"A\" * 2");
    // A string ends its expression at an operator strings do not have; no error is raised here.
    CHECK(eval_expression(p).is_string);
    CHECK_EQ(*p, '*');
    p = text("5 > 3 > 1");
    eval_expression(p);
    CHECK_EQ(*p, '>');
}

TEST(strings)
{
    fresh_memory();
    CHECK_EQ(string("\"A\"\"B\""), std::string("A\"B"));
    CHECK_EQ(string("\"ab\"+\"cd\"+\"ef\""), std::string("abcdef"));
    let("a$=\"xyz\"");
    CHECK_EQ(string("a$+a$+\"!\"+a$"), std::string("xyzxyz!xyz"));
    let("long$=\"" + std::string(200, 'x') + "\"");
    // 200 + 200 characters pass the limit of 255 for a string.
    CHECK_EQ(error_of("long$+long$"), 19);
}

TEST(variable_layout)
{
    fresh_memory();
    // New variables are placed at FREE, so its value beforehand is where the entry for abc will
    // be.
    uint32_t free = vb_word(vb::FREE);
    let("abc=3");
    // link, tail "bc", 0, 5-byte Number in integer form
    uint8_t const* entry = address_of(free);
    // The first letter only selects the list head, which now points at the entry; that is why the
    // entry stores just "bc".
    CHECK_EQ(vb_word(vb::LIST_HEADS + 4 * 28), free);
    CHECK(std::memcmp(entry + 4, "bc\0", 3) == 0);
    CHECK_EQ(load_number(entry + 7), make_integer(3));
    // 4 bytes of link, 2 of name, the 0 and 5 of value make 12.
    CHECK_EQ(vb_word(vb::FREE), free + 12);
    let("abc%=4");
    let("abc$=\"five\"");
    let("Abc=6");
    CHECK_EQ(number("abc"), make_integer(3));
    CHECK_EQ(number("abc%"), make_integer(4));
    CHECK_EQ(string("abc$"), std::string("five"));
    CHECK_EQ(number("Abc"), make_integer(6));
    // Neither a longer nor a shorter name may match abc.
    CHECK_EQ(error_of("abcd"), 26);
    CHECK_EQ(error_of("ab"), 26);
    let("A%=1");
    // Low addresses reach the variable block, where A% is the word at 4.
    CHECK_EQ(number("!4"), make_integer(1));
    let("?0=7");
    // The word at 0 is 0x90A, low byte first, so storing 7 in byte 0 gives 0x907.
    CHECK_EQ(vb_word(vb::PRINT_FORMAT), 0x907u);
    CHECK_EQ(number("!340"), make_integer(int32_t(vb_word(vb::PAGE))));
}

TEST(string_storage)
{
    fresh_memory();
    let("s$=\"0123456789\"");
    uint8_t const* p = text("s$");
    Lvalue lv = *lookup_variable(p);
    // Byte 5 of the descriptor is the size of the block, here the length plus 7: 10 characters
    // give 17, 20 give 27 and 40 give 47.
    CHECK_EQ(lv.address[5], 17);
    uint32_t first;
    std::memcpy(&first, lv.address, 4);
    let("s$=\"x\"");
    uint32_t now;
    std::memcpy(&now, lv.address, 4);
    // A shorter string stays in the block it has.
    CHECK_EQ(now, first);
    // The topmost block grows in place.
    let("s$=\"01234567890123456789\"");
    std::memcpy(&now, lv.address, 4);
    CHECK_EQ(now, first);
    CHECK_EQ(lv.address[5], 27);
    // The grown block must end exactly at FREE, which is what lets the topmost one grow without a
    // copy.
    CHECK_EQ(vb_word(vb::FREE), first + 27);
    // Another block above it makes the next growth move.
    let("t$=\"t\"");
    let("s$=\"" + std::string(40, 'y') + "\"");
    std::memcpy(&now, lv.address, 4);
    // t$ now lies directly above, so the old place cannot be extended.
    CHECK(now != first);
    CHECK_EQ(lv.address[5], 47);
}

TEST(arrays)
{
    fresh_memory();
    uint8_t const* p = text("a(2,3),b%(5),c$(1)");
    exec_dim(p);
    let("a(2,3)=9");
    // Bounds are inclusive: a(2,3) has 3 * 4 = 12 elements, and this is the last.
    CHECK_EQ(number("a(2,3)"), make_integer(9));
    CHECK_EQ(error_of("a(3,0)"), 15);
    CHECK_EQ(error_of("a(-1,0)"), 15);
    CHECK_EQ(error_of("a(1)"), 5);
    CHECK_EQ(error_of("a(1,1"), 27);
    CHECK_EQ(error_of("a()"), 14);
    CHECK_EQ(error_of("nodim(1)"), 26);
    // Reading an array that was never dimensioned is 26, as for an unknown variable, but assigning
    // to an element is 14.
    CHECK_EQ(let_error("nodim(1)=1"), 14);
    // Row-major: a(1,0) follows a(0,3).
    let("a(0,3)=1");
    let("a(1,0)=2");
    p = text("a(0,3)");
    Lvalue e03 = *lookup_variable(p);
    p = text("a(1,0)");
    Lvalue e10 = *lookup_variable(p);
    // a(0,3) is element 3 and a(1,0) element 1 * 4 + 0 = 4, so they lie one 5-byte Number apart.
    CHECK_EQ(e10.address - e03.address, 5);
    let("b%()=7");
    CHECK_EQ(number("b%(5)"), make_integer(7));
    let("b%()=1,2");
    // One value fills the whole array, while a list sets only as many elements as it has: 1 and 2
    // go in front and b%(2) keeps its 7, so 1 + 20 + 700 = 721.
    CHECK_EQ(number("b%(0)+b%(1)*10+b%(2)*100"), make_integer(721));
    p = text("x(2,3),y(1,5)");
    exec_dim(p);
    let("x()=3");
    // The shapes differ, but 3 * 4 and 2 * 6 are both 12 elements, which is enough for a
    // whole-array copy.
    let("y()=x()");
    CHECK_EQ(number("y(1,5)"), make_integer(3));
    CHECK_EQ(let_error("b%()=a()"), 6);
    p = text("a(5)");
    try {
        exec_dim(p);
    } catch (BasicError const& e) {
        CHECK_EQ(e.number, 15);
    }
    p = text("b%(5)");
    try {
        exec_dim(p);
    } catch (BasicError const& e) {
        CHECK_EQ(e.number, 10);
    }
}

TEST(compound_assignment)
{
    fresh_memory();
    let("a%=1");
    let("a%+=2");
    let("a%*=3");
    let("a% DIV=2");
    // 1 + 2 = 3, times 3 = 9, DIV 2 = 4.
    CHECK_EQ(number("a%"), make_integer(4));
    CHECK_EQ(let_error("a%^=2"), 4);
    let("s$=\"ab\"");
    let("s$+=\"cd\"");
    CHECK_EQ(string("s$"), std::string("abcd"));
    CHECK_EQ(let_error("s$-=\"x\""), 4);
    let("i%=3.7");
    // Storing a real in an integer variable cuts towards zero, so -3.7 below gives -3; INT would
    // give -4.
    CHECK_EQ(number("i%"), make_integer(3));
    let("i%=-3.7");
    CHECK_EQ(number("i%"), make_integer(-3));
    let("i%=4294967295");
    // Values up to 2^32 - 1 are stored by their 32 bits, so this one reads back as -1; from 2^32
    // on the error is 20.
    CHECK_EQ(number("i%"), make_integer(-1));
    CHECK_EQ(let_error("i%=2^32"), 20);
    // A program cannot create names that begin with @.
    CHECK_EQ(let_error("@new%=1"), 16);
}

TEST(system_variables)
{
    fresh_memory();
    // Each entry: link, name after "@", 0, value; values at fixed offsets.
    struct Case {
        char const* name;
        uint32_t value_offset;
    } const cases[] = {
        { "@memhdc%", 836 }, { "@prthdc%", 852 }, { "@wparam%", 868 }, { "@lparam%", 884 },
        { "@hpal%", 898 }, { "@hwnd%", 912 }, { "@midi%", 926 }, { "@hcsr%", 940 },
        { "@ispal%", 955 }, { "@msg%", 968 }, { "@vdu%", 997 }, { "@cmd$", 1010 },
    };
    // The offsets follow from the entry layout: after the value at 836 come its 4 bytes, a link of
    // 4, "prthdc%" with 7 and the 0, which puts the next value at 852. Changing a name or the
    // order moves every later entry.
    for (Case const& c : cases) {
        uint8_t const* p = text(c.name);
        std::optional<Lvalue> lv = lookup_variable(p);
        if (!lv || lv->address != g_variable_block + c.value_offset)
            zub::test::fail(__FILE__, __LINE__, c.name);
    }
    CHECK_EQ(number("@vdu%"), make_integer(576));
    let("@hwnd%=12345");
    // The assignment must reach the word in the block itself, since engine code can read it there
    // by offset.
    CHECK_EQ(vb_word(912), 12345u);
}

TEST(native_stack_guard)
{
    fresh_memory();
    // Must run on the thread that evaluates, as the limit belongs to that thread's stack.
    init_native_stack_limit();
    CHECK(g_native_stack_limit != 0);
    // Brackets nested far deeper than the 8 MB stack of this thread allows:
    // the guard, not a crash, ends the recursion with "No room".
    constexpr uint32_t DEPTH = 400000;
    uint8_t* deep = reinterpret_cast<uint8_t*>(uintptr_t(g_memory.base + 500000));
    // Written straight into memory because text() takes no more than 255 characters. Brackets,
    // digit and CR need no tokenising.
    std::memset(deep, '(', DEPTH);
    deep[DEPTH] = '1';
    deep[DEPTH + 1] = 13;
    uint8_t const* p = deep;
    int error = -1;
    try {
        eval_expression(p);
    } catch (BasicError const& e) {
        error = e.number;
    }
    // "No room" has number 0; the -1 set above would mean the evaluation ended without an error.
    CHECK_EQ(error, 0);
}

TEST(string_functions)
{
    fresh_memory();
    let("a$=\"abcdef\"");
    // Counts are taken modulo 256: 256 acts as 0, 257 as 1, and CHR$(321) is CHR$(65). A start of
    // 0 in MID$ acts as 1. The nested cases check that a string held for the outer function
    // survives an inner one: LEN(STR$(1234)) is 4, and MID$ of "abcdefgh" from 4 for 2 is "de".
    struct Case {
        char const* text;
        char const* value;
    } const cases[] = {
        { "LEFT$(a$,256)", "" }, { "LEFT$(a$,257)", "a" }, { "LEFT$(a$,9)", "abcdef" },
        { "RIGHT$(a$,2)", "ef" }, { "RIGHT$(a$,0)", "" }, { "MID$(a$,0,2)", "ab" }, { "MID$(a$,6,5)", "f" },
        { "MID$(a$,7)", "" }, { "MID$(a$,3)", "cdef" }, { "CHR$(321)", "A" }, { "CHR$65+CHR$66", "AB" },
        { "STRING$(3,\"ab\")", "ababab" }, { "STRING$(256,\"a\")", "" }, { "STRING$(0,\"a\")", "" },
        { "LEFT$(a$+\"gh\",7)", "abcdefg" }, { "MID$(a$+\"gh\",LEN(STR$(1234)),2)", "de" },
        { "RIGHT$(a$+a$,LEN(STRING$(3,\"x\")))", "def" }, { "STR$~255", "FF" }, { "STR$ ~ -1", "FFFFFFFF" },
        { "STR$(1/3)", "0.333333333" }, { "EVAL(\"\"\"x\"\"+\"\"y\"\"+\"\"z\"\"\")", "xyz" },
        { "EVAL(\"a$+LEFT$(a$,1)\")", "abcdefa" },
    };
    for (Case const& c : cases) {
        std::string got = string(c.text);
        if (got != c.value)
            zub::test::fail(__FILE__, __LINE__, std::string(c.text) + " gives \"" + got + "\"");
    }
    // Positions count from 1 in the whole string even with a start given, so the search from 4
    // answers 6. INSTR gives 0 for an empty pattern, VAL ignores the & notation, and INT rounds
    // down.
    struct NumberCase {
        char const* text;
        int32_t value;
    } const numbers[] = {
        { "INSTR(\"abcabc\",\"c\",4)", 6 }, { "INSTR(\"abcabc\",\"\")", 0 }, { "INSTR(\"abc\",\"c\",4)", 0 },
        { "INSTR(\"abc\",\"bc\",0)", 2 }, { "INSTR(a$,\"abcdefg\")", 0 }, { "ASC\"\"", -1 }, { "ASC a$", 97 },
        { "LEN a$", 6 }, { "VAL \"  -12xyz\"", -12 }, { "VAL \"&FF\"", 0 }, { "EVAL \"1+2*3\"", 7 },
        { "NOT 0", -1 }, { "ABS -7", 7 }, { "INT -3.7", -4 }, { "SGN -0.5", -1 }, { "RND(-5)", -5 },
    };
    for (NumberCase const& c : numbers) {
        Number n = number(c.text);
        if (n != make_integer(c.value))
            zub::test::fail(__FILE__, __LINE__, std::string(c.text) + " gives " + std::to_string(n.integer()) + "/" + std::to_string(n.exponent));
    }
    // 128 * 2 = 256, one more than a string can hold.
    CHECK_EQ(error_of("STRING$(128,\"ab\")"), 19);
    CHECK_EQ(error_of("LEFT$(a$ 1)"), 5);
    CHECK_EQ(error_of("LEFT$(a$,1"), 27);
}

TEST(array_functions)
{
    fresh_memory();
    uint8_t const* p = text("n%(1),r(2,3),s$(2)");
    exec_dim(p);
    let("n%(0)=2147483647");
    let("n%(1)=1");
    // The total goes past INT32_MAX, so SUM has to switch to a real on the way.
    CHECK_EQ(number("SUM n%()"), real(0, 0x9F));
    let("r(1,1)=1.5");
    let("r(2,3)=2");
    CHECK_EQ(number("SUM(r())"), number("3.5"));
    CHECK_EQ(number("DIM(r())"), make_integer(2));
    // DIM with an index gives the highest subscript, not the number of elements; 130 acts as 2.
    CHECK_EQ(number("DIM(r(),2)"), make_integer(3));
    CHECK_EQ(number("DIM(r(),130)"), make_integer(3));
    CHECK_EQ(error_of("DIM(r(),3)"), 15);
    CHECK_EQ(error_of("DIM(r(),0)"), 15);
    CHECK_EQ(error_of("SUM s$()"), 6);
    CHECK_EQ(error_of("SUM r"), 26);
    CHECK_EQ(error_of("DIM(nosuch())"), 26);
    CHECK_EQ(let_error("u()=0"), 14);
    // 14 here but 26 for nosuch above: the failed assignment leaves the name u known without
    // dimensions, so the order of these two lines matters.
    CHECK_EQ(error_of("SUM u()"), 14);
}

TEST(program_visible_ranges)
{
    fresh_memory();
    // Three pages below 2 GiB, outside the interpreter memory: the first is
    // in no program-visible range, the second is added read-only, the third
    // writable. All three are real, writable host memory, so only the range
    // list can refuse the first.
    long size = sysconf(_SC_PAGESIZE);
    uint8_t* none = static_cast<uint8_t*>(reserve_low_address_space(size * 4, size));
    CHECK(none != nullptr);
    CHECK(uintptr_t(none) + size * 4 <= PROGRAM_ADDRESS_LIMIT);
    // The fourth page is never added to the list, so accesses running off the end of writable meet
    // real memory that is still out of range.
    mprotect(none, size * 4, PROT_READ | PROT_WRITE);
    uint8_t* read_only = none + size;
    uint8_t* writable = none + 2 * size;
    CHECK(add_program_range(read_only, size, RangeAccess::ReadOnly));
    CHECK(add_program_range(writable, size, RangeAccess::ReadWrite));
    // A new range may not overlap one already in the list.
    CHECK(!add_program_range(writable + 8, size, RangeAccess::ReadWrite));
    CHECK(!memory_accessible(none, 1, false));
    CHECK(memory_accessible(read_only, 4, false));
    CHECK(!memory_accessible(read_only, 4, true));
    CHECK(memory_accessible(writable, 4, true));
    // An access running from one range into the next, or off the end of
    // one, is refused: each access lies in one range.
    CHECK(!memory_accessible(read_only - 2, 4, false));
    // Both pages are readable, yet the access is refused because no single range holds all four
    // bytes.
    CHECK(!memory_accessible(writable - 2, 4, false));
    CHECK(!memory_accessible(writable + size - 2, 4, false));
    writable[0] = 42;
    auto address = [](uint8_t const* p) { return std::to_string(program_address(p)); };
    CHECK_EQ(number("?" + address(writable)), make_integer(42));
    CHECK_EQ(error_of("?" + address(none)), 8);
    CHECK_EQ(let_error("?" + address(read_only) + "=1"), 8);
    CHECK_EQ(number("?" + address(read_only)), make_integer(0));
    let("!" + address(writable) + "=&01020304");
    // Words are stored low byte first: 04 comes first and 01 last.
    CHECK_EQ(writable[0], 4);
    CHECK_EQ(writable[3], 1);
    // A string at the end of a range ends there without reading further.
    std::memset(writable + size - 3, 'x', 3);
    // No CR follows the three x, and this y can be read by the host, so running past the range
    // would show up in the result.
    writable[size] = 'y';
    CHECK_EQ(string("$" + address(writable + size - 3)), std::string("xxx"));
    // Host memory the program was never given: the engine's own data and
    // code, addresses that are negative as integers, the byte just past the
    // committed interpreter memory.
    CHECK_EQ(error_of("?" + address(reinterpret_cast<uint8_t const*>(&g_memory))), 8);
    CHECK_EQ(error_of("!" + address(reinterpret_cast<uint8_t const*>(&fresh_memory))), 8);
    // The words at 1021 and &7FFFFFFE start below a limit and end beyond it; all four bytes must
    // be accessible.
    for (char const* text : { "!1021", "?1024", "?65535", "?&7FFFFFFF", "!&7FFFFFFE", "?&80000000", "!&FFFFFFFF", "!-4" })
        CHECK_EQ(error_of(text), 8);
    CHECK_EQ(number("!0"), make_integer(int32_t(vb_word(0))));
    CHECK_EQ(error_of("?" + std::to_string(g_memory.committed_top.load())), 8);
    // Two bytes are committed and two are not, which is enough to refuse the word.
    CHECK_EQ(error_of("!" + std::to_string(g_memory.committed_top.load() - 2)), 8);
    remove_program_range(read_only);
    CHECK_EQ(error_of("?" + address(read_only)), 8);
    // Ranges leave the list before the pages are unmapped, so no entry points at memory that is
    // gone.
    remove_program_range(writable);
    munmap(none, size * 4);
}

ZUB_TEST_MAIN
