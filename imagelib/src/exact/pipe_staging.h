#pragma once

#include <cstdio>

#include <corvane/flip.h>

#include "pipe_copy.h"

namespace corvane {

// For the exact flip, which keeps every byte: the file up to the end its headers give it (its pixel
// array, and a colour profile stored after it), as pipe_copy.h stages a pipe. The layout is read
// again from the copy of the headers and colour table before the rest is copied. A stream that ends
// early is copied as it is: the exact flip refuses it or fills it in.
StagedPipe StagePipeExactly(std::FILE* source, const FlipOptions& options);

// The bytes before the pixels alone (headers, masks, colour table, any gap), and the stream read no
// further; only a failed read or copy fails.
StagedPipe StagePipeHead(std::FILE* source);

}  // namespace corvane
