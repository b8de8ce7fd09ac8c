#pragma once

#include <string>
#include <string_view>

// Text for JSON output. JSON text is UTF-8, while a file name is whatever bytes the system holds.

// A name as the members of an object: "NAME": the name as a JSON string, and where the name is not
// valid UTF-8 (and so was changed, as corvane::JsonString changes it), "NAMEBytes": its exact bytes in hexadecimal, two lowercase
// digits a byte, from which a program can take the file's name back. No leading or trailing comma.
std::string JsonNameMembers(std::string_view member, std::string_view name);
