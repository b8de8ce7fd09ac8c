// The entry-point logic against a framework that records every call and can be told to
// refuse registration or to have no memory for the per-library object.

#include "module_lifecycle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

using corvane::framework::ExtensionLibrary;
using corvane::framework::ExtensionModuleRecord;
using corvane::framework::Framework;
using corvane::framework::ModuleHandle;
using corvane::framework::ModuleState;
using corvane::framework::Registration;
using corvane::lifecycle::EarlyHook;
using corvane::lifecycle::ModuleEntry;

// A Framework that records each call's name in order and keeps what it was handed, so tests can
// check both the call sequence and the state it left. Two flags make registration fail or make
// allocation return null.
class RecordingFramework final : public Framework {
public:
    bool refuseRegistration = false;
    bool outOfMemory = false;
    std::vector<std::string> calls;
    ModuleState state;
    ExtensionModuleRecord* registeredRecord = nullptr;
    ModuleHandle registeredModule = nullptr;
    // The per-library object built in the memory from Allocate; this fake owns it and destroys it
    // in its destructor.
    ExtensionLibrary* library = nullptr;
    bool librarySystemFlag = true;
    std::size_t allocatedSize = 0;
    // Registration lists as the early hook left them, seen at registration time.
    Registration* classesAtRegistration = nullptr;
    Registration* factoriesAtRegistration = nullptr;

    // The entry point never releases the per-library object, so the fake ends its life. It calls
    // the destructor explicitly for the placement-new object, then frees the memory Allocate took
    // with ::operator delete.
    ~RecordingFramework() {
        if (library != nullptr) {
            library->~ExtensionLibrary();
            ::operator delete(library);
        }
    }

    ModuleState& CurrentModuleState() override {
        calls.emplace_back("CurrentModuleState");
        return state;
    }
    bool InitializeExtensionModule(ExtensionModuleRecord& record, ModuleHandle module) override {
        calls.emplace_back("InitializeExtensionModule");
        // The heads are read before the refusal check, so even a refused registration records what
        // the early hook left.
        classesAtRegistration = state.classes.head;
        factoriesAtRegistration = state.objectFactories.head;
        if (refuseRegistration) return false;
        registeredRecord = &record;
        registeredModule = module;
        // Marks the record as the framework would; the tests read this back through
        // record.initialized.
        record.initialized = true;
        record.module = module;
        return true;
    }
    ExtensionLibrary* ConstructExtensionLibrary(void* memory, ExtensionModuleRecord& record, bool system) override {
        calls.emplace_back("ConstructExtensionLibrary");
        // The per-library object must be built for the record that was just registered.
        EXPECT_EQ(&record, registeredRecord);
        librarySystemFlag = system;
        // Constructed in place in the block from Allocate; the tests then find it as
        // state.libraries.
        library = ::new (memory) ExtensionLibrary(state, record, system);
        return library;
    }
    void TerminateExtensionModule(ExtensionModuleRecord& record, bool all) override {
        // The all flag is part of the recorded name, so a detach passing true would not match the
        // expected "TerminateExtensionModule(false)".
        calls.emplace_back(std::string("TerminateExtensionModule(") + (all ? "true" : "false") + ")");
        EXPECT_EQ(&record, registeredRecord);
    }
    void* Allocate(std::size_t size) override {
        calls.emplace_back("Allocate");
        allocatedSize = size;
        // The size is recorded before the null return, so the request can still be checked when
        // allocation fails.
        if (outOfMemory) return nullptr;
        return ::operator new(size);
    }
    void Release(void* block) override {
        calls.emplace_back("Release");
        ::operator delete(block);
    }
};

// The address of a function-local static: the same non-null handle on every call, with nothing to
// load.
ModuleHandle TestModule() {
    static int moduleBase = 0;
    return &moduleBase;
}

using Calls = std::vector<std::string>;

// The order a process attach must call in: read the state, register the module, then allocate and
// build the per-library object.
const Calls kLoadCalls = {"CurrentModuleState", "InitializeExtensionModule", "Allocate", "ConstructExtensionLibrary"};

TEST(ModuleEntry, ProcessAttachRunsTheLoadSequenceInOrder) {
    RecordingFramework framework;
    ExtensionModuleRecord record;

    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessAttach));

    EXPECT_EQ(framework.calls, kLoadCalls);
    EXPECT_EQ(framework.registeredRecord, &record);
    EXPECT_EQ(framework.registeredModule, TestModule());
    EXPECT_EQ(framework.allocatedSize, sizeof(ExtensionLibrary));
    ASSERT_NE(framework.library, nullptr);
    // A library loaded by the entry point is not marked as a system one.
    EXPECT_FALSE(framework.librarySystemFlag);
    EXPECT_EQ(framework.library->Module(), TestModule());
    EXPECT_EQ(framework.state.libraries, framework.library);
}

TEST(ModuleEntry, EarlyHookSetsBothRegistrationListsAsideBeforeRegistration) {
    RecordingFramework framework;
    Registration someClass{"SomeClass"};
    Registration someFactory{"SomeFactory"};
    // Both lists hold one entry before attach, so the test can see where the early hook moves
    // them.
    framework.state.classes.Add(someClass);
    framework.state.objectFactories.Add(someFactory);
    ExtensionModuleRecord record;

    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessAttach));

    // At registration both heads are already null and the entries sit in savedHead, so the early
    // hook ran first and set them aside.
    EXPECT_EQ(framework.classesAtRegistration, nullptr);
    EXPECT_EQ(framework.factoriesAtRegistration, nullptr);
    EXPECT_EQ(framework.state.classes.savedHead, &someClass);
    EXPECT_EQ(framework.state.objectFactories.savedHead, &someFactory);
}

TEST(ModuleEntry, RefusedRegistrationFailsTheLoadWithoutPerLibraryObject) {
    RecordingFramework framework;
    framework.refuseRegistration = true;
    ExtensionModuleRecord record;

    EXPECT_FALSE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessAttach));

    const Calls expected = {"CurrentModuleState", "InitializeExtensionModule"};
    EXPECT_EQ(framework.calls, expected);
    // Registration refused: nothing is allocated, no per-library object exists, and the attach
    // returns false.
    EXPECT_EQ(framework.library, nullptr);
    EXPECT_EQ(framework.state.libraries, nullptr);
    EXPECT_FALSE(record.initialized);
}

TEST(ModuleEntry, FailedAllocationOfThePerLibraryObjectIsIgnored) {
    RecordingFramework framework;
    framework.outOfMemory = true;
    ExtensionModuleRecord record;

    // A null from Allocate still lets the attach succeed: construction is skipped and the module
    // stays registered.
    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessAttach));

    const Calls expected = {"CurrentModuleState", "InitializeExtensionModule", "Allocate"};
    EXPECT_EQ(framework.calls, expected);
    EXPECT_EQ(framework.library, nullptr);
    EXPECT_TRUE(record.initialized);
}

TEST(ModuleEntry, ProcessDetachUnregistersAndTheEarlyHookDoesNothing) {
    RecordingFramework framework;
    ExtensionModuleRecord record;
    ASSERT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessAttach));
    // A class added after attach, to see whether detach sets the list aside again.
    Registration lateClass{"LateClass"};
    framework.state.classes.Add(lateClass);
    // Cleared after attach, so only the detach's calls are compared.
    framework.calls.clear();

    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessDetach));

    // Termination only: the early hook on detach does not even look at the module state.
    const Calls expected = {"TerminateExtensionModule(false)"};
    EXPECT_EQ(framework.calls, expected);
    EXPECT_EQ(framework.state.classes.head, &lateClass);
    // The per-library object is the framework's: the entry point never releases it.
    EXPECT_NE(framework.library, nullptr);
}

class ThreadReasons : public ::testing::TestWithParam<unsigned long> {};

TEST_P(ThreadReasons, DoNothingAndAnswerTrue) {
    RecordingFramework framework;
    ExtensionModuleRecord record;
    Registration someClass{"SomeClass"};
    framework.state.classes.Add(someClass);

    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), GetParam()));

    // Any other reason touches nothing: no framework call, no registration, and no list set aside.
    EXPECT_TRUE(framework.calls.empty());
    EXPECT_FALSE(record.initialized);
    EXPECT_EQ(framework.state.classes.head, &someClass);
    EXPECT_EQ(framework.state.classes.savedHead, nullptr);
}

// Thread attach (2), thread detach (3), and a reason the loader does not send to libraries.
INSTANTIATE_TEST_SUITE_P(AllButProcessReasons, ThreadReasons,
                         ::testing::Values(corvane::lifecycle::kThreadAttach, corvane::lifecycle::kThreadDetach, 4ul));

TEST(ModuleEntry, ThreadAttachAndDetachWhileLoadedChangeNothing) {
    RecordingFramework framework;
    ExtensionModuleRecord record;
    ASSERT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kProcessAttach));
    framework.calls.clear();

    // Thread notifications between attach and detach leave the registered record as it was.
    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kThreadAttach));
    EXPECT_TRUE(ModuleEntry(framework, record, TestModule(), corvane::lifecycle::kThreadDetach));

    EXPECT_TRUE(framework.calls.empty());
    EXPECT_TRUE(record.initialized);
}

TEST(EarlyHook, DetachLeavesTheListsAlone) {
    RecordingFramework framework;
    Registration someClass{"SomeClass"};
    framework.state.classes.Add(someClass);

    // EarlyHook is called directly, without ModuleEntry, to show that a process detach neither
    // calls the framework nor moves its list.
    EarlyHook(framework, corvane::lifecycle::kProcessDetach);

    EXPECT_TRUE(framework.calls.empty());
    EXPECT_EQ(framework.state.classes.head, &someClass);
}

TEST(LibraryExtensionRecord, IsAllZeroBeforeRegistration) {
    // In the test program no entry point ran, so the library's record is as the loader leaves it.
    const ExtensionModuleRecord& record = corvane::lifecycle::LibraryExtensionRecord();
    // A record no attach has touched: every field checked still holds its zero value.
    EXPECT_FALSE(record.initialized);
    EXPECT_EQ(record.module, nullptr);
    EXPECT_EQ(record.classes, nullptr);
    EXPECT_EQ(record.objectFactories, nullptr);
}

}  // namespace CORVANE_TEST_FILE
