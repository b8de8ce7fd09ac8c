#pragma once

#include <functional>

// SIGINT, SIGTERM and SIGHUP end bmpflip as they end any program, with the status of the signal,
// at once, but never where a file would be left broken or behind: a file rewritten in place, or a
// finished file being given its place, is finished first (the library's flips tell where), as is
// what bmpflip writes itself inside a WritingFile; an output still being written to a file without
// a name is given up, its target left as it was. No flip starts after it. A signal that comes while
// main is about to return ends the process all the same. A signal the process was started
// ignoring, or with blocked, is left as it was. SIGXFSZ is ignored, so that a write beyond the file-size limit
// (ulimit -f) fails with its reason ("File too large") instead of ending the process unreported.
// Windows keeps its own handling of Ctrl+C: none of this applies there.

// Called first in main, before any other thread exists: the signals are blocked in this thread and
// so in every thread started later, and one thread of their own waits for them.
void TakeOverEndingSignals();

// Called when every other thread has ended, just before main returns: the waiting thread ends, and
// the signals end the process again as they would without bmpflip's handling (one that came
// meanwhile at once). The process then exits with its one thread.
void GiveBackEndingSignals();

// While an object of this class lives (and `writes` is true), no ending signal ends the process.
// When a signal already came, constructing one waits for the end instead; when one comes meanwhile,
// destroying it does. Nested in one thread, only the outermost counts.
class WritingFile {
public:
    explicit WritingFile(bool writes = true);
    ~WritingFile();
    WritingFile(const WritingFile&) = delete;
    WritingFile& operator=(const WritingFile&) = delete;

private:
    bool counted = false;
};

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
