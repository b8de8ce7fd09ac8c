/*
 * Runs the library's load and unload sequences for the loader's reason codes. ModuleEntry picks
 * the sequence, and both sequences call the early hook, which acts only on process attach by
 * moving the current module state's class and object-factory lists into their save slots.
 */
#include "module_lifecycle.h"

namespace corvane::lifecycle {

namespace {

void SetAside(framework::RegistrationList& list) {
    list.savedHead = list.head;
    list.head = nullptr;
}

bool LoadSequence(framework::Framework& framework, framework::ExtensionModuleRecord& record,
                  framework::ModuleHandle instance) {
    EarlyHook(framework, kProcessAttach);
    // The library's static initialisers would run here; it has none.
    if (!framework.InitializeExtensionModule(record, instance)) return false;
    // A failed allocation skips the per-library object yet still answers true: only a refused
    // registration fails the load.
    void* memory = framework.Allocate(sizeof(framework::ExtensionLibrary));
    if (memory != nullptr) framework.ConstructExtensionLibrary(memory, record, false);
    return true;
}

bool UnloadSequence(framework::Framework& framework, framework::ExtensionModuleRecord& record) {
    framework.TerminateExtensionModule(record, false);
    // The runtime's exit processing comes here: the library registers no exit functions and its
    // termination tables are empty.
    EarlyHook(framework, kProcessDetach);
    return true;
}

// constinit makes the record zero before any dynamic initialisation, so a constructor running at
// load time already finds it zeroed.
constinit framework::ExtensionModuleRecord libraryRecord{};

}  // namespace

void EarlyHook(framework::Framework& framework, unsigned long reason) {
    if (reason != kProcessAttach) return;
    framework::ModuleState& state = framework.CurrentModuleState();
    SetAside(state.classes);
    SetAside(state.objectFactories);
}

bool ModuleEntry(framework::Framework& framework, framework::ExtensionModuleRecord& record,
                 framework::ModuleHandle instance, unsigned long reason) {
    switch (reason) {
        case kProcessAttach: return LoadSequence(framework, record, instance);
        case kProcessDetach: return UnloadSequence(framework, record);
        default: return true;
    }
}

framework::ExtensionModuleRecord& LibraryExtensionRecord() { return libraryRecord; }

}  // namespace corvane::lifecycle
