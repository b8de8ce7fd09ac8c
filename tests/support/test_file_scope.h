#pragma once

// Test programs are compiled as one source file each (unity builds): a test file keeps its helpers
// and tests in `namespace CORVANE_TEST_FILE`, which the build names anew for every file, so that a
// helper never meets another file's helper of the same name (an overload would be taken silently).
// Built file by file, the name is the same in every file and harmless.
#ifndef CORVANE_TEST_FILE
#define CORVANE_TEST_FILE test_file
#endif
