/*
 * Holds a process-wide warnings flag, on from the start, and one replaceable handler, both atomic
 * so that any thread may set or read them.
 */
#include <atomic>

#include <corvane/warnings.h>

namespace corvane {

namespace {
std::atomic<bool> warningsEnabled{true};
std::atomic<WarningHandler> warningHandler{nullptr};
}  // namespace

void WarningsOff() { warningsEnabled.store(false); }

void WarningsOn() { warningsEnabled.store(true); }

bool WarningsEnabled() { return warningsEnabled.load(); }

// Answers the handler it replaced, or null if there was none.
WarningHandler SetWarningHandler(WarningHandler handler) { return warningHandler.exchange(handler); }

void ReportWarning(const char* text) {
    const WarningHandler handler = warningHandler.load();
    if (handler != nullptr) handler(text);
}

}  // namespace corvane
