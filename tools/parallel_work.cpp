/*
 * Counts the processors this process may use and runs one piece of work on several threads, with
 * the calling thread as one of them.
 */
#include "parallel_work.h"

#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

unsigned ProcessorsAvailable() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // On Linux the affinity mask counts only the processors this process may run on. A failed call
    // or an empty mask falls back to the hardware count.
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency answers 0 when it cannot tell, so the result is at least 1.
    return processors > 0 ? processors : 1;
}

void RunOnThreads(unsigned threads, const std::function<void()>& work) {
    std::vector<std::jthread> helpers;
    try {
        helpers.reserve(threads > 1 ? threads - 1 : 0);
        // A helper that cannot start ends the spawning quietly. The work then runs on the helpers
        // already started and on this thread, and the jthreads join as the vector is destroyed.
        for (unsigned helper = 1; helper < threads; ++helper) helpers.emplace_back(work);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {}
    work();
}
