#pragma once

#include <functional>

// SIGINT, SIGTERM and SIGHUP end bmpflip as they end any program, with the status of the signal,
// but never in the middle of writing a file: a signal that comes while flips write their outputs
// ends the process once those flips are done (each output then holds its old bytes or its new ones
// whole, also one written in place), and no flip starts after it. Elsewhere (reading standard
// input, say) the signal ends the process at once. A signal the process was started ignoring, or
// with blocked, is left as it was. SIGXFSZ is ignored, so that a write beyond the file-size limit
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
