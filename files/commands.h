#pragma once
// The star commands that act on files and folders: *DIR, *CD, *MKDIR,
// *RMDIR, *DELETE, *RENAME, *COPY, *LOCK, *UNLOCK, *LOAD, *SAVE, *EXEC,
// *SPOOL, *SPOOLON and *TYPE. Each handler takes [args], the CR-ended text
// after the command name (spaces skipped); failing system calls raise the
// file errors.
//
// A name is read as the star commands read names (quoted, or up to the
// next space); where a command takes a file, ".ZUB" is added to a name
// whose last component has no dot. *EXEC, *SPOOL, *SPOOLON and *TYPE take
// the whole rest of the line as the name, as OPENIN does. A locked file
// (*LOCK: no write permission bit) is not deleted or overwritten.

#include <cstdint>

namespace zub {

void dir_command(uint8_t const* args);
void cd_command(uint8_t const* args);
void mkdir_command(uint8_t const* args);
void rmdir_command(uint8_t const* args);
void delete_command(uint8_t const* args);
void rename_command(uint8_t const* args);
void copy_command(uint8_t const* args);
void lock_command(uint8_t const* args);
void unlock_command(uint8_t const* args);
void load_command(uint8_t const* args);
void save_command(uint8_t const* args);
void exec_command(uint8_t const* args);
void spool_command(uint8_t const* args);
void spoolon_command(uint8_t const* args);
void type_command(uint8_t const* args);

}
