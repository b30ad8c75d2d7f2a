#include "files/channels.h"

#include "core/errors.h"
#include "core/host.h"
#include "core/memory.h"
#include "files/serial.h"
#include "files/star.h"
#include "screen/vdu.h"
#include "values/functions.h"
#include "values/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zub {

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t DIRTY = 0x80;
constexpr uint8_t VALID = 0x01;
constexpr uint32_t BLOCK = 256;

// The 4-byte state of a file channel's buffer.
struct BufferState {
    uint8_t pos = 0;
    uint8_t fill = 0;
    uint8_t extent = 0;
    uint8_t flags = 0;
};

// A slot of the channel table. [handle] is -1 when the slot is empty.
struct Slot {
    int handle = -1;
    OpenMode mode = OpenMode::In;
    dev_t device = 0;
    ino_t inode = 0;
};

Slot s_slots[LAST_CHANNEL + 1];
BufferState s_states[LAST_CHANNEL + 1 - FIRST_FILE_CHANNEL];
uint8_t s_exec = 0;
uint8_t s_spool = 0;

// The descriptor of @hfile%(: one dimension of 13 integer elements.
constexpr uint32_t TABLE_ELEMENTS = vb::CHANNEL_TABLE + 5;

void publish_handle(int32_t channel, int handle)
{
    set_vb_word(TABLE_ELEMENTS + 4 * uint32_t(channel), handle < 0 ? 0 : uint32_t(handle));
}

uint8_t* buffer_of(int32_t channel)
{
    return address_of(g_memory.base + workspace::CHANNEL_BUFFERS + BLOCK * uint32_t(channel - FIRST_FILE_CHANNEL));
}

BufferState& state_of(int32_t channel)
{
    return s_states[channel - FIRST_FILE_CHANNEL];
}

bool is_open(int32_t channel)
{
    return channel >= 1 && channel <= LAST_CHANNEL && s_slots[channel].handle >= 0;
}

// The handle of the open [channel]; "Invalid channel" for a bad number or
// an empty slot.
int handle_of(int32_t channel)
{
    if (!is_open(channel)) [[unlikely]]
        raise(Error::InvalidChannel);
    return s_slots[channel].handle;
}

// The handle of the open file channel [channel]: serial ports have no
// position.
int file_handle_of(int32_t channel)
{
    int handle = handle_of(channel);
    if (channel < FIRST_FILE_CHANNEL)
        raise(Error::InvalidChannel);
    return handle;
}

off_t seek(int handle, off_t offset, int whence)
{
    off_t at = lseek(handle, offset, whence);
    if (at < 0)
        raise_file_error(errno);
    return at;
}

// Reads up to [size] bytes, as many as the file holds.
ssize_t read_fully(int handle, uint8_t* to, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(handle, to + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// Writes all [size] bytes; false, errno set, when that fails.
bool write_fully(int handle, uint8_t const* from, size_t size)
{
    while (size > 0) {
        ssize_t n = write(handle, from, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        from += n;
        size -= size_t(n);
    }
    return true;
}

// Writes a dirty buffer back to the file. On failure the state is left as
// it was, the buffer still dirty and the system position at the end of the
// buffered block.
void flush(int32_t channel)
{
    BufferState& s = state_of(channel);
    uint8_t flags = s.flags;
    s.flags = 0;
    if (!(flags & DIRTY))
        return;
    int handle = s_slots[channel].handle;
    off_t start = lseek(handle, 0, SEEK_CUR);
    if (flags & VALID)
        start -= s.fill ? s.fill : BLOCK;
    uint32_t count = s.extent ? s.extent : BLOCK;
    if (start < 0 || lseek(handle, start, SEEK_SET) < 0 || !write_fully(handle, buffer_of(channel), count)) {
        int code = start < 0 ? EINVAL : errno;
        s.flags = flags;
        if (start >= 0)
            lseek(handle, start + ((flags & VALID) ? (s.fill ? s.fill : BLOCK) : 0), SEEK_SET);
        raise_file_error(code);
    }
    s.extent = 0;
    s.fill = uint8_t(count);
    s.flags = VALID;
}

// Reads the block from the buffer position on into the buffer.
void refill(int32_t channel)
{
    BufferState& s = state_of(channel);
    int handle = s_slots[channel].handle;
    // After a flush that wrote back only part of the block, the position
    // still lies at the end of what was written: move it up to pos. pos is
    // never before fill here, and 256 is kept as 0, so the distance is the
    // difference of the two bytes.
    if (s.pos != s.fill)
        seek(handle, uint8_t(s.pos - s.fill), SEEK_CUR);
    uint8_t* buffer = buffer_of(channel);
    ssize_t n = read_fully(handle, buffer, BLOCK);
    if (n < 0)
        raise_file_error(errno);
    size_t got = std::min(size_t(n), size_t(BLOCK));
    s = {};
    std::memset(buffer + got, 0, BLOCK - got);
    s.fill = uint8_t(got);
    if (got != 0)
        s.flags = VALID;
}

uint32_t file_pointer(int32_t channel)
{
    BufferState const& s = state_of(channel);
    int64_t at = seek(s_slots[channel].handle, 0, SEEK_CUR);
    at -= s.fill ? s.fill : (s.flags & VALID) ? BLOCK : 0;
    at += s.pos ? s.pos : (s.flags & (VALID | DIRTY)) ? BLOCK : 0;
    return uint32_t(at);
}

uint64_t file_size(int handle)
{
    struct stat st;
    if (fstat(handle, &st) != 0)
        raise_file_error(errno);
    return uint64_t(st.st_size);
}

// Empties [channel]'s slot and closes its handle; the buffer is flushed
// first for a file. The slot is freed even when the flush fails, so that a
// failing channel can always be closed; the error follows.
void close_slot(int32_t channel)
{
    Slot& slot = s_slots[channel];
    std::optional<BasicError> failure;
    if (channel >= FIRST_FILE_CHANNEL) {
        try {
            flush(channel);
        } catch (BasicError const& e) {
            failure = e;
        }
        state_of(channel) = {};
    }
    int handle = slot.handle;
    slot = {};
    publish_handle(channel, -1);
    if (channel == s_exec)
        s_exec = 0;
    if (channel == s_spool)
        set_spool(0);
    if (channel < FIRST_FILE_CHANNEL)
        close_serial(handle);
    else if (close(handle) != 0 && !failure)
        raise_file_error(errno);
    if (failure)
        raise(failure->number, failure->message);
}

void close_quietly(int32_t channel)
{
    try {
        close_slot(channel);
    } catch (BasicError const&) {
    }
}

// The first free slot from [first] to [last], or 0.
int32_t free_slot(int32_t first, int32_t last)
{
    for (int32_t n = first; n <= last; ++n)
        if (s_slots[n].handle < 0)
            return n;
    return 0;
}

}

std::string choose_file_name()
{
    if (host_kind() != HostKind::Window)
        raise(Error::Escape);
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        raise(Error::Escape);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char const* argv[] = { "zenity", "--file-selection", nullptr };
    pid_t child;
    int failure = posix_spawnp(&child, "zenity", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    std::string chosen;
    if (failure == 0) {
        char part[256];
        ssize_t n;
        while ((n = read(pipe_ends[0], part, sizeof part)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                chosen.append(part, size_t(n));
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            chosen.clear();
    }
    close(pipe_ends[0]);
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r'))
        chosen.pop_back();
    if (chosen.empty() || chosen.size() > 255)
        raise(Error::Escape);
    return chosen;
}

namespace {

// True when another channel holds the file [st] open for writing: a file
// open for writing is shared with readers only, as two buffers writing one
// file would overwrite each other's data.
bool open_for_writing_elsewhere(struct stat const& st)
{
    for (int32_t n = FIRST_FILE_CHANNEL; n <= LAST_CHANNEL; ++n) {
        Slot const& slot = s_slots[n];
        if (slot.handle >= 0 && slot.mode != OpenMode::In && slot.device == st.st_dev && slot.inode == st.st_ino)
            return true;
    }
    return false;
}

// Opens the file [path]: the handle, or -1.
int open_file(std::string const& path, OpenMode mode)
{
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (mode != OpenMode::In) {
        if (exists && (is_locked(path) || open_for_writing_elsewhere(st)))
            return -1;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::In:
        flags |= O_RDONLY;
        break;
    case OpenMode::Out:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case OpenMode::Up:
        flags |= O_RDWR;
        break;
    }
    int handle = open(path.c_str(), flags, 0666);
    if (handle < 0)
        return -1;
    // A folder is no file to read.
    if (fstat(handle, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(handle);
        return -1;
    }
    return handle;
}

// The device name of [name]: its fifth character is a colon and its first
// four are not NUL (COM1: and the like).
bool is_device_name(std::string const& name)
{
    return name.size() >= 5 && name[4] == ':' && name.find('\0') >= 4;
}

// Reads the channel number after "#", [p] at the "#" or spaces before it.
int32_t hash_channel(uint8_t const*& p)
{
    skip_spaces(p);
    if (*p != '#')
        raise(Error::MissingHash);
    ++p;
    return eval_factor_integer(p);
}

Packed open_function(uint8_t const*& p, OpenMode mode)
{
    StringRef name = eval_factor_string(p);
    return pack_integer(open_channel(name, mode));
}

}

void initialise_channels()
{
    for (int32_t n = 0; n <= LAST_CHANNEL; ++n)
        s_slots[n] = {};
    for (BufferState& s : s_states)
        s = {};
    s_exec = 0;
    s_spool = 0;
    g_variable_block[vb::CHANNEL_TABLE] = 1;
    set_vb_word(vb::CHANNEL_TABLE + 1, LAST_CHANNEL + 1);
    for (int32_t n = 1; n <= LAST_CHANNEL; ++n)
        publish_handle(n, -1);
    set_vb_word(TABLE_ELEMENTS, g_memory.base + workspace::CHANNEL_BUFFERS);
}

std::string open_name(StringRef text, bool* appended)
{
    if (appended)
        *appended = false;
    uint8_t const* p = text.text;
    uint8_t const* end = p + text.length;
    if (uint8_t const* cr = static_cast<uint8_t const*>(std::memchr(p, CR, text.length)))
        end = cr;
    while (p < end && *p == ' ')
        ++p;
    std::string name;
    while (p < end) {
        uint8_t c = *p++;
        if (c == '|')
            c = translate_escape(p, end);
        name += char(c);
        if (name.size() > 255)
            raise(Error::BadName);
    }
    size_t last = name.find_last_of("\\/:");
    last = last == std::string::npos ? 0 : last + 1;
    if (!name.empty() && name.find('.', last) == std::string::npos) {
        if (name.size() >= 252)
            raise(Error::BadName);
        name += ".ZUB";
        if (appended)
            *appended = true;
    }
    return name;
}

std::string host_path(std::string const& name)
{
    // A name ending in a dot asks for no extension: the dot is not part of
    // the file's name ("README." is README).
    std::string path;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i] == '\\' ? '/' : name[i];
        if (c == '.' && (i + 1 == name.size() || name[i + 1] == '/' || name[i + 1] == '\\')) {
            size_t start = path.find_last_of('/');
            start = start == std::string::npos ? 0 : start + 1;
            if (path.find_first_not_of('.', start) != std::string::npos)
                continue;
        }
        path += c;
    }
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) == 0)
        return path;
    // Walk the components: each one that does not exist as written takes
    // the first entry of its folder that matches it without regard to case.
    std::string resolved;
    size_t at = 0;
    if (path[0] == '/') {
        resolved = "/";
        at = 1;
    }
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(at, slash - at);
        std::string candidate = resolved + part;
        if (!part.empty() && part != "." && part != ".." && lstat(candidate.c_str(), &st) != 0) {
            DIR* folder = opendir(resolved.empty() ? "." : resolved.c_str());
            if (!folder)
                return path;
            bool found = false;
            while (dirent* entry = readdir(folder)) {
                if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                    candidate = resolved + entry->d_name;
                    found = true;
                    break;
                }
            }
            closedir(folder);
            if (!found)
                return path;
        }
        resolved = candidate;
        if (slash == path.size())
            break;
        resolved += '/';
        at = slash + 1;
    }
    return resolved;
}

bool is_open_on_channel(std::string const& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    for (int32_t n = FIRST_FILE_CHANNEL; n <= LAST_CHANNEL; ++n) {
        Slot const& slot = s_slots[n];
        if (slot.handle >= 0 && slot.device == st.st_dev && slot.inode == st.st_ino)
            return true;
    }
    return false;
}

bool is_locked(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0;
}

int32_t open_channel(StringRef text, OpenMode mode)
{
    bool appended;
    std::string name = open_name(text, &appended);
    if (name.empty())
        name = choose_file_name();
    else if (is_device_name(name)) {
        if (appended)
            name.resize(name.size() - 4);
        int handle = open_serial(name);
        if (handle < 0)
            return 0;
        int32_t channel = free_slot(1, FIRST_FILE_CHANNEL - 1);
        if (channel == 0) {
            close_serial(handle);
            raise(Error::TooManyOpenFiles);
        }
        s_slots[channel] = Slot { handle, OpenMode::Up, 0, 0 };
        publish_handle(channel, handle);
        return channel;
    }
    int handle = open_file(host_path(name), mode);
    if (handle < 0)
        return 0;
    int32_t channel = free_slot(FIRST_FILE_CHANNEL, LAST_CHANNEL);
    if (channel == 0) {
        close(handle);
        raise(Error::TooManyOpenFiles);
    }
    struct stat st {};
    fstat(handle, &st);
    s_slots[channel] = Slot { handle, mode, st.st_dev, st.st_ino };
    state_of(channel) = {};
    publish_handle(channel, handle);
    return channel;
}

uint8_t channel_get(int32_t channel, bool& at_end)
{
    at_end = false;
    int handle = handle_of(channel);
    if (channel < FIRST_FILE_CHANNEL)
        return serial_get(handle);
    BufferState& s = state_of(channel);
    uint8_t* buffer = buffer_of(channel);
    if (s.pos != s.fill) [[likely]] {
        if (s.flags & VALID) [[likely]]
            return buffer[s.pos++];
        // A buffer of bytes written at the end of the file, with nothing
        // read into it: the position is at the end, and stays there.
        at_end = true;
        return 0;
    }
    flush(channel);
    refill(channel);
    if (s.flags & VALID)
        return buffer[s.pos++];
    at_end = true;
    return 0;
}

uint8_t channel_get(int32_t channel)
{
    bool at_end;
    return channel_get(channel, at_end);
}

void channel_put(int32_t channel, uint8_t byte)
{
    int handle = handle_of(channel);
    if (channel < FIRST_FILE_CHANNEL) {
        serial_put(handle, byte);
        return;
    }
    BufferState& s = state_of(channel);
    if (s.pos == s.fill) [[unlikely]] {
        // The block around the write position is read first, so that the
        // bytes already in the file there survive.
        flush(channel);
        refill(channel);
    }
    buffer_of(channel)[s.pos++] = byte;
    s.extent = s.pos;
    s.flags |= DIRTY;
}

uint32_t channel_pointer(int32_t channel)
{
    file_handle_of(channel);
    return file_pointer(channel);
}

void set_channel_pointer(int32_t channel, int32_t position)
{
    int handle = file_handle_of(channel);
    flush(channel);
    state_of(channel) = {};
    // A position below 0 is no place in a file.
    if (position < 0)
        raise(Error::UnknownError);
    seek(handle, position, SEEK_SET);
    if (uint64_t(position) > file_size(handle)) {
        if (s_slots[channel].mode == OpenMode::In)
            raise(Error::AccessDenied);
        if (ftruncate(handle, position) != 0)
            raise_file_error(errno);
    }
}

uint32_t channel_extent(int32_t channel)
{
    int handle = handle_of(channel);
    if (channel < FIRST_FILE_CHANNEL)
        return serial_waiting(handle);
    uint64_t size = file_size(handle);
    uint32_t at = file_pointer(channel);
    return size > at ? uint32_t(size) : at;
}

bool channel_at_end(int32_t channel)
{
    file_handle_of(channel);
    BufferState const& s = state_of(channel);
    // A full block with bytes still to read.
    if (s.fill == 0 && (s.flags & VALID) && s.pos != 0)
        return false;
    return channel_pointer(channel) >= channel_extent(channel);
}

void close_channel(int32_t channel)
{
    if (channel != 0) {
        handle_of(channel);
        close_slot(channel);
        return;
    }
    for (int32_t n = FIRST_FILE_CHANNEL; n <= LAST_CHANNEL; ++n)
        if (is_open(n) && n != s_exec && n != s_spool)
            close_quietly(n);
    for (int32_t n = 1; n < FIRST_FILE_CHANNEL; ++n)
        if (is_open(n))
            close_quietly(n);
}

void close_every_channel()
{
    s_exec = 0;
    set_spool(0);
    for (int32_t n = 1; n <= LAST_CHANNEL; ++n)
        if (is_open(n))
            close_quietly(n);
}

uint8_t exec_channel()
{
    return s_exec;
}

void set_exec_channel(uint8_t channel)
{
    s_exec = channel;
}

std::optional<uint8_t> read_exec_byte()
{
    if (s_exec == 0)
        return std::nullopt;
    uint8_t channel = s_exec;
    uint8_t byte = channel_get(channel);
    if (!is_open(channel) || channel_at_end(channel))
        close_exec_channel();
    return byte;
}

void close_exec_channel()
{
    uint8_t channel = s_exec;
    s_exec = 0;
    if (is_open(channel))
        close_quietly(channel);
}

uint8_t spool_channel()
{
    return s_spool;
}

void set_spool(uint8_t channel)
{
    s_spool = channel;
    set_spool_channel(channel);
}

[[gnu::cold, gnu::noinline]] void exec_ptr_assign(uint8_t const*& p)
{
    int32_t channel = hash_channel(p);
    skip_spaces(p);
    if (*p != '=')
        raise(Error::Mistake);
    ++p;
    set_channel_pointer(channel, eval_integer(p));
}

// The channel functions of the evaluator's table.

Packed fn_openin(uint8_t const*& p)
{
    return open_function(p, OpenMode::In);
}

Packed fn_openout(uint8_t const*& p)
{
    return open_function(p, OpenMode::Out);
}

Packed fn_openup(uint8_t const*& p)
{
    return open_function(p, OpenMode::Up);
}

Packed fn_bget(uint8_t const*& p)
{
    return pack_integer(channel_get(hash_channel(p)));
}

Packed fn_ptr(uint8_t const*& p)
{
    return pack_integer(int32_t(channel_pointer(hash_channel(p))));
}

Packed fn_ext(uint8_t const*& p)
{
    return pack_integer(int32_t(channel_extent(hash_channel(p))));
}

Packed fn_eof(uint8_t const*& p)
{
    return pack_integer(channel_at_end(hash_channel(p)) ? BASIC_TRUE : BASIC_FALSE);
}

Packed fn_get_string_channel(uint8_t const*& p)
{
    int32_t channel = hash_channel(p);
    uint8_t* acc = string_accumulator();
    uint32_t length = 0;
    while (length < MAX_STRING) {
        uint8_t c = channel_get(channel);
        if (c == 10 || c == CR || c == 0)
            break;
        acc[length++] = c;
    }
    return pack_string(StringRef { acc, length });
}

}
