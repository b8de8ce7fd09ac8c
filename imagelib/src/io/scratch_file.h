#pragma once

#include <string>

#include <corvane/temporary_folder.h>

#include "file_handle.h"

namespace corvane {

// A new empty file open for reading and writing in the system's temporary folder (TMPDIR, else
// /tmp) that no name leads to, so that it goes when it is closed, also when the process dies: on
// Linux unnamed from the start (O_TMPFILE), elsewhere and where the file system refuses that, its
// random name removed as soon as it is open. On Windows, where an open file cannot lose its name, a
// random name in the user's temporary folder that the system removes when the file is closed. Null,
// with errno set, where no such file can be had.
FileHandle CreateScratchFile();

// The folder CreateScratchFile makes its files in: TMPDIR, else /tmp; empty on Windows.
std::string TemporaryFolder();

}  // namespace corvane
