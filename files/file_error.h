#pragma once
// The file errors: a failing system call's error code raised as the
// engine's file error, shared by the channels, the star commands and the
// loaders.

namespace zub {

// Raises the file error for the system error [code] (an errno value):
// "File or path not found", "Access denied", "Disk full" and the others;
// a code without a match is "Unknown error".
[[noreturn]] void raise_file_error(int code);

}
