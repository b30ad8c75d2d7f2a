#pragma once
// PRINT, INPUT, DATA and READ, and the small output statements: PRINT and
// its print list, INPUT and INPUT LINE, READ and RESTORE, the channel forms
// PRINT#, INPUT# (READ#), BPUT# and CLOSE#, VDU, WIDTH and CLS.
//
// The DATA pointer (variable block) addresses a DATA token, the "," or CR
// that ends the last item read, or the CR of the program's last line when
// the program has no DATA.

#include <cstdint>

namespace zub {

// Statement handlers: [p] is after the keyword (spaces skipped) and is left
// at the end of the statement.
void exec_print(uint8_t const*& p);
// [line] is set for INPUT LINE and LINE INPUT.
void exec_input(uint8_t const*& p, bool line);
void exec_read(uint8_t const*& p);
void exec_restore(uint8_t const*& p);
void exec_vdu(uint8_t const*& p);
void exec_width(uint8_t const*& p);
void exec_cls(uint8_t const*& p);
void exec_bput(uint8_t const*& p);
void exec_close(uint8_t const*& p);

// RESTORE without a line number: the DATA pointer moves to the first DATA
// line of the main program (RUN and CLEAR do this too).
void restore_data();

}
