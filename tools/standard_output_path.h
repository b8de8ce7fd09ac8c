#pragma once

#include <optional>
#include <string>

// The path through which BMPFlip writes straight to the tool's standard output, as a plain write
// would, in order with whatever else goes there: on Linux /dev/fd/1 when standard output is a pipe,
// a FIFO or a device that this process may open again. None where the mirror must go through a temporary file and be copied to the
// descriptor afterwards: a regular file (BMPFlip would replace it by name, losing what the shell
// wrote before and the position it writes at), a socket, a closed descriptor, and every other
// system.
std::optional<std::u16string> DirectStandardOutputPath();
