// The DLL's entry point on Windows: the loader calls DllMain for process and thread attach and
// detach; every call goes to the platform-neutral entry-point logic, whose answer to a
// process attach lets the loader refuse the load.

#include <windows.h>

#include "module_lifecycle.h"

static_assert(DLL_PROCESS_DETACH == corvane::lifecycle::kProcessDetach);
static_assert(DLL_PROCESS_ATTACH == corvane::lifecycle::kProcessAttach);
static_assert(DLL_THREAD_ATTACH == corvane::lifecycle::kThreadAttach);
static_assert(DLL_THREAD_DETACH == corvane::lifecycle::kThreadDetach);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    const bool answer = corvane::lifecycle::ModuleEntry(corvane::framework::ProcessFramework(),
                                                        corvane::lifecycle::LibraryExtensionRecord(), instance, reason);
    return answer ? TRUE : FALSE;
}
