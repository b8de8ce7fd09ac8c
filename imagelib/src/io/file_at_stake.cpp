#include "file_at_stake.h"

#include <condition_variable>
#include <mutex>
#include <new>

#include <corvane/files_at_stake.h>

namespace corvane {

namespace {

struct Stakes {
    std::mutex mutex;
    std::condition_variable changed;
    int threadsAtStake = 0;
    bool settling = false;  // the process is about to end
};

// Never destroyed: flips held for good in other threads still wait on it while the process exits.
// Not on the heap either: a shared library that holds it may be unloaded.
Stakes& TheStakes() {
    alignas(Stakes) static unsigned char storage[sizeof(Stakes)];
    static Stakes* const stakes = new (storage) Stakes;
    return *stakes;
}

// How many objects of the calling thread mark a moment at stake.
thread_local int stakesOfThisThread = 0;

}  // namespace

FileAtStake::FileAtStake() noexcept {
    if (stakesOfThisThread++ > 0) return;
    Stakes& stakes = TheStakes();
    std::unique_lock lock(stakes.mutex);
    // The process ends meanwhile: this thread goes no further.
    while (stakes.settling) stakes.changed.wait(lock);
    ++stakes.threadsAtStake;
}

FileAtStake::FileAtStake(FileAtStake&& other) noexcept : marking(other.marking) { other.marking = false; }

FileAtStake::~FileAtStake() {
    if (!marking || --stakesOfThisThread > 0) return;
    Stakes& stakes = TheStakes();
    const std::lock_guard lock(stakes.mutex);
    --stakes.threadsAtStake;
    stakes.changed.notify_all();
}

void SettleFilesForExit() noexcept {
    Stakes& stakes = TheStakes();
    std::unique_lock lock(stakes.mutex);
    stakes.settling = true;
    stakes.changed.wait(lock, [&] { return stakes.threadsAtStake == 0; });
}

}  // namespace corvane
