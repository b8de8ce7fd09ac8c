#pragma once

#include <string>

// --info: prints the headers of the file at `path` (UTF-8; "-" reads standard input) on standard
// output and answers the exit status. What is not a BMP file (no "BM" signature, fewer bytes than
// the headers take) is refused on standard error with the reason, as a flip refuses it.
int ShowHeaders(const std::string& path);
