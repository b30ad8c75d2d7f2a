#include "screen/printer.h"

#include "core/errors.h"
#include "screen/cairo_library.h"
#include "screen/cups_library.h"
#include "screen/font.h"
#include "screen/modes.h"
#include "screen/vdu.h"
#include "values/evaluator.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace zub {

namespace {

constexpr uint8_t CR = 13;
constexpr char const* DOCUMENT_NAME = "ZUB BASIC output";

// A file printer, and a destination that does not say: an A4 page at 600
// dots per inch, all of it printable.
constexpr double DEFAULT_DPI = 600;
constexpr double A4_WIDTH_MM = 210;
constexpr double A4_HEIGHT_MM = 297;
constexpr double POINTS_PER_INCH = 72;
constexpr double MM_PER_INCH = 25.4;

// The printer's own font: a monospace face at 12 points, ten characters to
// the inch.
constexpr char const* DEFAULT_FAMILY = "monospace";
constexpr double DEFAULT_POINTS = 12;

// Font heights are kept below this many device pixels (a page's height at
// 2400 dots per inch), so that a huge *PRINTERFONT size stays drawable.
constexpr int32_t MAX_FONT_PIXELS = 28000;

enum class DeviceKind : uint8_t { None, Destination, File };

struct Device {
    DeviceKind kind = DeviceKind::None;
    std::string name;          // the destination's name
    double dpi_x = DEFAULT_DPI;
    double dpi_y = DEFAULT_DPI;
    double page_width = 0;     // the page, in points
    double page_height = 0;
    double area_x = 0;         // the printable area's top left on the page, in points
    double area_y = 0;
    int32_t width = 0;         // the printable area in device pixels
    int32_t height = 0;
};

struct Printer {
    bool resolved = false;     // the default destination has been looked up
    std::string file_name;     // --print-to
    Device device;

    // The font: *PRINTERFONT's face, else the default face.
    cairo_font_face_t* default_face = nullptr;
    cairo_font_face_t* own_face = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
    double font_size = 0;      // the em, in device pixels
    double ascent = 0;
    bool underline = false;

    int32_t char_width = 1;
    int32_t line_height = 1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t left = 0;
    int32_t right = 0;         // exclusive
    int32_t top = 0;
    int32_t bottom = 0;        // exclusive

    bool job = false;
    cairo_surface_t* page = nullptr;  // a destination job's page
    cairo_t* context = nullptr;
    std::vector<uint8_t> pdf;         // a destination job's document
    cairo_surface_t* file = nullptr;  // the --print-to document, all its pages
    bool file_failed = false;
};

Printer s_printer;

int32_t mm_to_pixels(uint32_t mm, double dpi)
{
    return int32_t(int64_t(mm) * 10 * int64_t(dpi) / 254);
}

Device page_device(DeviceKind kind, double width_mm, double height_mm, double dpi_x, double dpi_y)
{
    Device d;
    d.kind = kind;
    d.dpi_x = dpi_x;
    d.dpi_y = dpi_y;
    d.page_width = width_mm / MM_PER_INCH * POINTS_PER_INCH;
    d.page_height = height_mm / MM_PER_INCH * POINTS_PER_INCH;
    d.width = int32_t(width_mm / MM_PER_INCH * dpi_x);
    d.height = int32_t(height_mm / MM_PER_INCH * dpi_y);
    return d;
}

// The print destination [name] (null: the default one) with its default
// paper, printable area and resolution; empty when there is none, or when
// the print server's or the drawing library is missing.
std::optional<Device> open_destination(char const* name)
{
    if (!cups_library() || !cairo_library())
        return std::nullopt;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
    if (!dest)
        return std::nullopt;
    double dpi_x = DEFAULT_DPI, dpi_y = DEFAULT_DPI;
    cups_size_t size {};
    bool sized = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        sized = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0
            && size.length > 0;
        if (ipp_attribute_t* r = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            ipp_res_t units;
            int y = 0;
            int x = ippGetResolution(r, 0, &y, &units);
            double scale = units == IPP_RES_PER_CM ? 2.54 : 1;
            if (x > 0 && y > 0) {
                dpi_x = std::clamp(x * scale, 72.0, 2400.0);
                dpi_y = std::clamp(y * scale, 72.0, 2400.0);
            }
        }
        cupsFreeDestInfo(info);
    }
    Device d;
    if (sized) {
        // Sizes come in hundredths of a millimetre; the printable area is
        // the paper less its unprintable edges.
        double width_mm = size.width / 100.0, height_mm = size.length / 100.0;
        double area_width = std::max(1, size.width - size.left - size.right) / 100.0;
        double area_height = std::max(1, size.length - size.top - size.bottom) / 100.0;
        d = page_device(DeviceKind::Destination, area_width, area_height, dpi_x, dpi_y);
        d.page_width = width_mm / MM_PER_INCH * POINTS_PER_INCH;
        d.page_height = height_mm / MM_PER_INCH * POINTS_PER_INCH;
        d.area_x = size.left / 100.0 / MM_PER_INCH * POINTS_PER_INCH;
        d.area_y = size.top / 100.0 / MM_PER_INCH * POINTS_PER_INCH;
    } else {
        d = page_device(DeviceKind::Destination, A4_WIDTH_MM, A4_HEIGHT_MM, dpi_x, dpi_y);
    }
    d.name = dest->name;
    cupsFreeDests(1, dest);
    return d;
}

// The installed face of [family] nearest to the style asked for; null when
// none is found, or with [exact] when the nearest is of another family.
cairo_font_face_t* find_face(char const* family, bool bold, bool italic, bool exact)
{
    if (!cairo_library() || !FcInit())
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    cairo_font_face_t* face = nullptr;
    if (!exact || has_family(match, family))
        face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        face = nullptr;
    }
    return face;
}

cairo_font_options_t* font_options()
{
    // Unhinted metrics: advances are the same on every page and device.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    return options;
}

cairo_scaled_font_t* scale_face(cairo_font_face_t* face, double size)
{
    cairo_matrix_t matrix, identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = font_options();
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    return scaled;
}

cairo_font_face_t* current_face()
{
    Printer& s = s_printer;
    if (s.own_face)
        return s.own_face;
    if (!s.default_face)
        s.default_face = find_face(DEFAULT_FAMILY, false, false, false);
    // Without fontconfig's answer, the face cairo itself picks.
    if (!s.default_face)
        s.default_face = cairo_toy_font_face_create(DEFAULT_FAMILY, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    return s.default_face;
}

// The character width and line height of the current font at [size].
void set_font(double size)
{
    Printer& s = s_printer;
    if (s.scaled)
        cairo_scaled_font_destroy(s.scaled);
    s.scaled = nullptr;
    s.font_size = size;
    s.char_width = 1;
    s.line_height = 1;
    s.ascent = 0;
    cairo_font_face_t* face = current_face();
    if (!face)
        return;
    s.scaled = scale_face(face, size);
    cairo_font_extents_t font;
    cairo_text_extents_t x;
    cairo_scaled_font_extents(s.scaled, &font);
    cairo_scaled_font_text_extents(s.scaled, "x", &x);
    // Never below one pixel: the movement codes divide by the width.
    s.char_width = std::max(1, int32_t(std::lround(x.x_advance)));
    s.line_height = std::max(1, int32_t(std::lround(font.height)));
    s.ascent = font.ascent;
    if (s.context) {
        cairo_set_font_face(s.context, face);
        cairo_set_font_size(s.context, size);
    }
}

void full_area()
{
    Printer& s = s_printer;
    s.left = 0;
    s.top = 0;
    s.right = s.device.width;
    s.bottom = s.device.height;
}

// The first use: the file of --print-to, else the default destination, with
// the default font and margins of 10 mm.
void resolve()
{
    Printer& s = s_printer;
    if (s.resolved) [[likely]]
        return;
    s.resolved = true;
    if (!s.file_name.empty()) {
        if (cairo_library())
            s.device = page_device(DeviceKind::File, A4_WIDTH_MM, A4_HEIGHT_MM, DEFAULT_DPI, DEFAULT_DPI);
        else
            std::fprintf(stderr, "zubrun: cannot print to %s: libcairo.so.2 is not installed\n", s.file_name.c_str());
    } else if (auto d = open_destination(nullptr)) {
        s.device = *d;
    }
    if (s.device.kind == DeviceKind::None)
        return;
    set_font(DEFAULT_POINTS * s.device.dpi_y / POINTS_PER_INCH);
    s.left = mm_to_pixels(10, s.device.dpi_x);
    s.top = mm_to_pixels(10, s.device.dpi_y);
    s.right = s.device.width - s.left;
    s.bottom = s.device.height - s.top;
}

cairo_status_t append_to_document(void* closure, unsigned char const* data, unsigned int length)
{
    auto* pdf = static_cast<std::vector<uint8_t>*>(closure);
    pdf->insert(pdf->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void set_title(cairo_surface_t* surface)
{
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, DOCUMENT_NAME);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "zubrun");
}

void start_job()
{
    Printer& s = s_printer;
    if (s.job)
        return;
    s.job = true;
    Device const& d = s.device;
    cairo_surface_t* surface;
    if (d.kind == DeviceKind::File) {
        if (!s.file) {
            s.file = cairo_pdf_surface_create(s.file_name.c_str(), d.page_width, d.page_height);
            set_title(s.file);
        }
        surface = s.file;
    } else {
        s.pdf.clear();
        s.page = cairo_pdf_surface_create_for_stream(append_to_document, &s.pdf, d.page_width, d.page_height);
        set_title(s.page);
        surface = s.page;
    }
    s.context = cairo_create(surface);
    cairo_translate(s.context, d.area_x, d.area_y);
    cairo_scale(s.context, POINTS_PER_INCH / d.dpi_x, POINTS_PER_INCH / d.dpi_y);
    cairo_set_source_rgb(s.context, 0, 0, 0);
    cairo_font_options_t* options = font_options();
    cairo_set_font_options(s.context, options);
    cairo_font_options_destroy(options);
    if (cairo_font_face_t* face = current_face()) {
        cairo_set_font_face(s.context, face);
        cairo_set_font_size(s.context, s.font_size);
    }
    s.x = s.left;
    s.y = s.top;
}

// Sends a destination job's one-page document.
void submit(Printer& s)
{
    char const* name = s.device.name.c_str();
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name, DOCUMENT_NAME, 0, nullptr);
    if (job <= 0)
        return;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name, job, DOCUMENT_NAME, CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return;
    cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<char const*>(s.pdf.data()), s.pdf.size());
    cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
}

// Ends the page and its job: a destination's page is sent, a file's is
// added to the file.
void end_job()
{
    Printer& s = s_printer;
    if (!s.job)
        return;
    s.job = false;
    cairo_show_page(s.context);
    cairo_destroy(s.context);
    s.context = nullptr;
    if (s.device.kind == DeviceKind::File) {
        cairo_surface_flush(s.file);
        if (cairo_surface_status(s.file) != CAIRO_STATUS_SUCCESS && !s.file_failed) {
            s.file_failed = true;
            std::fprintf(stderr, "zubrun: cannot write %s\n", s.file_name.c_str());
        }
        return;
    }
    cairo_surface_finish(s.page);
    cairo_surface_destroy(s.page);
    s.page = nullptr;
    submit(s);
    s.pdf = {};
}

void form_feed()
{
    if (s_printer.device.kind == DeviceKind::None)
        return;
    // A form feed always gives a page, an empty one too.
    start_job();
    end_job();
}

void line_feed()
{
    Printer& s = s_printer;
    s.y += s.line_height;
    if (s.y + s.line_height > s.bottom)
        form_feed();
}

void line_up()
{
    Printer& s = s_printer;
    s.y -= s.line_height;
    if (s.y < s.top)
        s.y = s.top;
}

void draw_character(Printer& s, uint8_t byte)
{
    uint32_t u = unicode_of_code(byte);
    char text[5] = {};
    if (u < 0x80) {
        text[0] = char(u);
    } else if (u < 0x800) {
        text[0] = char(0xC0 | u >> 6);
        text[1] = char(0x80 | (u & 0x3F));
    } else {
        text[0] = char(0xE0 | u >> 12);
        text[1] = char(0x80 | (u >> 6 & 0x3F));
        text[2] = char(0x80 | (u & 0x3F));
    }
    int32_t advance = s.char_width;
    if (s.own_face && s.scaled && u) {
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(s.scaled, text, &extents);
        advance = std::max(0, int32_t(std::lround(extents.x_advance)));
    }
    if (u && u != ' ') {
        cairo_move_to(s.context, s.x, s.y + s.ascent);
        cairo_show_text(s.context, text);
    }
    if (s.underline) {
        double thickness = std::max(1.0, s.font_size / 16);
        cairo_rectangle(s.context, s.x, s.y + s.ascent + thickness, advance, thickness);
        cairo_fill(s.context);
    }
    s.x += advance;
}

// A decimal number after spaces, held at a million.
uint32_t read_number(uint8_t const*& p)
{
    skip_spaces(p);
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = std::min<uint32_t>(value * 10 + uint32_t(*p++ - '0'), 1000000);
    return value;
}

void release_font()
{
    Printer& s = s_printer;
    if (s.own_face)
        cairo_font_face_destroy(s.own_face);
    s.own_face = nullptr;
    s.underline = false;
}

void finish_file()
{
    Printer& s = s_printer;
    if (!s.file)
        return;
    cairo_surface_finish(s.file);
    if (cairo_surface_status(s.file) != CAIRO_STATUS_SUCCESS && !s.file_failed) {
        s.file_failed = true;
        std::fprintf(stderr, "zubrun: cannot write %s\n", s.file_name.c_str());
    }
    cairo_surface_destroy(s.file);
    s.file = nullptr;
}

}

void printer_character(uint8_t byte)
{
    resolve();
    Printer& s = s_printer;
    if (s.device.kind == DeviceKind::None)
        return;
    start_job();
    draw_character(s, byte);
    if (s.x + s.char_width > s.right) {
        s.x = s.left;
        line_feed();
    }
}

void printer_control(uint8_t code)
{
    resolve();
    Printer& s = s_printer;
    switch (code) {
    case 8:
        s.x -= s.char_width;
        if (s.x < s.left) {
            s.x = (s.right / s.char_width - 1) * s.char_width;
            line_up();
        }
        break;
    case 9:
        s.x += s.char_width;
        if (s.x + s.char_width > s.right) {
            s.x = s.left;
            line_feed();
        }
        break;
    case 10:
        line_feed();
        break;
    case 11:
        line_up();
        break;
    case 12:
        form_feed();
        break;
    case 13:
        s.x = s.left;
        break;
    case 30:
        s.x = s.left;
        s.y = s.top;
        break;
    default:
        printer_character(code);
    }
}

void set_printer_file(std::string const& name)
{
    // The file is made at the first page: a *CD before then must not move it.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(name, error);
    s_printer.file_name = error ? name : path.string();
}

void printer_end_of_run()
{
    if (s_printer.job)
        form_feed();
    // The prompt after the run is for the screen: printed, it would take a
    // sheet of its own.
    vdu_variables().vdu_flags &= uint8_t(~vdu_flag::PRINTER);
    finish_file();
}

void printer_shut_down()
{
    printer_end_of_run();
    release_font();
    Printer& s = s_printer;
    if (s.scaled)
        cairo_scaled_font_destroy(s.scaled);
    s.scaled = nullptr;
}

void printer_command(uint8_t const* args)
{
    std::string name = read_font_name(args);
    resolve();
    Printer& s = s_printer;
    // What is on the old printer's page goes to the old printer.
    if (s.job)
        form_feed();
    release_font();
    s.device = Device {};
    std::optional<Device> device;
    if (!name.empty())
        device = open_destination(name.c_str());
    if (!device)
        raise(Error::NoSuchPrinter);
    s.device = *device;
    set_font(DEFAULT_POINTS * s.device.dpi_y / POINTS_PER_INCH);
    full_area();
}

void printer_font_command(uint8_t const* args)
{
    uint8_t const* p = args;
    std::string name = read_font_name(p);
    if (name.empty())
        raise(Error::NoSuchFont);
    resolve();
    Printer& s = s_printer;
    double dpi = s.device.kind == DeviceKind::None ? DEFAULT_DPI : s.device.dpi_y;
    // A positive height is the whole line (ascent and descent), a negative
    // one the character height (the em); the default is the current line.
    int32_t height = s.line_height;
    bool bold = false, italic = false, underline = false;
    if (*p != CR) {
        if (*p == ',')
            ++p;
        uint32_t points = read_number(p);
        skip_spaces(p);
        if (*p == ',')
            ++p;
        if (points)
            height = -int32_t(std::min<int64_t>(int64_t(points) * 10 * int64_t(dpi) / 720, MAX_FONT_PIXELS));
        uint8_t style = 0;
        for (; *p != CR; ++p)
            style |= *p;
        italic = style & 8;
        underline = style & 4;
        bold = style & 2;
    }
    cairo_font_face_t* face = find_face(name.c_str(), bold, italic, true);
    if (!face)
        raise(Error::NoSuchFont);
    double size = std::clamp(-height, 1, MAX_FONT_PIXELS);
    if (height > 0) {
        cairo_scaled_font_t* unit = scale_face(face, 1);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(unit, &extents);
        cairo_scaled_font_destroy(unit);
        double line = extents.ascent + extents.descent;
        size = std::clamp(line > 0 ? height / line : height, 1.0, double(MAX_FONT_PIXELS));
    }
    release_font();
    s.own_face = face;
    s.underline = underline;
    set_font(size);
    full_area();
}

void margins_command(uint8_t const* args)
{
    resolve();
    Printer& s = s_printer;
    if (s.device.kind == DeviceKind::None)
        return;
    uint8_t const* p = args;
    uint32_t mm[4];
    for (uint32_t& value : mm) {
        value = read_number(p);
        skip_spaces(p);
        if (*p == ',')
            ++p;
    }
    s.left = mm_to_pixels(mm[0], s.device.dpi_x);
    s.bottom = s.device.height - mm_to_pixels(mm[1], s.device.dpi_y);
    s.right = s.device.width - mm_to_pixels(mm[2], s.device.dpi_x);
    s.top = mm_to_pixels(mm[3], s.device.dpi_y);
    if (s.x < s.left || s.x >= s.right || s.y < s.top || s.y >= s.bottom) {
        s.x = s.left;
        s.y = s.top;
    }
}

}
