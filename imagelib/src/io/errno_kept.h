#pragma once

#include <cerrno>

namespace corvane {

// Keeps errno as it was for the life of the object: cleaning up after a failure leaves its cause.
class ErrnoKept {
public:
    ErrnoKept() : saved(errno) {}
    ~ErrnoKept() { errno = saved; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    int saved;
};

}  // namespace corvane
