#pragma once

#include <string>

namespace corvane {

// The folder the library's temporary copies go to, as messages name it: "TMPDIR" where that
// variable names one, else "/tmp"; on Windows "the temporary folder".
std::string TemporaryFolderWords();

}  // namespace corvane
