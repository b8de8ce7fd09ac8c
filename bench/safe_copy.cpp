/*
 * Copies a file the way the flips are measured against. The kernel copies the bytes into a sibling
 * ".tmp" file, both descriptors are closed, and only then is that file renamed over the output.
 */
#include "safe_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

class Descriptor {
public:
    explicit Descriptor(int opened) : value(opened) {}
    ~Descriptor() {
        if (value >= 0) close(value);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value; }

private:
    int value;
};

bool CopyAll(int from, int to) {
    for (;;) {
        // Null offsets make each call advance both descriptors' positions; each call copies at
        // most 1 GiB, and a return of 0 means the end of the input.
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (copied < 0) return false;
        if (copied == 0) return true;
    }
}

}  // namespace

bool CopySafely(const std::string& input, const std::string& output) {
    const std::string fresh = output + ".tmp";
    {
        const Descriptor from(open(input.c_str(), O_RDONLY | O_CLOEXEC));
        const Descriptor to(open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (from.get() < 0 || to.get() < 0 || !CopyAll(from.get(), to.get())) return false;
    }
    return std::rename(fresh.c_str(), output.c_str()) == 0;
}
