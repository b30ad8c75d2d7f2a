#include "host/startup.h"

#include "core/memory.h"
#include "host/sdl_library.h"
#include "host/window.h"
#include "program/source.h"
#include "program/tokens.h"
#include "screen/printer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace zub {

namespace {

int32_t read_word(uint8_t const* p)
{
    int32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

bool write_whole_file(std::string const& name, std::vector<uint8_t> const& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

// The file's name without its folders, as the window title shows it.
std::string file_title(std::string const& name)
{
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Shows a start-up failure: a message box when a window could be opened,
// standard error otherwise.
void show_failure(char const* text, bool headless)
{
    if (headless || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "ZUBWrun", text, nullptr) != 0)
        std::fprintf(stderr, "ZUBWrun: %s\n", text);
}

// The engine part of an executable: everything before an appended program.
std::optional<std::vector<uint8_t>> read_engine_image()
{
    auto self = read_whole_file("/proc/self/exe");
    if (!self)
        return std::nullopt;
    if (self->size() >= TRAILER_SIZE) {
        if (auto trailer = decode_trailer(self->data() + self->size() - TRAILER_SIZE, self->size()))
            self->resize(size_t(trailer->offset));
    }
    return self;
}

void usage_error(char const* message)
{
    std::fprintf(stderr, "zubrun: %s\nTry 'zubrun --help'.\n", message);
    std::exit(2);
}

void print_help()
{
    std::puts(
        "usage: zubrun [options] [program [arguments]]\n"
        "\n"
        "Runs a ZUB BASIC program: a tokenised program file (\".zub\" is added to a\n"
        "name without a dot) or a plain-text source ending in \".bas\".\n"
        "\n"
        "  --headless              run without a window: keys from standard input,\n"
        "                          the text output on standard output\n"
        "  --lowercase             accept keywords in lower case\n"
        "  --snapshot FILE.png     at the end of the run, write the screen as a PNG\n"
        "  --dump-text FILE        at the end of the run, write the screen's text\n"
        "  --audio-file FILE.wav   write the sound to FILE.wav instead of playing it\n"
        "  --print-to FILE.pdf     send what is printed to a PDF file, not a printer\n"
        "  --tokenise SOURCE -o FILE   write the tokenised program file of SOURCE\n"
        "  --list FILE             print a program file as text\n"
        "  --pack PROGRAM -o APP   write an executable that runs PROGRAM\n"
        "  --help                  show this text\n"
        "  --version               show the version\n"
        "  --                      end of the options: the next argument is the program\n"
        "\n"
        "The headless host is also used when ZUBRUN_HEADLESS=1 or when there is no\n"
        "display. ZUBRUN_NO_CACHE=1 runs without the engine's records of program\n"
        "text (slower, the same results). ZUBRUN_SOUNDFONT names the soundfont\n"
        "*PLAY plays MIDI files with.");
}

// Tokenises or reads [name] for the tools, reporting failures on standard
// error. Exits with 1 on failure.
std::vector<uint8_t> load_for_tool(std::string const& name, bool lower_case)
{
    std::string error;
    auto image = read_program_file(name, lower_case, error);
    if (!image) {
        if (error.empty())
            std::fprintf(stderr, "zubrun: cannot open %s\n", name.c_str());
        else
            std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return *image;
}

// Checks [image] as the interpreter will; a copy is validated so the
// original bytes are written out unchanged.
bool image_is_valid(std::vector<uint8_t> const& image)
{
    std::vector<uint8_t> copy(image);
    copy.resize(copy.size() + 3, 0);
    return validate_image(copy.data(), copy.data() + copy.size()) != nullptr;
}

int run_tokenise(std::string const& source, std::string const& output, bool lower_case)
{
    auto image = load_for_tool(source, lower_case);
    if (!write_whole_file(output, image)) {
        std::fprintf(stderr, "zubrun: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

int run_list(std::string const& name, bool lower_case)
{
    auto image = load_for_tool(name, lower_case);
    if (!image_is_valid(image)) {
        std::fprintf(stderr, "zubrun: %s: Bad program\n", name.c_str());
        return 1;
    }
    image.resize(image.size() + 3, 0);
    std::string text = list_program(image.data(), image.data() + image.size(), lower_case);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int run_pack(std::string const& program, std::string const& output, bool lower_case)
{
    auto image = load_for_tool(program, lower_case);
    if (!image_is_valid(image)) {
        std::fprintf(stderr, "zubrun: %s: Bad program\n", program.c_str());
        return 1;
    }
    if (image.size() >= MAX_IMAGE_SIZE) {
        std::fprintf(stderr, "zubrun: %s: program too large\n", program.c_str());
        return 1;
    }
    auto engine = read_engine_image();
    if (!engine) {
        std::fprintf(stderr, "zubrun: cannot read the engine's own executable\n");
        return 1;
    }
    Trailer trailer;
    trailer.lower_case = lower_case ? 1 : 0;
    trailer.offset = int32_t(engine->size());
    std::vector<uint8_t> app = std::move(*engine);
    app.insert(app.end(), image.begin(), image.end());
    auto tail = encode_trailer(trailer);
    app.insert(app.end(), tail.begin(), tail.end());
    if (!write_whole_file(output, app) || chmod(output.c_str(), 0755) != 0) {
        std::fprintf(stderr, "zubrun: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// The command-line tail the program sees as @cmd$.
std::string s_command_tail;

// Where @cmd$'s characters live: programs read them by address, so they lie
// in a read-only range of the program-visible address space of their own
// (a whole page, as an emulated processor maps whole pages).
alignas(4096) char s_command_page[4096];

void publish_command_tail()
{
    size_t length = std::min<size_t>(s_command_tail.size(), 255);
    std::memcpy(s_command_page, s_command_tail.data(), length);
    add_program_range(s_command_page, sizeof s_command_page, RangeAccess::ReadOnly);
    uint8_t* descriptor = g_variable_block + 1010;
    uint32_t address = program_address(s_command_page);
    std::memcpy(descriptor, &address, 4);
    descriptor[4] = uint8_t(length);
    descriptor[5] = 0;
}

std::string join(char** first, char** last)
{
    std::string text;
    for (char** arg = first; arg != last; ++arg) {
        if (arg != first)
            text += ' ';
        text += *arg;
    }
    return text;
}

}

std::optional<Trailer> decode_trailer(uint8_t const* bytes, uint64_t file_size)
{
    if (file_size < TRAILER_SIZE)
        return std::nullopt;
    Trailer t;
    t.width = read_word(bytes);
    t.height = read_word(bytes + 4);
    t.show = read_word(bytes + 8);
    t.lower_case = read_word(bytes + 12);
    t.reserved = read_word(bytes + 16);
    t.offset = read_word(bytes + 20);
    if (t.offset <= 0 || uint64_t(t.offset) >= file_size - TRAILER_SIZE)
        return std::nullopt;
    return t;
}

std::vector<uint8_t> encode_trailer(Trailer const& trailer)
{
    int32_t const words[6] = { trailer.width, trailer.height, trailer.show,
                               trailer.lower_case, trailer.reserved, trailer.offset };
    std::vector<uint8_t> bytes(TRAILER_SIZE);
    std::memcpy(bytes.data(), words, TRAILER_SIZE);
    return bytes;
}

std::string program_file_name(std::string name)
{
    size_t slash = name.find_last_of('/');
    size_t last = slash == std::string::npos ? 0 : slash + 1;
    if (name.find('.', last) == std::string::npos)
        name += ".zub";
    return name;
}

int startup(int argc, char** argv)
{
    bool headless = false;
    bool lower_case = false;
    std::string program, snapshot_file, dump_text_file, audio_file;
    int first_argument = argc;

    // A packed executable runs its own program: every argument belongs to
    // that program, so none is taken as an option.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    if (!self)
        return 1;
    std::optional<Trailer> trailer;
    self.seekg(0, std::ios::end);
    uint64_t self_size = uint64_t(self.tellg());
    if (self_size >= TRAILER_SIZE) {
        uint8_t bytes[TRAILER_SIZE];
        self.seekg(std::streamoff(self_size - TRAILER_SIZE));
        if (self.read(reinterpret_cast<char*>(bytes), TRAILER_SIZE))
            trailer = decode_trailer(bytes, self_size);
    }

    if (trailer) {
        s_command_tail = join(argv + 1, argv + argc);
    } else {
        std::string tokenise_source_name, list_name, pack_name, output;
        int i = 1;
        for (; i < argc; ++i) {
            std::string arg = argv[i];
            auto value = [&](char const* what) -> std::string {
                if (i + 1 >= argc)
                    usage_error((std::string(arg) + " needs " + what).c_str());
                return argv[++i];
            };
            if (arg == "--headless") {
                headless = true;
            } else if (arg == "--lowercase") {
                lower_case = true;
            } else if (arg == "--snapshot") {
                snapshot_file = value("a file name");
            } else if (arg == "--audio-file") {
                audio_file = value("a file name");
            } else if (arg == "--dump-text") {
                dump_text_file = value("a file name");
            } else if (arg == "--print-to") {
                set_printer_file(value("a file name"));
            } else if (arg == "--tokenise" || arg == "--tokenize") {
                tokenise_source_name = value("a source file");
            } else if (arg == "--list") {
                list_name = value("a program file");
            } else if (arg == "--pack") {
                pack_name = value("a program");
            } else if (arg == "-o") {
                output = value("a file name");
            } else if (arg == "--help") {
                print_help();
                return 0;
            } else if (arg == "--version") {
                std::printf("zubrun %s\n", ZUB_VERSION);
                return 0;
            } else if (arg == "--") {
                ++i;
                break;
            } else if (arg.size() > 1 && arg[0] == '-') {
                usage_error(("unknown option " + arg).c_str());
            } else {
                break;
            }
        }
        int tools = !tokenise_source_name.empty() + !list_name.empty() + !pack_name.empty();
        if (tools > 1)
            usage_error("--tokenise, --list and --pack cannot be combined");
        if (!tokenise_source_name.empty() || !pack_name.empty()) {
            if (output.empty())
                usage_error("-o FILE is needed");
            if (i < argc)
                usage_error("unexpected argument");
            return tokenise_source_name.empty() ? run_pack(pack_name, output, lower_case)
                                                : run_tokenise(tokenise_source_name, output, lower_case);
        }
        if (!list_name.empty()) {
            if (i < argc || !output.empty())
                usage_error("unexpected argument");
            return run_list(list_name, lower_case);
        }
        if (!output.empty())
            usage_error("-o is only used with --tokenise and --pack");
        if (i < argc) {
            program = argv[i];
            first_argument = i + 1;
        }
        s_command_tail = join(argv + i, argv + argc);
    }

    char const* env = std::getenv("ZUBRUN_HEADLESS");
    if (env && std::strcmp(env, "1") == 0)
        headless = true;
    char const* no_cache = std::getenv("ZUBRUN_NO_CACHE");
    if (no_cache && std::strcmp(no_cache, "1") == 0)
        g_remember_text = false;
    if (!headless && !display_available())
        headless = true;

    char const* failure = nullptr;
    if (!reserve_interpreter_memory(&failure)) {
        show_failure(failure, headless);
        return 0;
    }
    uint8_t* page = address_of(g_memory.base + WORKSPACE_SIZE);
    page[0] = 0x00;
    page[1] = 0xFF;
    page[2] = 0xFF;
    publish_command_tail();

    WindowStart start;
    start.kind = headless ? HostKind::Headless : HostKind::Window;
    start.snapshot_file = snapshot_file;
    start.dump_text_file = dump_text_file;
    start.audio_file = audio_file;
    std::vector<uint8_t> image;
    if (trailer) {
        image.resize(size_t(self_size - TRAILER_SIZE - uint64_t(trailer->offset)));
        self.seekg(trailer->offset);
        if (!self.read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()))) {
            release_interpreter_memory();
            return 1;
        }
        lower_case = trailer->lower_case != 0;
        start.width = trailer->width;
        start.height = trailer->height;
        start.show = trailer->show;
        start.title = file_title("/proc/self/exe");
        if (char const* name = realpath("/proc/self/exe", nullptr)) {
            start.title = file_title(name);
            std::free(const_cast<char*>(name));
        }
    } else {
        std::string name = program_file_name(program);
        std::string error;
        auto loaded = read_program_file(name, lower_case, error);
        if (!loaded) {
            if (!error.empty())
                std::fprintf(stderr, "%s\n", error.c_str());
            release_interpreter_memory();
            return 1;
        }
        image = std::move(*loaded);
        start.title = file_title(name);
    }
    self.close();
    (void)first_argument;

    if (image.size() < MAX_IMAGE_SIZE) {
        std::memcpy(page, image.data(), image.size());
        // Memory after a freshly loaded image reads as zero.
        std::memset(page + image.size(), 0, 3);
    } else {
        start.title = "(untitled)";
    }
    g_memory.lower_case = lower_case;
    start.no_program = page[0] == 0;

    int code = run_window(start);
    release_interpreter_memory();
    return code;
}

}
