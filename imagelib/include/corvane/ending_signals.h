#pragma once

#include <functional>

// For a program whose files are written by the library's flips (bmpflip is one): SIGINT, SIGTERM
// and SIGHUP end it as they end any program, with the status of the signal, at once, but never where
// a file would be left broken or behind: a file rewritten in place, a finished file being given its
// place, or a mirror being written whole to a regular file behind a descriptor, is finished first (the flips mark those
// moments; see SettleFilesForExit); an output still being written to a file without a name is given
// up, its target left as it was. A signal that comes while main is about to return ends the process
// all the same. A signal the process was started ignoring, or with blocked, is left as it was.
// SIGXFSZ is ignored, so that a write beyond the file-size limit (ulimit -f) fails with its reason
// ("File too large") instead of ending the process unreported. Windows keeps its own handling of
// Ctrl+C: none of this applies there. The calls below are made by the program's main thread.

namespace corvane {

// Called first in main, before any other thread exists: the signals are blocked in this thread and
// so in every thread started later, and one thread of their own waits for them.
void TakeOverEndingSignals();

// Called when every other thread has ended, just before main returns: the waiting thread ends, and
// the signals end the process again as they would without this handling (one that came
// meanwhile at once). The process then exits with its one thread.
void GiveBackEndingSignals();

// While an object of this class lives, a signal that ends the process has `words` called first, with
// the signal's name ("SIGINT"), once the flips under way are done: a batch's summary of what it
// wrote. Called on the thread that ends the process, while other threads may still run (none of
// them writing a file).
class LastWords {
public:
    explicit LastWords(std::function<void(const char* signalName)> words);
    ~LastWords();
    LastWords(const LastWords&) = delete;
    LastWords& operator=(const LastWords&) = delete;
};

}  // namespace corvane
