#pragma once

// What bmpflip's exit status tells; a batch exits with the highest status of its files.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitCannotRead = 1;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitCannotWrite = 3;
