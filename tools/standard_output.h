#pragma once

// Where standard output goes, for the flip that writes its mirror there.

// True when standard output is a terminal: a picture's bytes would only garble it.
bool StandardOutputIsTerminal();

// True when standard output is a pipe that its reader has closed (`bmpflip a.bmp - | head -c10`).
bool StandardOutputReaderGone();

// Ends the process as a filter whose reader went away ends: quietly, by SIGPIPE (status 141 in the
// shell). Called once every temporary file is gone; where there is no SIGPIPE, exits with 3.
[[noreturn]] void EndForClosedPipe();
