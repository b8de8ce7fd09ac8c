#pragma once

#include <string>

namespace corvane {

// Where a path leads when it passes through the system's own folders (/dev, /proc), whose names
// stand for open files and devices: /dev/stdout, /dev/fd/N, /proc/self/fd/N.
struct SystemPath {
    bool inSystemFolder = false;  // the path, or a link on the way, lies in /dev or /proc
    int ownDescriptor = -1;       // the descriptor of this process the path names and that is open for writing
    int systemError = 0;          // the system failed to tell where the path leads (EIO, say); else 0
};

// Follows the path's links one at a time and looks at the folder each lies in. Always outside
// /dev and /proc on Windows.
SystemPath DescribeSystemPath(const std::string& path);

}  // namespace corvane
