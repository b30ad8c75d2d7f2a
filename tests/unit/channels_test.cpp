// The buffered file channels against a plain model of a file: random runs
// of BGET#, BPUT#, PTR#, EXT# and EOF# on one channel must give what the
// model gives, and the file on disk must hold the model's bytes in the end.
// Golden programs see only a few of the buffer's states; this walks through
// block boundaries, partly filled blocks and writes in the middle.

#include "tests/unit/check.h"

#include "core/errors.h"
#include "core/memory.h"
#include "engine/interpreter.h"
#include "files/channels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zub;

namespace {

// The folder the tests work in, removed at the end.
char s_folder[] = "/tmp/zub-channels-XXXXXX";

// Reserves the memory and makes the temporary folder on the first call only, while
// initialise_channels runs on every call. The chdir matters: the tests and file_bytes use bare
// file names, which then resolve inside the folder.
void prepare()
{
    static bool ready = false;
    if (!ready) {
        char const* failure = nullptr;
        CHECK(reserve_interpreter_memory(&failure));
        CHECK(mkdtemp(s_folder) != nullptr);
        CHECK(chdir(s_folder) == 0);
        // rmdir succeeds only on an empty folder, so each test removes its files itself.
        std::atexit([] { rmdir(s_folder); });
        ready = true;
    }
    initialise_channels();
}

// Names go in without an extension, yet the files on disk end in ".ZUB": text("model") opens
// "model.ZUB". The StringRef points at the caller's literal.
StringRef text(char const* name)
{
    return StringRef { reinterpret_cast<uint8_t const*>(name), uint32_t(std::strlen(name)) };
}

// Reads through a stream of its own, so it sees only what has reached the disk; call it after
// close_channel. A missing file gives an empty vector.
std::vector<uint8_t> file_bytes(char const* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A small deterministic generator, so that a failure repeats.
struct Random {
    uint32_t state;
    uint32_t next()
    {
        // Arithmetic wraps at 2^32, where the lowest bits of such a sequence repeat quickly, so
        // next() drops eight of them. Seed 1 gives state 1015568748 and next() 3967065; below(100)
        // is then 65, so that run starts with writes.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// One random run of [steps] operations with [seed] on a file that starts
// with [initial] bytes, opened with OPENUP.
void random_run(uint32_t seed, uint32_t initial, int steps)
{
    prepare();
    std::vector<uint8_t> model(initial);
    // The pattern wraps at 256 (index 36 gives 255, index 37 gives 6) and, 7 being odd, repeats
    // only after 256 bytes, so a read from a slightly wrong position shows.
    for (uint32_t i = 0; i < initial; ++i)
        model[i] = uint8_t(i * 7 + 3);
    {
        // The inner scope closes the stream, which puts the bytes on disk before the channel opens
        // the file.
        std::ofstream out("model.ZUB", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(model.data()), std::streamsize(model.size()));
    }
    int32_t channel = open_channel(text("model"), OpenMode::Up);
    // Holds only if the run before gave its channel back.
    CHECK_EQ(channel, FIRST_FILE_CHANNEL);
    Random random { seed };
    size_t pointer = 0;
    int mismatches = 0;
    for (int step = 0; step < steps && mismatches < 5; ++step) {
        uint32_t kind = random.below(100);
        if (kind < 40) {
            // A run of reads.
            for (uint32_t n = random.below(300) + 1; n > 0; --n) {
                // At the end the model gives 0 and stays where it is, so BGET# there must neither
                // fail nor advance.
                uint8_t expected = pointer < model.size() ? model[pointer] : 0;
                if (pointer < model.size())
                    ++pointer;
                uint8_t got = channel_get(channel);
                if (got != expected) {
                    std::printf("  seed %u step %d: BGET gave %d, not %d\n", seed, step, got, expected);
                    ++mismatches;
                    break;
                }
            }
        } else if (kind < 80) {
            // A run of writes.
            for (uint32_t n = random.below(300) + 1; n > 0; --n) {
                uint8_t byte = uint8_t(random.next());
                // The pointer never passes the model's end, so this grows it by exactly one byte;
                // a write in the middle leaves the length alone.
                if (pointer >= model.size())
                    model.resize(pointer + 1);
                model[pointer++] = byte;
                channel_put(channel, byte);
            }
        } else if (kind < 92) {
            // Targets run from 0 to 299 past the end, so some moves extend the file.
            uint32_t to = random.below(uint32_t(model.size()) + 300);
            set_channel_pointer(channel, int32_t(to));
            pointer = to;
            // Moving past the end lengthens the file at once, with zeros: from size 10, a move to
            // 25 adds 15 of them and EXT# must say 25.
            if (pointer > model.size())
                model.resize(pointer);
        } else {
            uint32_t ptr = channel_pointer(channel), ext = channel_extent(channel);
            bool eof = channel_at_end(channel);
            if (ptr != pointer || ext != model.size() || eof != (pointer >= model.size())) {
                std::printf("  seed %u step %d: PTR %u EXT %u EOF %d, not %zu %zu %d\n", seed, step, ptr, ext, eof,
                            pointer, model.size(), pointer >= model.size());
                ++mismatches;
            }
        }
    }
    CHECK_EQ(mismatches, 0);
    CHECK_EQ(channel_pointer(channel), uint32_t(pointer));
    CHECK_EQ(channel_extent(channel), uint32_t(model.size()));
    close_channel(channel);
    CHECK(file_bytes("model.ZUB") == model);
    std::remove("model.ZUB");
}

}

TEST(random_runs_on_an_empty_file)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
        random_run(seed, 0, 400);
}

TEST(random_runs_on_a_file_with_data)
{
    // Starting sizes run from 2037 to 3880 bytes, none a multiple of 256.
    for (uint32_t seed = 21; seed <= 40; ++seed)
        random_run(seed, seed * 97, 400);
}

TEST(reading_after_writing_at_the_end_stays_at_the_end)
{
    prepare();
    int32_t channel = open_channel(text("tail"), OpenMode::Out);
    for (int i = 0; i < 5; ++i)
        channel_put(channel, uint8_t('a' + i));
    bool at_end = false;
    // The failed read must not move the pointer, or the 'f' written below would land after a gap
    // instead of right after 'e'.
    CHECK_EQ(channel_get(channel, at_end), uint8_t(0));
    CHECK(at_end);
    CHECK_EQ(channel_pointer(channel), 5u);
    CHECK_EQ(channel_extent(channel), 5u);
    CHECK(channel_at_end(channel));
    channel_put(channel, 'f');
    close_channel(channel);
    CHECK(file_bytes("tail.ZUB") == std::vector<uint8_t>({ 'a', 'b', 'c', 'd', 'e', 'f' }));
    std::remove("tail.ZUB");
}

TEST(a_failed_close_frees_the_slot)
{
    prepare();
    {
        std::ofstream out("readonly.ZUB");
        out << "x";
    }
    int32_t channel = open_channel(text("readonly"), OpenMode::In);
    // Outside the try: a write to a channel opened for input must pass here, and error 189 comes
    // only from the close.
    channel_put(channel, 'y');
    uint8_t error = 0;
    try {
        close_channel(channel);
    } catch (BasicError const& e) {
        error = e.number;
    }
    CHECK_EQ(error, uint8_t(189));
    // The slot's word in the channel table must be zero although the close raised; the next open
    // then gets the same number.
    CHECK_EQ(vb_word(vb::CHANNEL_TABLE + 5 + 4 * uint32_t(channel)), 0u);
    CHECK_EQ(open_channel(text("readonly"), OpenMode::In), channel);
    close_channel(0);
    std::remove("readonly.ZUB");
}

TEST(the_exec_channel_survives_close_0_and_ends_with_its_file_or_escape)
{
    prepare();
    {
        std::ofstream out("keys.ZUB");
        out << "ab";
    }
    int32_t exec = open_channel(text("keys"), OpenMode::In);
    set_exec_channel(uint8_t(exec));
    close_channel(0);
    CHECK_EQ(exec_channel(), uint8_t(exec));
    // value_or(0) turns "no byte" into a mismatch instead of an access to an empty optional.
    CHECK_EQ(read_exec_byte().value_or(0), uint8_t('a'));
    CHECK_EQ(read_exec_byte().value_or(0), uint8_t('b'));
    // The last byte closed it: the keyboard reads again.
    CHECK_EQ(exec_channel(), uint8_t(0));
    CHECK(!read_exec_byte());
    CHECK_EQ(vb_word(vb::CHANNEL_TABLE + 5 + 4 * uint32_t(exec)), 0u);

    // The number is not kept: the last slot check uses exec, relying on this open getting the slot
    // the first one freed.
    set_exec_channel(uint8_t(open_channel(text("keys"), OpenMode::In)));
    uint8_t error = 0;
    try {
        // Raising error 17 must also close the exec channel, though its file still has unread
        // bytes.
        escape_error();
    } catch (BasicError const& e) {
        error = e.number;
    }
    CHECK_EQ(error, uint8_t(17));
    CHECK_EQ(exec_channel(), uint8_t(0));
    CHECK_EQ(vb_word(vb::CHANNEL_TABLE + 5 + 4 * uint32_t(exec)), 0u);
    std::remove("keys.ZUB");
}

ZUB_TEST_MAIN
