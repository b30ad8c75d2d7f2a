/*
 * Carries out star commands that work on files, folders and blocks of memory. Argument readers
 * take names and numbers from the CR-ended text and move the argument pointer on, so one handler
 * can read several in turn. Names become host paths, which most handlers pass straight to system
 * calls; *EXEC, *SPOOL and *TYPE go through the channels instead, sharing the current exec and
 * spool channels with the rest of the engine. Errors leave by raise, so an open handle is closed,
 * and errno saved, before an error is raised.
 */
#include "files/commands.h"

#include "core/errors.h"
#include "core/memory.h"
#include "engine/output.h"
#include "files/channels.h"
#include "files/star.h"
#include "values/variables.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <optional>
#include <string>
#include <utility>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zub {

namespace {

constexpr uint8_t CR = 13;

// Where the last component of [name] starts: after its last "\", "/" or ":".
size_t last_component(std::string const& name)
{
    // For "A:\B\PROG" the last separator is at 4, so the result is 5. A name ending in a separator
    // gives its own length, which dir_command takes as an empty last component.
    size_t last = name.find_last_of("\\/:");
    return last == std::string::npos ? 0 : last + 1;
}

// Adds ".ZUB" to [name] when it is not empty and its last component has no
// dot; "Bad name" when it is then too long.
std::string with_extension(std::string name)
{
    // The qualification is needed: the one-argument function here hides the two-argument one of
    // the enclosing namespace.
    return zub::with_extension(std::move(name), ".ZUB");
}

// A file name argument with the default extension, as a path here.
std::string file_argument(uint8_t const*& p)
{
    // The pointer is left after the name read, so a second call reads the next argument.
    return host_path(with_extension(read_command_name(p)));
}

// The rest of the line at [args], the name of *EXEC, *SPOOL and *TYPE.
StringRef rest_of_line(uint8_t const* args)
{
    uint8_t const* end = args;
    // The scan has no other limit than the CR, so the text must end with one. The result points
    // into that text and copies nothing.
    while (*end != CR)
        ++end;
    return StringRef { args, uint32_t(end - args) };
}

// Looks at the flags without clearing them, so the request is still pending for the rest of the
// engine after a loop here has stopped.
bool escape_pending()
{
    return (host_flags() & (host_flag::ESCAPE | host_flag::QUIT)) != 0;
}

// Opens the rest of the line [args] as OPENIN does, "File or path not
// found" when it cannot be opened.
int32_t open_or_raise(uint8_t const* args, OpenMode mode)
{
    int32_t channel = open_channel(rest_of_line(args), mode);
    if (channel == 0)
        raise(Error::FileNotFound);
    return channel;
}

// Runs [work] and closes [channel] whatever happens; an error of [work]
// passes on once the channel is closed.
template<typename Work>
void with_channel(int32_t channel, Work work)
{
    try {
        work();
    } catch (BasicError const& e) {
        // An error while closing is swallowed here, so that the error of the work itself is the
        // one reported. After work that succeeded, the close further down may raise its own error.
        try {
            close_channel(channel);
        } catch (BasicError const&) {
        }
        raise(e.number, e.message);
    }
    close_channel(channel);
}

// Copies the file [from] to [to], overwriting it, with its permissions.
void copy_file(std::string const& from, std::string const& to)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        raise_file_error(errno);
    struct stat st;
    // Opening a folder for reading can succeed, so a folder is refused here, as "Access denied"
    // through EACCES.
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        int code = S_ISDIR(st.st_mode) ? EACCES : errno;
        close(in);
        raise_file_error(code);
    }
    // Checked before the open below, because O_TRUNC would already have emptied the target.
    if (is_locked(to) || is_open_on_channel(to)) {
        close(in);
        raise(Error::AccessDenied);
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        // The code is kept before close, which may change errno.
        int code = errno;
        close(in);
        raise_file_error(code);
    }
    char block[65536];
    int code = 0;
    for (;;) {
        ssize_t n = read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                code = errno;
            break;
        }
        // A write may take only part of the block: of 65536 bytes it may accept 4096, and the next
        // turn goes on from there. A write of nothing counts as a full disk, which also keeps the
        // loop from running for ever.
        for (ssize_t done = 0; done < n && code == 0;) {
            ssize_t w = write(out, block + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                code = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (code != 0)
            break;
    }
    // The mode given to open is cut by the umask and is ignored for a file that already exists, so
    // the permissions are set again. The copy of a locked file is therefore locked too.
    fchmod(out, st.st_mode & 07777);
    close(in);
    // Some write errors show only at close; one is reported unless an earlier error was already
    // kept.
    if (close(out) != 0 && code == 0)
        code = errno;
    if (code != 0)
        raise_file_error(code);
}

// The start address and length of *LOAD and *SAVE at [p]: a hexadecimal
// address, then "+" and a length, or an end address. [length] is empty
// when no usable second number is given.
struct MemoryRange {
    uint32_t address;
    std::optional<uint32_t> length;
};

// Both numbers are hexadecimal: "10000+200" and "10000 10200" each give address 65536 and length
// 512. An end below the address leaves the length empty, which *SAVE refuses and *LOAD treats as
// no length given. Anything but spaces after the numbers is a bad command, and 10000 is the lowest
// address accepted.
MemoryRange read_range(uint8_t const*& p)
{
    MemoryRange range;
    range.address = read_command_hexadecimal(p);
    while (*p == ' ')
        ++p;
    if (*p == '+') {
        ++p;
        range.length = read_command_hexadecimal(p);
    } else if (*p != CR) {
        uint32_t end = read_command_hexadecimal(p);
        if (end >= range.address)
            range.length = end - range.address;
    }
    while (*p == ' ')
        ++p;
    if (*p != CR)
        raise(Error::BadCommand);
    if (range.address < 65536)
        raise(Error::AddressOutOfRange);
    return range;
}

// A name for *LOAD and *SAVE: an empty quoted name asks for one with the
// open-file dialog, as OPENIN does.
std::string memory_file_argument(uint8_t const*& p, bool& dialog)
{
    while (*p == ' ')
        ++p;
    // The quote has to be seen before the name is read, since reading moves the pointer past it.
    // Only a quoted empty name asks for the dialog.
    bool quoted = *p == '"';
    std::string name = with_extension(read_command_name(p));
    dialog = quoted && name.empty();
    return name;
}

void set_write_permission(uint8_t const* args, bool writable)
{
    std::string path = file_argument(args);
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        raise_file_error(errno);
    mode_t mode = st.st_mode & 07777;
    // Locking clears the write bits of owner, group and others, so 0644 becomes 0444; unlocking
    // sets the owner's bit alone, so 0444 becomes 0644.
    mode = writable ? mode | S_IWUSR : mode & ~mode_t(0222);
    if (chmod(path.c_str(), mode) != 0)
        raise_file_error(errno);
}

// The error of a command on the folder [path] that failed with errno: a
// file where a folder is wanted is a bad directory.
[[noreturn]] void raise_folder_error(std::string const& path)
{
    // Saved first, because the stat below may overwrite errno. If stat fails, as when a file
    // stands in the middle of the path, the general mapping of the code applies.
    int code = errno;
    struct stat st;
    if (code == ENOTDIR && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        raise(Error::BadDirectory);
    raise_file_error(code);
}

// True when [name] matches the *DIR [mask], without regard to case; a mask
// ending in ".*" also matches names without a dot.
bool matches(std::string const& mask, char const* name)
{
    if (fnmatch(mask.c_str(), name, FNM_CASEFOLD) == 0)
        return true;
    // With the mask "*.*" the name "README" fails the first test for want of a dot, then matches
    // the shortened mask "*".
    return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && std::strchr(name, '.') == nullptr
        && fnmatch(mask.substr(0, mask.size() - 2).c_str(), name, FNM_CASEFOLD) == 0;
}

}

void dir_command(uint8_t const* args)
{
    std::string pattern = read_command_name(args);
    size_t start = last_component(pattern);
    if (start == pattern.size())
        pattern += '*';
    pattern = with_extension(pattern);
    bool drive = pattern.size() >= 2 && pattern[1] == ':';
    output_text("Directory of ");
    // The current folder is shown only before a relative pattern. The root already ends in a slash
    // and gets no second one.
    if (!drive && pattern[0] != '\\' && pattern[0] != '/') {
        char directory[4096];
        if (getcwd(directory, sizeof directory)) {
            output_text(directory);
            if (std::strcmp(directory, "/") != 0)
                output_byte('/');
        }
    }
    output_text(pattern.c_str());
    output_newline();

    std::string folder = pattern.substr(0, start);
    std::string mask = pattern.substr(start);
    for (char& c : mask)
        if (c == '\\')
            c = '/';
    std::vector<std::string> names;
    std::string path = folder.empty() ? "." : host_path(folder);
    // A folder that cannot be opened raises no error: the heading is shown with no names under it.
    if (DIR* listing = opendir(path.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (matches(mask, entry->d_name))
                names.emplace_back(entry->d_name);
        }
        closedir(listing);
    }
    // The folder gives its names in no fixed order. Names that differ only in case compare equal
    // in the first test, so their bytes decide and the order stays the same from run to run.
    std::sort(names.begin(), names.end(), [](std::string const& a, std::string const& b) {
        int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    std::string prefix = path == "." ? "" : path + "/";
    for (std::string const& name : names) {
        if (escape_pending())
            break;
        output_byte(is_locked(prefix + name) ? '*' : ' ');
        output_byte(' ');
        output_text(name.c_str());
        // Columns of 20; a name reaching past column 60 ends the line.
        if (output_count() >= 60) {
            output_newline();
            continue;
        }
        // At least one space is written before the column is tested, so names never touch: a name
        // of 18 characters after its two-character mark ends at column 20, and the next one starts
        // at 40.
        do
            output_byte(' ');
        while (output_count() % 20 != 0);
    }
    output_newline();
}

void cd_command(uint8_t const* args)
{
    if (*args == CR) {
        char directory[4096];
        if (!getcwd(directory, sizeof directory))
            raise_file_error(errno);
        output_text(directory);
        output_newline();
        return;
    }
    // The change holds for the whole process, so later relative names are looked up from the new
    // folder.
    std::string path = host_path(read_command_name(args));
    if (chdir(path.c_str()) != 0)
        raise_folder_error(path);
}

void mkdir_command(uint8_t const* args)
{
    std::string path = host_path(read_command_name(args));
    if (mkdir(path.c_str(), 0777) != 0)
        raise_file_error(errno);
}

void rmdir_command(uint8_t const* args)
{
    std::string path = host_path(read_command_name(args));
    if (rmdir(path.c_str()) != 0)
        raise_folder_error(path);
}

void delete_command(uint8_t const* args)
{
    std::string path = file_argument(args);
    // Removing a file needs write permission on its folder, not on the file, so the system alone
    // would not protect a locked file.
    if (is_locked(path) || is_open_on_channel(path))
        raise(Error::AccessDenied);
    if (unlink(path.c_str()) != 0)
        raise_file_error(errno);
}

void rename_command(uint8_t const* args)
{
    std::string from = file_argument(args);
    std::string to = file_argument(args);
    struct stat st;
    // A symbolic link is looked at itself, not what it points to, since it is the link that rename
    // moves.
    if (lstat(from.c_str(), &st) != 0)
        raise_file_error(errno);
    if (is_open_on_channel(from))
        raise(Error::AccessDenied);
    // A rename never replaces a file that is already there.
    if (lstat(to.c_str(), &st) == 0)
        raise(Error::FileExists);
    if (rename(from.c_str(), to.c_str()) == 0)
        return;
    // Only a move between file systems goes on to the copy; a folder is not copied and gets the
    // error of the rename.
    if (errno != EXDEV || S_ISDIR(st.st_mode))
        raise_file_error(errno);
    // Another file system: the file is copied, then removed.
    copy_file(from, to);
    // Reached only when the copy has succeeded, as copy_file raises otherwise; the source is then
    // still in place.
    if (unlink(from.c_str()) != 0)
        raise_file_error(errno);
}

void copy_command(uint8_t const* args)
{
    std::string from = file_argument(args);
    // A missing second name is caught before anything is opened.
    if (*args == CR)
        raise(Error::BadCommand);
    std::string to = file_argument(args);
    copy_file(from, to);
}

void lock_command(uint8_t const* args)
{
    set_write_permission(args, false);
}

void unlock_command(uint8_t const* args)
{
    set_write_permission(args, true);
}

void load_command(uint8_t const* args)
{
    bool dialog;
    std::string name = memory_file_argument(args, dialog);
    MemoryRange range = read_range(args);
    uint32_t length;
    if (range.length) {
        length = *range.length;
    } else {
        // Up to 1024 bytes below the BASIC stack.
        int64_t room = int64_t(g_stack_pointer) - 1024 - int64_t(range.address);
        if (room < 0)
            raise(Error::NoRoom);
        length = uint32_t(room);
    }
    uint8_t* to = address_of(range.address);
    // The whole range must be writable, even if the file turns out to be shorter.
    if (!memory_accessible(to, length, true))
        raise(Error::AddressOutOfRange);
    std::string path = dialog ? choose_file_name() : host_path(name);
    int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // A folder can be opened for reading, so it is turned into a failed open and reported as not
    // found.
    if (handle >= 0 && (fstat(handle, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(handle);
        handle = -1;
    }
    if (handle < 0)
        raise(Error::FileNotFound);
    uint32_t done = 0;
    int code = 0;
    // Reading stops at the length or at the end of the file, whichever comes first; a file shorter
    // than the length is no error.
    while (done < length) {
        ssize_t n = read(handle, to + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                code = errno;
            break;
        }
        done += uint32_t(n);
    }
    close(handle);
    // The bytes loaded may have replaced what the cache refers to. This comes before the error is
    // raised, because a read that failed part way has changed memory too.
    invalidate_lookup_cache();
    if (code != 0)
        raise_file_error(code);
}

void save_command(uint8_t const* args)
{
    bool dialog;
    std::string name = memory_file_argument(args, dialog);
    MemoryRange range = read_range(args);
    if (!range.length)
        raise(Error::BadCommand);
    uint32_t length = *range.length;
    uint8_t const* from = address_of(range.address);
    // The memory is checked before the file is opened, so a bad range does not empty an existing
    // file.
    if (!memory_accessible(from, length, false))
        raise(Error::AddressOutOfRange);
    std::string path = dialog ? choose_file_name() : host_path(name);
    if (is_locked(path) || is_open_on_channel(path))
        raise(Error::AccessDenied);
    int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0)
        raise_file_error(errno);
    uint32_t done = 0;
    int code = 0;
    while (done < length) {
        ssize_t n = write(handle, from + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        done += uint32_t(n);
    }
    if (close(handle) != 0 && code == 0)
        code = errno;
    if (code == ENOSPC || (code == 0 && done < length))
        raise(Error::DiskFull);
    if (code != 0)
        raise_file_error(code);
}

void exec_command(uint8_t const* args)
{
    // While an exec channel is open, another *EXEC does nothing, and its name is not even looked
    // at.
    if (exec_channel() != 0)
        return;
    set_exec_channel(uint8_t(open_or_raise(args, OpenMode::In)));
}

namespace {

void start_spool(uint8_t const* args, OpenMode mode)
{
    if (uint8_t channel = spool_channel()) {
        // Routing stops before the channel is closed, so no output is sent to a closed channel,
        // even if the close raises an error.
        set_spool(0);
        close_channel(channel);
    }
    while (*args == ' ')
        ++args;
    // Without a name the command only ends the spooling in progress.
    if (*args == CR)
        return;
    int32_t channel = open_or_raise(args, mode);
    // The pointer goes to the end before output is routed there, so text already in a file opened
    // for update is kept and the new output follows it.
    set_channel_pointer(channel, int32_t(channel_extent(channel)));
    set_spool(uint8_t(channel));
}

}

void spool_command(uint8_t const* args)
{
    start_spool(args, OpenMode::Out);
}

void spoolon_command(uint8_t const* args)
{
    start_spool(args, OpenMode::Up);
}

void type_command(uint8_t const* args)
{
    int32_t channel = open_or_raise(args, OpenMode::In);
    // Reading or output may raise an error part way, so the loop runs where the channel is closed
    // in either case. Escape or quit only ends the loop; the channel is then closed in the normal
    // way.
    with_channel(channel, [channel] {
        do {
            if (escape_pending())
                break;
            output_byte(channel_get(channel));
        } while (!channel_at_end(channel));
    });
    output_newline();
}

}
