#pragma once

#include <sys/stat.h>

namespace testing_support {

// Sets the process's umask for the life of the object, then puts the previous one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous(umask(mask)) {}
    ~ScopedUmask() { umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};

}  // namespace testing_support
