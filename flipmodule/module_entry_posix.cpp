// The shared object's entry point on POSIX systems: the loader runs the constructor when a process
// loads the library (process attach) and the destructor when it unloads it (process detach). Both
// hand over to the platform-neutral entry-point logic.
//
// The loader of a shared object has no way to refuse a load from a constructor, so a registration
// the framework refuses leaves the library loaded without its per-library object; BMPFlip works
// the same either way. The loader does not report thread attach and detach to shared objects.

#include <dlfcn.h>

#include "module_lifecycle.h"

namespace {

using corvane::framework::ModuleHandle;
using corvane::framework::ProcessFramework;
using corvane::lifecycle::LibraryExtensionRecord;
using corvane::lifecycle::ModuleEntry;

// The base address of this shared object, which is what the Windows loader hands DllMain as the
// instance handle; null when the loader cannot tell.
ModuleHandle ThisModule() {
    Dl_info info{};
    if (dladdr(&LibraryExtensionRecord(), &info) == 0) return nullptr;
    return info.dli_fbase;
}

// Priority 101, the first one open to programs: the load sequence's early hook must come before
// any other static initialisation of the library, and the unload sequence after everything else.
__attribute__((constructor(101))) void LoadModule() {
    ModuleEntry(ProcessFramework(), LibraryExtensionRecord(), ThisModule(), corvane::lifecycle::kProcessAttach);
}

__attribute__((destructor(101))) void UnloadModule() {
    ModuleEntry(ProcessFramework(), LibraryExtensionRecord(), ThisModule(), corvane::lifecycle::kProcessDetach);
}

}  // namespace
