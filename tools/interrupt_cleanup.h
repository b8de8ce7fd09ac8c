#pragma once

// Files the tool must not leave behind when SIGINT, SIGTERM or SIGHUP ends it. The first
// registration sets up handlers that remove every registered file and then let the signal end the
// process as it would have; a signal the process was started ignoring stays ignored. Threads may
// register and forget files at once. Windows keeps no such list.

// Registers `path` (the name the system takes) and answers its slot, or -1 when every slot is in
// use or the name is too long: such a file is removed only the ordinary way.
int RegisterForRemovalOnSignal(const char* path) noexcept;

// Takes a slot back, once its file is gone or has become the caller's to keep.
void ForgetRemovalOnSignal(int slot) noexcept;
