/*
 * Takes the text of a star command up to its CR and either calls a handler or passes it to the
 * shell. oscli deals with the special first characters itself, then asks find_command to search an
 * ordered table; text that matches no entry goes to star_run. Handlers receive a pointer just
 * after the matched part, spaces skipped, and parse their own arguments with the number and name
 * readers here. The two channel numbers are the state kept between commands, and
 * cancel_redirection resets them.
 */
#include "files/star.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "engine/interpreter.h"
#include "engine/output.h"
#include "engine/trap.h"
#include "files/commands.h"
#include "files/file_error.h"
#include "screen/modes.h"
#include "screen/printer.h"
#include "screen/vdu.h"
#include "system/bitmaps.h"
#include "system/midi.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zub {

namespace {

// Ends the command text. The scanning loops have no length to go by, so a buffer without a CR
// would be read past its end.
constexpr uint8_t CR = 13;

// Both channels stay in the range 0 to 15, because the commands that set them mask with 15.
uint8_t s_output_channel = 0;
uint8_t s_input_channel = 0;

using Handler = void (*)(uint8_t const* args);

// Parsing rules shared by the handlers.

uint8_t const* skip_spaces(uint8_t const* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

// Clears bit 7, and bit 5 too when the result is 96 or more: a-z become A-Z.
uint8_t fold(uint8_t c)
{
    c &= 0x7F;
    if (c >= 96)
        c &= uint8_t(~0x20);
    return c;
}

// Advances the caller's pointer past the digits. No digits give 0, and a value beyond 32 bits
// wraps round.
uint32_t read_decimal(uint8_t const*& p)
{
    p = skip_spaces(p);
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + uint32_t(*p++ - '0');
    return value;
}

uint32_t read_hexadecimal(uint8_t const*& p)
{
    p = skip_spaces(p);
    uint32_t value = 0;
    for (;;) {
        // Folding lets "ff" and "FF" both give 255. With more than eight digits only the low 32
        // bits remain.
        uint8_t c = fold(*p);
        if (c >= '0' && c <= '9')
            value = value * 16 + uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + uint32_t(c - 'A' + 10);
        else
            return value;
        ++p;
    }
}

// The on/off argument: true for on (no argument, or ON), false for off.
bool read_on_off(uint8_t const* p)
{
    p = skip_spaces(p);
    // Skipping the O leaves "N" or "FF" to be read as hexadecimal: N is no digit, so ON gives 0
    // and counts as on, while OFF gives 255 and counts as off. An empty argument also gives 0.
    if (fold(*p) == 'O')
        ++p;
    return read_hexadecimal(p) == 0;
}

}

std::string read_name(uint8_t const*& p)
{
    p = skip_spaces(p);
    uint8_t const* start;
    uint8_t const* end;
    // The end of the name is found before bar escapes are translated, so a quote ends a quoted
    // name even straight after a bar, and a translated character can never end it.
    if (*p == '"') {
        start = ++p;
        while (*p != '"' && *p != CR)
            ++p;
        if (*p != '"')
            raise(Error::BadString);
        end = p++;
    } else {
        start = p;
        while (*p != ' ' && *p != CR)
            ++p;
        end = p;
    }
    std::string name;
    for (uint8_t const* q = start; q < end;) {
        uint8_t c = *q++;
        if (c == '|')
            c = translate_escape(q, end);
        name += char(c);
        // Tested after each translated byte, so the longest name accepted is 255 bytes, counted
        // after translation.
        if (name.size() >= 256)
            raise(Error::BadName);
    }
    p = skip_spaces(p);
    return name;
}

std::string with_extension(std::string name, char const* extension)
{
    // Only the last component is searched for a dot: "a.b/prog" still gets the extension, while
    // "a/prog.x" keeps its own.
    size_t last = name.find_last_of("\\/:");
    last = last == std::string::npos ? 0 : last + 1;
    if (!name.empty() && name.find('.', last) == std::string::npos) {
        // With a four-character extension the longest result is 251 + 4 = 255 bytes, the same
        // limit as in read_name.
        if (name.size() >= 252)
            raise(Error::BadName);
        name += extension;
    }
    return name;
}

namespace {

// The handlers.

void star_quit(uint8_t const*)
{
    quit_interpreter();
}

void star_help(uint8_t const*)
{
    output_text(BANNER);
}

void star_input(uint8_t const* args)
{
    s_input_channel = uint8_t(read_decimal(args) & 15);
}

void star_output(uint8_t const* args)
{
    // The number is kept here for output_channel() and also handed to the output code; the two
    // must change together, as they do in cancel_redirection. No number selects 0, and 17 becomes
    // 1.
    s_output_channel = uint8_t(read_decimal(args) & 15);
    set_output_channel(s_output_channel);
}

void star_lowercase(uint8_t const* args)
{
    if (read_on_off(args))
        g_variable_block[vb::OPTIONS] |= OPTION_LOWER_CASE;
    else
        g_variable_block[vb::OPTIONS] &= uint8_t(~OPTION_LOWER_CASE);
}

// *RUN: the command line runs through the shell; a final ";" means the
// engine does not wait for it.
void star_run(uint8_t const* args)
{
    args = skip_spaces(args);
    std::string command;
    // Text beyond 255 bytes is cut off without an error.
    for (uint8_t const* q = args; *q != CR && command.size() < 255; ++q)
        command += char(*q);
    // Trailing spaces go first, so that a ";" followed by spaces is still seen as the last
    // character.
    while (!command.empty() && command.back() == ' ')
        command.pop_back();
    bool wait = true;
    if (!command.empty() && command.back() == ';') {
        command.pop_back();
        wait = false;
    }
    // Done before the program starts, so that text already printed comes ahead of anything the
    // program writes.
    flush_output();
    char const* argv[] = { "/bin/sh", "-c", command.c_str(), nullptr };
    pid_t child;
    // posix_spawn returns the error number itself instead of setting errno, so the result goes
    // straight to raise_file_error.
    int failure = posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (failure != 0)
        raise_file_error(failure);
    if (!wait)
        return;
    int status = 0;
    for (;;) {
        // WNOHANG makes waitpid return 0 while the program runs, so the loop can look at the
        // Escape and quit flags about ten times a second instead of blocking.
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return;
        // Escape stops the wait; the program keeps running and the Escape
        // error follows at the next poll.
        if (host_flags() & (host_flag::ESCAPE | host_flag::QUIT))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The shell's answer for a command it could not find or start.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        raise(Error::FileNotFound);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
        raise(Error::AccessDenied);
}

// Having an entry in the table keeps the command from falling through to the shell.
void star_ignore(uint8_t const*)
{
}

// The command table. ORDER: grouped by first letter in ascending order; the
// order within a group decides abbreviations ("*D." is DIR) and overlaps
// ("SPOOL " before SPOOLON before SPOOL).
#define ZUB_STAR_COMMANDS(X)               \
    X("BYE", star_quit)                    \
    X("CD", cd_command)                    \
    X("CHDIR", cd_command)                 \
    X("COPY", copy_command)                \
    X("DIR", dir_command)                  \
    X("DELETE", delete_command)            \
    X("DEL", delete_command)               \
    X("DISPLAY", display_command)          \
    X("ERASE", delete_command)             \
    X("ERA", delete_command)               \
    X("ESC", esc_command)                  \
    X("EXEC", exec_command)                \
    X("EGA", ega_command)                  \
    X("FONT", font_command)                \
    X("FX", fx_command)                    \
    X("HELP", star_help)                   \
    X("INPUT", star_input)                 \
    X("KEY", key_command)                  \
    X("LOAD", load_command)                \
    X("LOCK", lock_command)                \
    X("LOWERCASE", star_lowercase)         \
    X("MARGINS", margins_command)          \
    X("MDISPLAY", mdisplay_command)        \
    X("MD", mkdir_command)                 \
    X("MKDIR", mkdir_command)              \
    X("NOEGA", noega_command)              \
    X("OPT", star_output)                  \
    X("OUTPUT", star_output)               \
    X("PLAY", play_command)                \
    X("PRINTERFONT", printer_font_command) \
    X("PRINTER", printer_command)          \
    X("QUIT", star_quit)                   \
    X("RENAME", rename_command)            \
    X("REN", rename_command)               \
    X("RD", rmdir_command)                 \
    X("RMDIR", rmdir_command)              \
    X("RUN", star_run)                     \
    X("SAVE", save_command)                \
    X("SPOOL ", spool_command)             \
    X("SPOOLON", spoolon_command)          \
    X("SPOOL", spool_command)              \
    X("SCREENSAVE", screensave_command)    \
    X("TYPE", type_command)                \
    X("TV", star_ignore)                   \
    X("UNLOCK", unlock_command)

struct Command {
    char const* name;
    Handler handler;
};

// A longer name must stand before its own prefix, since a match needs no separator after the name:
// with DEL first, "DELETE X" would run DEL with "ETE X" as its argument.
constexpr Command s_commands[] = {
#define ZUB_COMMAND(name, handler) { name, handler },
    ZUB_STAR_COMMANDS(ZUB_COMMAND)
#undef ZUB_COMMAND
};

// Matches the command at [text] against the table: the entry and, in
// [args], the text after the matched part; null when nothing matches.
Command const* find_command(uint8_t const* text, uint8_t const*& args)
{
    uint8_t first = fold(text[0]);
    for (Command const& command : s_commands) {
        uint8_t k = uint8_t(command.name[0]);
        // Relies on the ascending first letters: once the table has passed the wanted letter, no
        // later entry can match.
        if (first < k)
            return nullptr;
        if (first > k)
            continue;
        uint8_t const* q = text + 1;
        char const* name = command.name + 1;
        for (;;) {
            // The end of the name is tested before the dot, so a dot after a full name stays in
            // the arguments, while "DE." fails on DIR at its second letter and is accepted by
            // DELETE.
            if (*name == 0) {
                args = q;
                return &command;
            }
            if (*q == '.') {
                args = q + 1;
                return &command;
            }
            // A CR differs from every character in the names, so the comparison stops there and
            // does not run past the text.
            if (fold(*q) != uint8_t(*name))
                break;
            ++q;
            ++name;
        }
    }
    return nullptr;
}

}

void oscli(uint8_t const* command)
{
    command = skip_spaces(command);
    uint8_t c = *command;
    // An empty command and one starting with a bar, which serves as a remark, do nothing.
    if (c == CR || c == '|')
        return;
    // These prefixes skip the table, so a program whose name begins like a built-in command can
    // still be run.
    if (c == '/' || c == '*') {
        star_run(command + 1);
        return;
    }
    if (c == '.') {
        dir_command(skip_spaces(command + 1));
        return;
    }
    uint8_t const* args = nullptr;
    Command const* found = find_command(command, args);
    if (!found) {
        star_run(command);
        return;
    }
    found->handler(skip_spaces(args));
}

char const* match_star_command(uint8_t const* text, uint8_t const*& args)
{
    // Unlike oscli this skips no spaces, either before the command or in front of the arguments.
    // When nothing matches, args is left unchanged.
    Command const* found = find_command(text, args);
    return found ? found->name : nullptr;
}

uint8_t output_channel()
{
    return s_output_channel;
}

uint8_t input_channel()
{
    return s_input_channel;
}

void cancel_redirection()
{
    s_output_channel = 0;
    s_input_channel = 0;
    set_output_channel(0);
}

std::string read_command_name(uint8_t const*& p)
{
    return read_name(p);
}

uint32_t read_command_hexadecimal(uint8_t const*& p)
{
    return read_hexadecimal(p);
}

uint8_t translate_escape(uint8_t const*& p, uint8_t const* end)
{
    if (p >= end)
        return '|';
    uint8_t c = *p++;
    // The recursion lets the two forms combine: "|!|A" translates "|A" to 1 and adds 128, giving
    // 129.
    if (c == '!') {
        if (p >= end)
            return uint8_t('!' | 0x80);
        c = *p++;
        if (c == '|')
            return uint8_t(translate_escape(p, end) | 0x80);
        return uint8_t(c | 0x80);
    }
    // "|A" gives 65 XOR 64 = 1 and "|?" gives 63 XOR 64 = 127. Lower-case letters lie above the
    // range, so "|a" is plain "a", and "||" is a single bar.
    if (c >= 63 && c <= 95)
        return uint8_t(c ^ 64);
    return c;
}

}
