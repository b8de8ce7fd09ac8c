#pragma once

// The library-wide warnings switch and the place warning text goes. Both are shared by every image
// and every thread of the process; changing them from several threads at once is safe.
// Threads: the handler may be called on several threads at once, and a warning raised while
// another thread replaces it may still reach the handler it replaces.

namespace corvane {

// Receives each warning as one null-terminated line of text, on the thread that raised it.
using WarningHandler = void (*)(const char* text);

// The switch is on from the start. While it is off no warning text is even formatted.
void WarningsOff();
void WarningsOn();
bool WarningsEnabled();

// Installs the handler that receives warning text and answers the one it replaces; a null handler
// clears it. Without a handler (the default) warnings go nowhere.
WarningHandler SetWarningHandler(WarningHandler handler);

// Hands `text` to the handler, if one is installed.
void ReportWarning(const char* text);

}  // namespace corvane
