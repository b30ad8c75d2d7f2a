#pragma once
// The printer: a cursor on the printer's page, its margins and font, and the
// print jobs. While the printer is enabled (VDU 2) every printable byte is
// also drawn on the printer's page and the cursor-movement codes move the
// printer's cursor (printer_character and printer_control, declared in
// screen/vdu.h, are defined here).
//
// Pages are drawn as PDF at the printer's resolution, in device pixels, and
// each page is its own job: it starts at the first character drawn on it
// and is sent when the page ends (a form feed: VDU 12, the bottom margin,
// the end of the run). The printer is the system's default print
// destination, looked up when the printer is first used; with none, printing
// does nothing. A file given by set_printer_file takes its place, each page
// being added to that PDF file.

#include <cstdint>
#include <string>

namespace zub {

// Makes the PDF file [name] the printer in place of the default
// destination (the --print-to option; before the interpreter starts).
void set_printer_file(std::string const& name);

// The end of a run: a job still open gets its form feed, the printer is
// disabled (the prompt that follows is not printed), and a file being
// printed to is completed.
void printer_end_of_run();

// The interpreter's shutdown: ends an open job, completes the file and
// releases the printer font.
void printer_shut_down();

// The star commands; [args] is the text after the command, ended by CR.
// *PRINTER name: selects the print destination [name] (error "No such
// printer" when there is none, leaving no printer selected).
void printer_command(uint8_t const* args);
// *PRINTERFONT name[,size[,style]]: the printer's font, as *FONT makes
// screen fonts (error "No such font").
void printer_font_command(uint8_t const* args);
// *MARGINS left,bottom,right,top: the margins in millimetres from the edges
// of the printable area.
void margins_command(uint8_t const* args);

}
