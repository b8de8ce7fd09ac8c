#pragma once

// The entry-point logic: what loading and unloading the library does, in which order.
// One platform-neutral function that the Windows DllMain and the shared object's constructor and
// destructor both call, so the sequences are the same everywhere and are tested on Linux.

#include "app_framework.h"

namespace corvane::lifecycle {

// The loader's reason codes (the values of DLL_PROCESS_DETACH ... DLL_THREAD_DETACH).
enum EntryReason : unsigned long {
    kProcessDetach = 0,
    kProcessAttach = 1,
    kThreadAttach = 2,
    kThreadDetach = 3,
};

// The early hook. Process attach: sets the current module state's two registration lists aside
// (each head moves into its save slot; the list is left empty). Any other reason: nothing.
void EarlyHook(framework::Framework& framework, unsigned long reason);

// One call of the library's entry point.
//
// Process attach: the early hook; the library's static initialisers (there are none);
// registration of `record` with `instance`, answering false at once when the framework refuses;
// the per-library object, allocated and constructed from `record` and false (a failed allocation
// skips it); true.
// Process detach: termination of the extension module with `record` and false; the runtime's exit
// processing (the runtime runs it; the library registers nothing for it); the early hook again,
// doing nothing; true.
// Thread attach and detach, and any other reason: nothing; true.
bool ModuleEntry(framework::Framework& framework, framework::ExtensionModuleRecord& record,
                 framework::ModuleHandle instance, unsigned long reason);

// The library's extension-module record: all zero when the library is loaded.
framework::ExtensionModuleRecord& LibraryExtensionRecord();

}  // namespace corvane::lifecycle
