#pragma once

#include <cstddef>

// The width in columns of the terminal on standard error: what the terminal says, else the COLUMNS
// variable, else 80.
std::size_t TerminalWidth();
