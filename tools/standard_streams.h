#pragma once

#include <cstdio>

// Makes `stream` carry bytes unchanged (Windows otherwise turns line ends and stops at Ctrl-Z).
void UseBinaryMode(std::FILE* stream);

bool StandardErrorIsTerminal();

// A reader that leaves a pipe early then makes writes to standard output fail instead of ending the
// process, so that temporary files are still removed and the failure is reported.
void SurviveClosedPipes();
