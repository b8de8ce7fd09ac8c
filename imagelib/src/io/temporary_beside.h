#pragma once

#include <string>

namespace corvane {

// The file a new picture is written to before it takes its target's place.
struct TemporaryBeside {
    int descriptor = -1;
    std::string path;            // its name; empty while it has none
    bool folderRefused = false;  // the folder takes no new file from the caller
};

// Who may reach the temporary file, from its creation on.
enum class TemporaryAccess {
    // Its owner alone: it replaces an existing file, whose bytes may be for its owner's eyes only.
    OwnerOnly,
    // As a plain create makes the file (open(O_CREAT) with 0666): the umask or the folder's default
    // ACL decide its permissions and ACL, which it keeps as the new target.
    AsPlainCreate,
};

// Creates the file in the target's folder with the access asked for. On Linux it has no name
// (O_TMPFILE) until it is complete, so a process that dies leaves nothing behind; where the file
// system refuses that, and elsewhere, it gets a random hidden name. Nothing is created when
// `descriptor` is -1.
TemporaryBeside CreateTemporaryBeside(const std::string& target, TemporaryAccess access);

// Gives a complete file without a name a random hidden name beside the target, ready to be renamed
// over it; a named one keeps its name. False when no name can be given.
bool NameTemporary(TemporaryBeside& temporary, const std::string& target);

// Gives a complete file its final name `target` without replacing anything: a file without a name
// is linked there, a named one moved there (and keeps no other name). False, with errno EEXIST,
// where something has that name already; the file is then as it was.
bool PlaceWithoutReplacing(TemporaryBeside& temporary, const std::string& target);

// A random hidden name in the target's own folder, so the final rename never crosses file systems.
std::string RandomTemporaryName(const std::string& target);

}  // namespace corvane
