#pragma once

namespace corvane {

// Waits until the open file is this descriptor's alone to write: an exclusive lock on the whole file
// (flock(LOCK_EX) on POSIX, advisory: it holds back other writers that lock, as every file written
// in place by this library does; LockFileEx on Windows). A wait interrupted by a signal handler goes
// on waiting. False only where the file system takes no lock (or refuses it): the file is then
// written unlocked. The lock lasts until the descriptor is closed; on Windows ReleaseFileLock releases it
// first, as it should be before a handle is closed.
bool LockWholeFile(int descriptor);

// Windows: releases the lock LockWholeFile took. POSIX: nothing, closing the descriptor releases it
// (released earlier, another writer could begin while this one's last bytes still go out).
void ReleaseFileLock(int descriptor);

}  // namespace corvane
