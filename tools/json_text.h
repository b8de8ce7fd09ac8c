#pragma once

#include <string>
#include <string_view>

// Text for JSON output. JSON text is UTF-8, while a file name is whatever bytes the system holds.

// `text` as a JSON string, quotes included: '"', '\' and control characters escaped, any byte
// that does not belong to valid UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

// A name as the members of an object: "NAME": the name as a JSON string, and where the name is not
// valid UTF-8 (and so was changed above), "NAMEBytes": its exact bytes in hexadecimal, two lowercase
// digits a byte, from which a program can take the file's name back. No leading or trailing comma.
std::string JsonNameMembers(std::string_view member, std::string_view name);
