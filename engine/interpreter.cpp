#include "engine/interpreter.h"

#include "assembler/assembler.h"
#include "core/errors.h"
#include "core/host.h"
#include "engine/control.h"
#include "engine/library.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/procedures.h"
#include "engine/stack.h"
#include "engine/statics.h"
#include "engine/trap.h"
#include "files/channels.h"
#include "files/star.h"
#include "program/tokens.h"
#include "screen/graphics.h"
#include "screen/modes.h"
#include "screen/printer.h"
#include "screen/teletext.h"
#include "screen/vdu.h"
#include "system/call.h"
#include "system/mouse.h"
#include "system/sound.h"
#include "system/syscalls.h"
#include "system/time.h"
#include "values/chains.h"
#include "values/evaluator.h"
#include "values/formulas.h"
#include "values/strings.h"
#include "values/variables.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

// The host flags a poll acts on; Escape disabled is only read.
constexpr uint8_t POLL_FULL = host_flag::QUIT | host_flag::FLASH | host_flag::EVENTS | host_flag::ESCAPE;
constexpr uint8_t POLL_LINE = host_flag::QUIT | host_flag::FLASH | host_flag::ESCAPE;

// The first body bytes that end the branch of a multi-line IF or CASE the
// run is in: ELSE, WHEN and OTHERWISE.
constexpr auto s_branch_end = [] {
    struct Table {
        bool c[256] {};
    } t;
    t.c[uint8_t(Token::Else)] = true;
    t.c[uint8_t(Token::When)] = true;
    t.c[uint8_t(Token::Otherwise)] = true;
    return t;
}();

// The unwinds are BasicErrors told apart by these message addresses.
char const s_unwind_text[3][8] = { "quit", "end", "restart" };

// Where a run of the statement loop starts.
enum class Entry : uint8_t {
    Line,      // at a line's length byte
    Statement, // at the next-statement point (after a poll)
};

// The system-variable values an event sets (variable block offsets).
constexpr uint32_t SYS_WPARAM = 868;
constexpr uint32_t SYS_LPARAM = 884;
constexpr uint32_t SYS_MSG = 968;

// The CR ending the line that [p] lies in. A line holds one within 255
// bytes; text damaged by a program's own writes may not.
uint8_t const* skip_to_cr(uint8_t const* p)
{
    auto cr = static_cast<uint8_t const*>(std::memchr(p, CR, 256));
    if (!cr) [[unlikely]]
        raise(Error::SyntaxError);
    return cr;
}

uint8_t const* page_pointer()
{
    return followed_pointer(vb_word(vb::PAGE), 1);
}

// The TRACE output of a line start.
void trace_line(uint16_t number)
{
    uint16_t limit = vb_half(vb::TRACE);
    if (limit == 0 || number > limit)
        return;
    output_byte('[');
    output_line_number(number);
    output_byte(']');
    output_byte(' ');
}

// Starts one queued event: its handler runs as a subroutine that returns
// to [p].
uint8_t const* start_event(uint8_t const* p)
{
    clear_host_flags(host_flag::EVENTS);
    uint8_t read = __atomic_load_n(&g_variable_block[vb::EVENT_READ], __ATOMIC_RELAXED);
    uint8_t write = __atomic_load_n(&g_variable_block[vb::EVENT_WRITE], __ATOMIC_ACQUIRE);
    if (read == write)
        return p;
    uint8_t const* record = address_of(g_memory.base + workspace::EVENT_QUEUE + read);
    uint32_t words[4];
    std::memcpy(words, record, sizeof words);
    read = uint8_t(read + 16);
    __atomic_store_n(&g_variable_block[vb::EVENT_READ], read, __ATOMIC_RELEASE);
    if (read != write)
        set_host_flags(host_flag::EVENTS);
    if (words[3] == 0)
        return p;
    set_vb_word(SYS_LPARAM, words[0]);
    set_vb_word(SYS_WPARAM, words[1]);
    set_vb_word(SYS_MSG, words[2]);
    // The handler's address was read from the variable block.
    uint8_t const* handler = followed_pointer(words[3], 1);
    push_frame(Frame::Gosub, GOSUB_FRAME, text_address(p));
    return handler;
}

// The quit step of a poll. The interpreter's own shutdown (channels,
// printer, fonts) follows in the outermost run, which then returns.
[[noreturn]] void quit_now()
{
    unwind(Unwind::Quit);
}

// The polls, taken only when a flag the poll acts on is set. [events]: a
// full poll, which may start an event handler and return its text.
[[gnu::cold, gnu::noinline]] uint8_t const* poll_host(uint8_t const* p, bool events)
{
    uint8_t flags = host_flags();
    if (flags & host_flag::QUIT)
        quit_now();
    if (flags & host_flag::FLASH) {
        clear_host_flags(host_flag::FLASH);
        if (teletext_mode())
            teletext_flash();
    }
    if (flags & host_flag::ESCAPE)
        escape_error();
    if (events && (flags & host_flag::EVENTS))
        p = start_event(p);
    return p;
}

void send_vdu_23_1(uint8_t on)
{
    uint8_t const bytes[10] = { 23, 1, on, 0, 0, 0, 0, 0, 0, 0 };
    for (uint8_t b : bytes)
        oswrch(b);
}

void print_bad_program()
{
    output_text("Bad program");
    output_newline();
}

// Program start, also RUN: the stack, the random seed, the variables, the
// trapping and event state and the DATA pointer are reset. Returns the first
// line.
uint8_t const* start_program()
{
    set_vb_word(vb::ERROR_HANDLER, 0);
    set_vb_word(vb::ERROR_LOCAL, 0);
    clear_variables();
    if (!reset_stack())
        raise(Error::AddressOutOfRange);
    int32_t time;
    do {
        time = read_time();
    } while (time == 0);
    std::memcpy(g_variable_block + vb::SEED, &time, 4);
    g_variable_block[vb::SEED + 4] = uint8_t(time);
    for (uint32_t handler = vb::ON_TIME; handler <= vb::ON_MOUSE; handler += 4)
        set_vb_word(handler, 0);
    restore_data();
    // PAGE may have been moved anywhere: text that reaches the end of
    // readable memory without an end marker is no program to run.
    uint8_t const* page = page_pointer();
    uint8_t const* end = readable_end(page);
    uint8_t const* line = page;
    while (line_fits(line, end) && line[0] != 0)
        line = next_line(line);
    if (!line_fits(line, end)) {
        print_bad_program();
        unwind(Unwind::EndOfRun);
    }
    return page;
}

// The end of a run: the prompt, then the wait for Escape, then quit.
[[noreturn]] void end_of_run()
{
    reset_stack();
    if (host_flags() & host_flag::ESCAPE)
        escape_error();
    // The channels are closed and the redirection cancelled first, so that
    // the prompt goes to the screen; the page still open comes out now, not
    // when the window closes.
    close_every_channel();
    printer_end_of_run();
    reset_output_state();
    output_byte('>');
    send_vdu_23_1(0);
    while (wait_key() != 27) {
    }
    quit_interpreter();
}

[[gnu::cold, gnu::noinline]] void close_all_channels()
{
    close_channel(0);
}

// The interpreter's own shutdown on quit.
void shut_down()
{
    // FIXME: release the printer font, screen font and clip region once
    // those exist.
    close_every_channel();
    printer_shut_down();
    flush_output();
}

// CHAIN and RUN "file": loads the program named by the string at [p] to
// PAGE and starts it.
[[noreturn]] void chain(uint8_t const*& p)
{
    StringRef text = eval_string(p);
    uint8_t* accumulator = string_accumulator();
    std::memmove(accumulator, text.text, text.length);
    accumulator[text.length] = CR;
    text = StringRef { accumulator, text.length };

    // The program is loaded at PAGE, below the stack's top, HIMEM: both may
    // have been written by the program, and the image must go to the
    // committed memory above the workspace.
    if (!reset_stack())
        raise(Error::AddressOutOfRange);
    uint32_t page = vb_word(vb::PAGE);
    if (page - g_memory.base < WORKSPACE_SIZE || page - g_memory.base >= RESERVED_SIZE)
        raise(Error::AddressOutOfRange);
    if (!has_room(page, g_stack_pointer))
        raise(Error::NoRoom);
    std::string error;
    auto image = load_program_file(text, error);
    if (!image && error.empty())
        raise(Error::FileNotFound);
    uint32_t room = g_stack_pointer - 1024 - page;
    if (image && image->size() + 3 > room)
        raise(Error::NoRoom);

    uint8_t* start = address_of(page);
    uint8_t* top = nullptr;
    if (image) {
        std::memcpy(start, image->data(), image->size());
        // Memory after a freshly loaded image reads as zero, so an image
        // ending at its last CR still has its end marker.
        std::memset(start + image->size(), 0, 3);
        top = validate_image(start, address_of(g_stack_pointer));
    }
    invalidate_lookup_cache();
    if (!top) {
        print_bad_program();
        unwind(Unwind::EndOfRun);
    }
    set_vb_word(vb::TOP, text_address(top));
    clear_variables();
    unwind(Unwind::Restart);
}

// Statements that stop, start or redirect the run, and the small ones.

[[noreturn]] void exec_end()
{
    close_all_channels();
    unwind(Unwind::EndOfRun);
}

[[noreturn]] void exec_stop()
{
    output_newline();
    output_text("STOP");
    print_location(locate(vb_word(vb::CURRENT)));
    output_newline();
    unwind(Unwind::EndOfRun);
}

[[noreturn]] void exec_run(uint8_t const*& p)
{
    if (is_end_of_statement(*p))
        unwind(Unwind::Restart);
    chain(p);
}

void exec_trace(uint8_t const*& p)
{
    uint16_t limit;
    if (*p == token(Token::On)) {
        ++p;
        limit = 65535;
    } else if (*p == token(Token::Off)) {
        ++p;
        limit = 0;
    } else {
        // TRACE 0 reaches here with no operand: the tokeniser drops a zero
        // line number.
        int32_t n = is_end_of_statement(*p) ? 0 : eval_integer(p);
        limit = uint16_t(n - 1);
    }
    set_vb_half(vb::TRACE, limit);
}

void exec_oscli(uint8_t const*& p)
{
    StringRef text = eval_string(p);
    uint8_t* accumulator = string_accumulator();
    std::memmove(accumulator, text.text, text.length);
    accumulator[text.length] = CR;
    oscli(accumulator);
}

void exec_tint(uint8_t const*& p)
{
    eval_integer(p);
}

void exec_clear()
{
    clear_variables();
    restore_data();
}

// INPUT and LINE INPUT / INPUT LINE: [p] after the first keyword.
void exec_line(uint8_t const*& p)
{
    if (*p != token(Token::Input))
        return exec_line_drawing(p);
    ++p;
    skip_spaces(p);
    exec_input(p, true);
}

void exec_input_statement(uint8_t const*& p)
{
    bool line = *p == token(Token::Line);
    if (line) {
        ++p;
        skip_spaces(p);
    }
    exec_input(p, line);
}

void exec_time_statement(uint8_t const*& p)
{
    bool date = *p == '$';
    if (date) {
        ++p;
        skip_spaces(p);
    }
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    if (date) {
        StringRef text = eval_string(p);
        write_time_string(text.text, text.length);
        return;
    }
    write_time(eval_integer(p));
}

// "=" and a Number for the numeric target [target], [p] after the target's
// text: true with [p] after the value and [start] where the value begins;
// false, nothing read, when no "=" follows, which is for the general LET.
[[gnu::always_inline]] inline bool assign_number(Lvalue target, uint8_t const*& p, uint8_t const*& start)
{
    skip_spaces(p);
    if (*p != '=') [[unlikely]]
        return false;
    start = ++p;
    Packed v = eval_recorded_packed(p);
    if (packed_is_string(v)) [[unlikely]]
        raise(Error::TypeMismatch);
    store_packed(target, v);
    return true;
}

// The statement loop. Returns only in a nested run, when the "=" ending the
// function whose FN frame is at [fn_frame] has been executed.
//
// The text pointer [pc] stays in a register: each handler gets a copy by
// reference and hands back where it left it.
Packed statement_loop(uint8_t const* pc, Entry entry, uint32_t fn_frame)
{
    if (entry == Entry::Line)
        goto line_start;
    goto next_statement;

line_start:
    // [pc] addresses a line's length byte.
    if (pc[0] == 0) [[unlikely]]
        run_off_end(pc);
    if (vb_half(vb::TRACE) != 0) [[unlikely]]
        trace_line(line_number(pc));
    pc += 3;
    set_current_statement(pc);
    if (s_branch_end.c[*pc]) [[unlikely]]
        pc = skip_branch(pc);
    if (host_flags() & POLL_LINE) [[unlikely]]
        poll_host(pc, false);
    goto statement_start;

next_statement:
    if (host_flags() & POLL_FULL) [[unlikely]]
        pc = poll_host(pc, true);

statement_start:
    set_current_statement(pc);
    skip_spaces(pc);

// Runs [call] on a copy [p] of the text pointer, spaces after the keyword
// skipped, and takes back where it left the pointer.
#define ZUB_CALL(...)                \
    {                                \
        skip_spaces(pc);             \
        uint8_t const* p = pc;       \
        __VA_ARGS__;                 \
        pc = p;                      \
    }

// A statement whose handler leaves the pointer after it.
#define ZUB_STATEMENT(name, ...)     \
    case token(Token::name):         \
        ZUB_CALL(__VA_ARGS__)        \
        goto next_statement;

// A statement that may move execution to a line start.
#define ZUB_JUMP(name, call)                  \
    case token(Token::name): {                \
        Flow flow;                            \
        ZUB_CALL(flow = call)                 \
        if (flow == Flow::Line)               \
            goto line_start;                  \
        goto next_statement;                  \
    }

// A statement that skips the rest of its line.
#define ZUB_SKIP_LINE(name)          \
    case token(Token::name):         \
        pc = skip_to_cr(pc) + 1;     \
        goto line_start;

    switch (uint8_t c = *pc++) {
    case ':':
        // Empty statements follow each other without polls.
        goto statement_start;
    case CR:
        goto line_start;
    case '*':
        oscli(pc);
        pc = skip_to_cr(pc) + 1;
        goto line_start;
    case '=': {
        uint8_t const* p = pc;
        return exec_function_result(p, fn_frame);
    }
    case '[': { Flow flow; ZUB_CALL(flow = assemble_block(p)) if (flow == Flow::Line) goto line_start; goto next_statement; }
    case 0:
        raise(Error::SyntaxError);

    case token(Token::Else):
        // The THEN part of a single-line IF has run: the rest of the line
        // is its ELSE part.
        pc = skip_to_cr(pc) + 1;
        goto line_start;

    ZUB_SKIP_LINE(Rem)
    ZUB_SKIP_LINE(Data)
    ZUB_SKIP_LINE(Def)

    case token(Token::Next):
        if (!next_fast(pc)) [[unlikely]]
            ZUB_CALL(exec_next(p))
        goto next_statement;
    ZUB_JUMP(Goto, exec_goto(p))
    ZUB_JUMP(Gosub, exec_gosub(p))
    ZUB_JUMP(If, exec_if(p))
    ZUB_JUMP(On, exec_on(p))
    ZUB_JUMP(While, exec_while(p))
    ZUB_STATEMENT(For, exec_for(p))
    ZUB_STATEMENT(Return, exec_return(p))
    ZUB_STATEMENT(Repeat, exec_repeat(p))
    ZUB_STATEMENT(Until, exec_until(p))
    ZUB_STATEMENT(Endwhile, exec_endwhile(p))
    ZUB_STATEMENT(Case, exec_case(p))
    ZUB_STATEMENT(Endcase)
    ZUB_STATEMENT(Endif)
    case token(Token::When):
    case token(Token::Otherwise):
        raise(Error::WhenNotFirst);
    case token(Token::Of):
        raise(Error::SyntaxError);

    ZUB_STATEMENT(Let, exec_let(p))
    ZUB_STATEMENT(Dim, exec_dim(p))
    ZUB_STATEMENT(Swap, exec_swap(p))
    case token(Token::LeftDollar):
    case token(Token::MidDollar):
    case token(Token::RightDollar):
        ZUB_CALL(exec_string_overwrite(c, p))
        goto next_statement;
    ZUB_STATEMENT(PageStatement, exec_page_assign(p))
    ZUB_STATEMENT(LomemStatement, exec_lomem_assign(p))
    ZUB_STATEMENT(HimemStatement, exec_himem_assign(p))
    ZUB_STATEMENT(TimeStatement, exec_time_statement(p))
    ZUB_STATEMENT(Clear, exec_clear())

    ZUB_STATEMENT(Print, exec_print(p))
    ZUB_STATEMENT(Input, exec_input_statement(p))
    ZUB_STATEMENT(Line, exec_line(p))
    ZUB_STATEMENT(Read, exec_read(p))
    ZUB_STATEMENT(Restore, exec_restore(p))
    ZUB_STATEMENT(Vdu, exec_vdu(p))
    ZUB_STATEMENT(Width, exec_width(p))
    ZUB_STATEMENT(Cls, exec_cls(p))
    ZUB_STATEMENT(Bput, exec_bput(p))
    ZUB_STATEMENT(Close, exec_close(p))

    case token(Token::Proc): {
        // The name follows the token directly: no spaces are skipped.
        uint8_t const* p = pc;
        call_procedure(p, nullptr);
        pc = p;
        goto next_statement;
    }
    ZUB_STATEMENT(Endproc, exec_endproc(p))
    ZUB_STATEMENT(Local, exec_local(p))
    ZUB_STATEMENT(Install, exec_install(p))

    ZUB_STATEMENT(Error, exec_error(p))
    ZUB_STATEMENT(Report, exec_report(p))
    ZUB_STATEMENT(End, exec_end())
    ZUB_STATEMENT(Stop, exec_stop())
    ZUB_STATEMENT(Run, exec_run(p))
    ZUB_STATEMENT(Chain, chain(p))
    ZUB_STATEMENT(Trace, exec_trace(p))
    ZUB_STATEMENT(Call, exec_call(p))
    ZUB_STATEMENT(Sys, exec_sys(p))
    ZUB_STATEMENT(Oscli, exec_oscli(p))
    ZUB_STATEMENT(Quit, quit_interpreter())
    ZUB_STATEMENT(Wait)
    ZUB_STATEMENT(Tint, exec_tint(p))
    ZUB_STATEMENT(Off, cursor_off())

    ZUB_STATEMENT(Circle, exec_circle(p))
    ZUB_STATEMENT(Ellipse, exec_ellipse(p))
    ZUB_STATEMENT(Fill, exec_fill(p))
    ZUB_STATEMENT(Origin, exec_origin(p))
    ZUB_STATEMENT(Rectangle, exec_rectangle(p))
    ZUB_STATEMENT(Clg, exec_clg(p))
    ZUB_STATEMENT(Draw, exec_draw(p))
    ZUB_STATEMENT(Move, exec_move(p))
    ZUB_STATEMENT(Plot, exec_plot(p))

    ZUB_STATEMENT(Mouse, exec_mouse(p))

    ZUB_STATEMENT(Sound, exec_sound(p))
    ZUB_STATEMENT(Envelope, exec_envelope(p))
    ZUB_STATEMENT(Mode, exec_mode(p))
    ZUB_STATEMENT(Colour, exec_colour(p))
    ZUB_STATEMENT(Gcol, exec_gcol(p))
    ZUB_STATEMENT(PtrStatement, exec_ptr_assign(p))

    default:
        if (c >= 0x80 || c < 0x0D)
            raise(Error::SyntaxError);
        // Anything else is an assignment without LET. The commonest, "="
        // to a static integer, needs no lookup and is done here.
        --pc;
        if (is_static_integer(pc)) [[likely]] {
            uint8_t const* p = pc + 2;
            skip_spaces(p);
            if (*p == '=') {
                ++p;
                Packed v = eval_recorded_packed(p);
                Lvalue target = make_lvalue(lvalue_kind::INTEGER, static_integer_address(c));
                if (packed_is_integer(v)) [[likely]]
                    std::memcpy(target.address, &v, 4);
                else
                    store_packed(target, v);
                pc = p;
                goto next_statement;
            }
        } else if (uint8_t const* p = pc; assign_formula(p)) {
            // A copy of the pointer goes by reference, so that [pc] stays
            // in a register.
            pc = p;
            goto next_statement;
        } else if (TextSlot const& slot = text_slot(pc);
                   slot.key == pc && (slot.kind == lvalue_kind::NUMBER || slot.kind == lvalue_kind::INTEGER)
                   && slot.tag < NOT_FACTOR) {
            // "=" to a remembered numeric variable. The slot may be taken
            // over while the value is evaluated, so its target is copied.
            Lvalue target = make_lvalue(slot.kind, slot.value);
            uint8_t const* p = pc + slot.length;
            uint8_t const* start;
            if (assign_number(target, p, start)) [[likely]] {
                // A formula or a lone Number gets a record of the whole
                // statement.
                if (ChainRecord const* r = g_chain_records.find(start); r && r->steps >= ONE_NUMBER)
                    make_assignment(pc, target, start, p, *r);
                pc = p;
                goto next_statement;
            }
        } else if (remembered_array(pc)) {
            // "=" to an array element with a remembered subscript.
            uint8_t const* p = pc;
            uint8_t kind;
            uint8_t* element = remembered_element(p, kind);
            uint8_t const* start;
            if (element && assign_number(make_lvalue(kind, element), p, start)) [[likely]] {
                pc = p;
                goto next_statement;
            }
        }
        ZUB_CALL(exec_let(p))
        goto next_statement;
    }

#undef ZUB_CALL
#undef ZUB_STATEMENT
#undef ZUB_JUMP
#undef ZUB_SKIP_LINE
}

// The outermost run: starts the program, runs error handlers, ends runs.
enum class Next : uint8_t { Start, Handler, EndOfRun };

void run_interpreter(Next next)
{
    uint8_t const* p = nullptr;
    for (;;) {
        try {
            switch (next) {
            case Next::Start:
                statement_loop(start_program(), Entry::Line, 0);
                break;
            case Next::Handler:
                statement_loop(p, Entry::Statement, 0);
                break;
            case Next::EndOfRun:
                end_of_run();
            }
            // The outermost run never returns from the loop itself; should
            // it, the run is over.
            next = Next::EndOfRun;
        } catch (BasicError const& e) {
            Unwind how;
            if (is_unwind(e, how)) {
                if (how == Unwind::Quit) {
                    shut_down();
                    return;
                }
                next = how == Unwind::Restart ? Next::Start : Next::EndOfRun;
                continue;
            }
            p = error_routine(e);
            next = p ? Next::Handler : Next::EndOfRun;
        }
    }
}

}

void unwind(Unwind how)
{
    raise(0, s_unwind_text[uint8_t(how)]);
}

bool is_unwind(BasicError const& e, Unwind& how)
{
    for (uint8_t i = 0; i < 3; ++i) {
        if (e.message == s_unwind_text[i]) {
            how = Unwind(i);
            return true;
        }
    }
    return false;
}

Packed run_function(uint8_t const* body, uint32_t fn_frame)
{
    Entry entry = Entry::Statement;
    for (;;) {
        try {
            return statement_loop(body, entry, fn_frame);
        } catch (BasicError const& e) {
            if (!trapped_in_function(e, fn_frame))
                throw;
            body = error_routine(e);
            entry = Entry::Statement;
        }
    }
}

void enter_line(uint8_t const* line)
{
    trace_line(line_number(line));
    set_current_statement(line + 3);
}

void run_off_end(uint8_t const* line)
{
    if (text_address(line) >= vb_word(vb::PAGE))
        close_all_channels();
    unwind(Unwind::EndOfRun);
}

void escape_error()
{
    clear_host_flags(host_flag::ESCAPE);
    silence_all_sound();
    flush_key_queue();
    close_exec_channel();
    raise(Error::Escape);
}

void quit_interpreter()
{
    flush_output();
    request_close();
    for (;;) {
        uint8_t flags = host_flags();
        if (flags & host_flag::QUIT)
            quit_now();
        if (flags & host_flag::FLASH)
            clear_host_flags(host_flag::FLASH);
        // A short wait: every run ends here, and the host answers at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void reset_output_state()
{
    vdu_cancel_sequence();
    cancel_redirection();
    g_variable_block[vb::REPLAY_COUNT] = 0;
}

void exec_on_event(uint8_t event, uint8_t const*& p)
{
    uint32_t field;
    switch (event) {
    case token(Token::Close):
        field = vb::ON_CLOSE;
        break;
    case token(Token::Move):
        field = vb::ON_MOVE;
        break;
    case token(Token::Sys):
        field = vb::ON_SYS;
        break;
    case token(Token::Mouse):
        field = vb::ON_MOUSE;
        break;
    default:
        field = vb::ON_TIME;
        break;
    }
    skip_spaces(p);
    set_vb_word(field, *p == token(Token::Off) ? 0 : text_address(p));
    p = skip_to_cr(p);
}

void cursor_on()
{
    send_vdu_23_1(1);
}

void cursor_off()
{
    send_vdu_23_1(0);
}

void interpreter_entry(uint32_t base, uint32_t page, uint32_t committed_top, bool no_program)
{
    init_native_stack_limit();

    std::memset(g_variable_block, 0, vb::CLEARED_END);
    initialise_system_variables();
    set_vb_word(vb::PRINT_FORMAT, 0x90A);
    g_variable_block[vb::OPTIONS] = OPTIONS_AT_START | (g_memory.lower_case ? OPTION_LOWER_CASE : 0);
    set_error_message(BANNER);
    set_vb_word(vb::ACCUMULATOR, base + workspace::ACCUMULATOR);
    set_vb_word(vb::INPUT_BUFFER, base + workspace::INPUT);
    set_vb_word(vb::FILE_NAME_BUFFER, base + workspace::FILE_NAME);
    set_vb_word(vb::FUNCTION_KEYS, base + workspace::FUNCTION_KEYS);
    set_vb_word(vb::KEY_QUEUE, base + workspace::KEY_QUEUE);
    set_vb_word(vb::EVENT_QUEUE, base + workspace::EVENT_QUEUE);
    vdu_initialise();
    initialise_channels();

    set_vb_word(vb::PAGE, page);
    set_vb_word(vb::CURRENT, page);
    uint32_t himem = committed_top - 4;
    set_vb_word(vb::HIMEM, himem);
    g_stack_pointer = himem;
    std::memset(address_of(himem), 0, 4);

    Next next = Next::EndOfRun;
    uint8_t* top = validate_image(address_of(page), address_of(himem));
    if (!top) {
        print_bad_program();
    } else {
        set_vb_word(vb::TOP, text_address(top));
        clear_variables();
        if (!no_program)
            next = Next::Start;
    }
    run_interpreter(next);
}

}
