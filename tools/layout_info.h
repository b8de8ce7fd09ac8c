#pragma once

#include <string>

#include <corvane/exact_flip.h>
#include <corvane/file_check.h>

// The part of --info after the header fields: a file's layout as the exact flip reads it, one item
// a line ("compression: RLE8 (1)"), then whether the flip takes the file and whether --resave does,
// each with the library's reason when it does not.

struct LayoutSource {
    corvane::ExactLayout layout;  // ReadExactLayout of the file
    corvane::FileCheck check;     // CheckFile of the same file: what --resave (BMPFlip) takes
    bool headsOnly = false;       // a stream's bytes before its pixels: its length is not known
};

std::string DescribeLayout(const LayoutSource& source);
