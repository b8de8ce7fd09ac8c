#pragma once

#include <functional>

// The processors this process may run on, at least 1.
unsigned ProcessorsAvailable();

// Runs `work` on `threads` threads at once, the calling thread among them, and returns when all
// are done. When the system grants fewer threads, the work runs on those it granted.
void RunOnThreads(unsigned threads, const std::function<void()>& work);
