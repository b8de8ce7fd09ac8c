#pragma once

namespace corvane {

// Marks, for the life of the object, a moment in which the process, ended, would leave a file
// broken or behind (see SettleFilesForExit). Made once the process is settling for its exit, it
// waits there for good: nothing is at stake yet. Within an object of the same thread that already
// marks one, it only nests. An object belongs to the thread that made it, which also ends it.
class FileAtStake {
public:
    FileAtStake() noexcept;
    FileAtStake(FileAtStake&& other) noexcept;
    FileAtStake& operator=(FileAtStake&&) = delete;
    FileAtStake(const FileAtStake&) = delete;
    FileAtStake& operator=(const FileAtStake&) = delete;
    ~FileAtStake();

private:
    bool marking = true;
};

}  // namespace corvane
