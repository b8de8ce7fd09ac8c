// The application-framework layer on a module state of the test's own, alone and driven through
// the entry-point logic.

#include "app_framework.h"

#include <gtest/gtest.h>

#include "module_lifecycle.h"
#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

using corvane::framework::ExtensionLibrary;
using corvane::framework::ExtensionModuleRecord;
using corvane::framework::LibraryFramework;
using corvane::framework::ModuleHandle;
using corvane::framework::ModuleState;
using corvane::framework::Registration;
using corvane::lifecycle::ModuleEntry;

// Only the addresses of these two ints are used, as two distinct module handles, so the tests can
// tell modules apart without loading any library.
int moduleA = 0;
int moduleB = 0;
ModuleHandle ModuleA() { return &moduleA; }
ModuleHandle ModuleB() { return &moduleB; }

// A null handle is refused both by direct initialisation and by the attach path of ModuleEntry.
// The record stays uninitialised and no library joins state.libraries.
TEST(LibraryFramework, RefusesANullModuleHandle) {
    ModuleState state;
    LibraryFramework framework(state);
    ExtensionModuleRecord record;

    EXPECT_FALSE(framework.InitializeExtensionModule(record, nullptr));
    EXPECT_FALSE(record.initialized);
    EXPECT_FALSE(ModuleEntry(framework, record, nullptr, corvane::lifecycle::kProcessAttach));
    EXPECT_EQ(state.libraries, nullptr);
}

// Initialising an already initialised record again for the same handle succeeds. A different
// handle is refused and the record keeps its first module.
TEST(LibraryFramework, RefusesARecordRegisteredForAnotherModule) {
    ModuleState state;
    LibraryFramework framework(state);
    ExtensionModuleRecord record;

    ASSERT_TRUE(framework.InitializeExtensionModule(record, ModuleA()));
    EXPECT_TRUE(framework.InitializeExtensionModule(record, ModuleA()));
    EXPECT_FALSE(framework.InitializeExtensionModule(record, ModuleB()));
    EXPECT_EQ(record.module, ModuleA());
}

TEST(LibraryFramework, RegistrationTakesTheModulesOwnRegistrationsAndRestoresTheLists) {
    ModuleState state;
    LibraryFramework framework(state);
    Registration hostClass{"HostClass"};
    Registration hostFactory{"HostFactory"};
    state.classes.Add(hostClass);
    state.objectFactories.Add(hostFactory);

    // EarlyHook on attach empties the host's class and factory lists, so what the library
    // registers while loading can be told apart from the host's entries.
    corvane::lifecycle::EarlyHook(framework, corvane::lifecycle::kProcessAttach);
    EXPECT_EQ(state.classes.head, nullptr);
    EXPECT_EQ(state.objectFactories.head, nullptr);
    // What the library registers while it loads lands in the emptied lists.
    Registration libraryClass{"LibraryClass"};
    state.classes.Add(libraryClass);

    ExtensionModuleRecord record;
    // InitializeExtensionModule moves the entries gathered since EarlyHook into the record and
    // puts the host's heads back, clearing savedHead.
    ASSERT_TRUE(framework.InitializeExtensionModule(record, ModuleA()));

    EXPECT_TRUE(record.initialized);
    EXPECT_EQ(record.module, ModuleA());
    EXPECT_EQ(record.classes, &libraryClass);
    // Nothing of the host is chained after the library's one class registration.
    EXPECT_EQ(record.classes->next, nullptr);
    EXPECT_EQ(record.objectFactories, nullptr);
    EXPECT_EQ(state.classes.head, &hostClass);
    EXPECT_EQ(state.classes.savedHead, nullptr);
    EXPECT_EQ(state.objectFactories.head, &hostFactory);
    EXPECT_EQ(state.objectFactories.savedHead, nullptr);
}

TEST(LibraryFramework, LoadAndUnloadThroughTheEntryPoint) {
    ModuleState state;
    LibraryFramework framework(state);
    ExtensionModuleRecord record;

    // Attach through ModuleEntry adds exactly one non-system library for the handle. Detach
    // removes it again and resets the record.
    ASSERT_TRUE(ModuleEntry(framework, record, ModuleA(), corvane::lifecycle::kProcessAttach));
    ASSERT_NE(state.libraries, nullptr);
    const ExtensionLibrary& library = *state.libraries;
    EXPECT_EQ(library.Module(), ModuleA());
    EXPECT_FALSE(library.IsSystem());
    EXPECT_EQ(library.Next(), nullptr);

    EXPECT_TRUE(ModuleEntry(framework, record, ModuleA(), corvane::lifecycle::kProcessDetach));
    // The layer released the per-library object it owned (the leak checker of sanitizer builds
    // watches this), and the record is zero again.
    EXPECT_EQ(state.libraries, nullptr);
    EXPECT_FALSE(record.initialized);
    EXPECT_EQ(record.module, nullptr);
}

TEST(LibraryFramework, TerminateReleasesOnlyTheModulesOwnObjectsUnlessAll) {
    ModuleState state;
    LibraryFramework framework(state);
    ExtensionModuleRecord recordA;
    ExtensionModuleRecord recordB;
    ASSERT_TRUE(ModuleEntry(framework, recordA, ModuleA(), corvane::lifecycle::kProcessAttach));
    ASSERT_TRUE(ModuleEntry(framework, recordB, ModuleB(), corvane::lifecycle::kProcessAttach));

    // Terminating recordA with false removes only A's library and leaves B's as the single entry.
    framework.TerminateExtensionModule(recordA, false);
    ASSERT_NE(state.libraries, nullptr);
    EXPECT_EQ(state.libraries->Module(), ModuleB());
    EXPECT_EQ(state.libraries->Next(), nullptr);

    ExtensionModuleRecord recordC;
    ASSERT_TRUE(ModuleEntry(framework, recordC, ModuleA(), corvane::lifecycle::kProcessAttach));
    // With true the list is emptied, B's library included. A later terminate of recordB still
    // resets that record.
    framework.TerminateExtensionModule(recordC, true);
    EXPECT_EQ(state.libraries, nullptr);
    framework.TerminateExtensionModule(recordB, false);
    EXPECT_FALSE(recordB.initialized);
}

TEST(LibraryFramework, TerminateOfAnUnregisteredRecordDoesNothing) {
    // The C runtime of the DLL calls the entry point with process detach after a refused attach;
    // the record was never registered then and nothing may be released.
    ModuleState state;
    LibraryFramework framework(state);
    ExtensionModuleRecord registered;
    ASSERT_TRUE(ModuleEntry(framework, registered, ModuleA(), corvane::lifecycle::kProcessAttach));
    ExtensionModuleRecord refused;

    // A detach for a record that was never attached still answers true, and A's library, owned by
    // the other record, must survive it.
    EXPECT_TRUE(ModuleEntry(framework, refused, ModuleA(), corvane::lifecycle::kProcessDetach));

    EXPECT_NE(state.libraries, nullptr);
    // The library survives until its own record is terminated.
    framework.TerminateExtensionModule(registered, false);
    EXPECT_EQ(state.libraries, nullptr);
}

TEST(LibraryFramework, AllocatorHandsOutAndTakesBackBlocks) {
    ModuleState state;
    LibraryFramework framework(state);

    void* block = framework.Allocate(64);
    ASSERT_NE(block, nullptr);
    // Writing the last of the 64 bytes shows the whole requested size is usable. Releasing nullptr
    // afterwards must be accepted.
    static_cast<unsigned char*>(block)[63] = 1;
    framework.Release(block);
    framework.Release(nullptr);
}

TEST(ProcessFramework, WorksOnOneModuleState) {
    corvane::framework::Framework& framework = corvane::framework::ProcessFramework();
    // Two calls of ProcessFramework lead to the same module state.
    EXPECT_EQ(&framework.CurrentModuleState(), &corvane::framework::ProcessFramework().CurrentModuleState());
}

}  // namespace CORVANE_TEST_FILE
