/*
 * Implements the framework layer's registration lists, its per-library objects and the process's
 * own framework. While a module loads, its registrations collect at the list heads and the saved
 * heads hold the earlier lists. InitializeExtensionModule then moves these registrations into the
 * record and restores the heads. ConstructExtensionLibrary places a library object in a block from
 * Allocate and links it into the module state. TerminateExtensionModule unlinks, destroys and
 * releases those objects, then zeroes the record.
 */
#include "app_framework.h"

#include <new>

namespace corvane::framework {

void RegistrationList::Add(Registration& registration) {
    // Prepends, so a list holds the newest registration first.
    registration.next = head;
    head = &registration;
}

ExtensionLibrary::ExtensionLibrary(ModuleState& state, const ExtensionModuleRecord& record, bool isSystem)
    : module(record.module),
      system(isSystem),
      classes(record.classes),
      objectFactories(record.objectFactories),
      next(state.libraries) {
    state.libraries = this;
}

bool LibraryFramework::InitializeExtensionModule(ExtensionModuleRecord& record, ModuleHandle module) {
    if (module == nullptr) return false;
    // A repeated call for the same module succeeds without taking the lists again; a call for a
    // different module is refused.
    if (record.initialized) return record.module == module;

    record.module = module;
    record.classes = state.classes.head;
    record.objectFactories = state.objectFactories.head;
    state.classes.head = state.classes.savedHead;
    state.classes.savedHead = nullptr;
    state.objectFactories.head = state.objectFactories.savedHead;
    state.objectFactories.savedHead = nullptr;
    record.initialized = true;
    return true;
}

ExtensionLibrary* LibraryFramework::ConstructExtensionLibrary(void* memory, ExtensionModuleRecord& record,
                                                              bool system) {
    if (memory == nullptr) return nullptr;
    return ::new (memory) ExtensionLibrary(state, record, system);
}

void LibraryFramework::TerminateExtensionModule(ExtensionModuleRecord& record, bool all) {
    if (!record.initialized) return;
    ReleaseLibraries(record.module, all);
    record = ExtensionModuleRecord{};
}

void LibraryFramework::ReleaseLibraries(ModuleHandle module, bool all) {
    // link points at the pointer that refers to the current library, so unlinking at the head or
    // in the middle is the same assignment, and after a removal link already refers to the next
    // library.
    ExtensionLibrary** link = &state.libraries;
    while (*link != nullptr) {
        ExtensionLibrary* library = *link;
        if (all || library->module == module) {
            *link = library->next;
            library->~ExtensionLibrary();
            // The destructor runs first, because the object was built by placement new in a block
            // from Allocate.
            Release(library);
        } else {
            link = &library->next;
        }
    }
}

void* LibraryFramework::Allocate(std::size_t size) { return ::operator new(size, std::nothrow); }

void LibraryFramework::Release(void* block) { ::operator delete(block); }

namespace {

// constinit initialises both objects at compile time, so the framework exists before any code runs
// at load.
constinit ModuleState processModuleState{};
constinit LibraryFramework processFramework{processModuleState};

}  // namespace

Framework& ProcessFramework() { return processFramework; }

}  // namespace corvane::framework
