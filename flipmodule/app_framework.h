#pragma once

// The application-framework layer: our own stand-in for the platform class library that the library
// registers itself with. It holds what the library expects of that framework and no more:
//
// - the module state with its two registration lists (classes, object factories), each with the
//   save slot the early hook parks the list's head in;
// - the extension-module record a library hands to the framework at registration;
// - initialise (which can refuse) and terminate of an extension module;
// - the per-library object, constructed from the record and a flag, owned by the layer once made;
// - an allocator that hands out and takes back blocks.
//
// Nothing here runs at load by itself: every object of the layer is constant-initialised and
// trivially destructible, so the library still has no static initialisers or exit functions.

#include <cstddef>

namespace corvane::framework {

// The loader's handle of a loaded module: the module's base address on both platforms.
using ModuleHandle = void*;

// One class or object factory made known to the framework, chained into a registration list.
struct Registration {
    const char* name = nullptr;
    Registration* next = nullptr;
};

// A registration list and its save slot. While a module loads, the list's previous head waits in
// the save slot so that the module's own registrations collect in a list of their own.
struct RegistrationList {
    Registration* head = nullptr;
    Registration* savedHead = nullptr;

    // Puts the registration at the head of the list.
    void Add(Registration& registration);
};

class ExtensionLibrary;

// The framework's current module state.
struct ModuleState {
    RegistrationList classes;
    RegistrationList objectFactories;
    ExtensionLibrary* libraries = nullptr;  // per-library objects, owned by the layer
};

// The extension-module record: all zero until the framework fills it at registration; the
// framework receives it back at unregistration. Its contents are the framework's.
struct ExtensionModuleRecord {
    bool initialized = false;
    ModuleHandle module = nullptr;
    Registration* classes = nullptr;  // the module's own registrations
    Registration* objectFactories = nullptr;
};

// The framework's per-library object: links itself into the module state's list of libraries,
// from which the layer releases it when the module terminates.
class ExtensionLibrary {
public:
    ExtensionLibrary(ModuleState& state, const ExtensionModuleRecord& record, bool isSystem);
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;
    ~ExtensionLibrary() = default;

    ModuleHandle Module() const { return module; }
    bool IsSystem() const { return system; }
    Registration* Classes() const { return classes; }
    Registration* ObjectFactories() const { return objectFactories; }
    ExtensionLibrary* Next() const { return next; }

private:
    friend class LibraryFramework;

    ModuleHandle module;
    bool system;
    Registration* classes;
    Registration* objectFactories;
    ExtensionLibrary* next;
};

// The framework operations the entry point uses. The entry-point logic reaches the framework only
// through this interface, so tests can hand it a framework that records calls or refuses.
class Framework {
public:
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    virtual ModuleState& CurrentModuleState() = 0;
    // Registers the module: answers false, changing nothing, when the framework refuses.
    virtual bool InitializeExtensionModule(ExtensionModuleRecord& record, ModuleHandle module) = 0;
    // Constructs the per-library object in `memory` (a block from Allocate big enough for an
    // ExtensionLibrary); from then on the framework owns the object and its block.
    virtual ExtensionLibrary* ConstructExtensionLibrary(void* memory, ExtensionModuleRecord& record, bool system) = 0;
    // Unregisters the module and releases its per-library objects; every per-library object of
    // the module state as well when `all` is true.
    virtual void TerminateExtensionModule(ExtensionModuleRecord& record, bool all) = 0;
    // A block of at least `size` bytes aligned for any object, or null when none can be had.
    virtual void* Allocate(std::size_t size) = 0;
    // Takes back a block from Allocate; null is ignored.
    virtual void Release(void* block) = 0;

protected:
    constexpr Framework() = default;
    // Not virtual: frameworks are never deleted through this interface, and a trivial destructor
    // keeps the process's framework free of exit-time destruction.
    ~Framework() = default;
};

// The layer's own framework, working on one module state.
class LibraryFramework final : public Framework {
public:
    explicit constexpr LibraryFramework(ModuleState& moduleState) : state(moduleState) {}

    ModuleState& CurrentModuleState() override { return state; }
    // Refuses a null module handle, and a record that is already registered for another module.
    // Takes the registrations made since the early hook into the record and brings the lists'
    // saved heads back.
    bool InitializeExtensionModule(ExtensionModuleRecord& record, ModuleHandle module) override;
    ExtensionLibrary* ConstructExtensionLibrary(void* memory, ExtensionModuleRecord& record, bool system) override;
    // Does nothing for a record that was never registered.
    void TerminateExtensionModule(ExtensionModuleRecord& record, bool all) override;
    void* Allocate(std::size_t size) override;
    void Release(void* block) override;

private:
    void ReleaseLibraries(ModuleHandle module, bool all);

    ModuleState& state;
};

// The framework of this process: a LibraryFramework on the process's module state.
Framework& ProcessFramework();

}  // namespace corvane::framework
