#pragma once

#include <string>

// A file name as messages show it, in the shell's own quoting so that it can be pasted back into a
// command: plain names ("a.bmp", "photos/b-1.bmp") as they are, others in single quotes
// ('a b.bmp', 'x: No such file or directory'), in double quotes when they hold a single quote and
// nothing the shell expands there ("it's.bmp"), and as $'...' with escapes when they hold control
// characters or bytes that are not UTF-8 ($'\033[31mred.bmp'). Nothing a terminal acts on is ever
// passed through.
std::string QuoteName(const std::string& name);
