// Builds the main window in a test process. JOIN and the widget handles work
// once per process, so every test that builds the window needs one of its own:
// ctest runs each test case separately.
#ifndef OSPRINE_TESTS_WINDOW_FIXTURE_H
#define OSPRINE_TESTS_WINDOW_FIXTURE_H

#include "harness.h"
#include "interface.h"
#include "support.h"

namespace osprine_test {

inline void build_window(bool with_pictures = true)
{
    ASSERT_EQ(window1, nullptr) << "the window was built before: run each test in its own "
                                   "process (ctest does)";
    if (with_pictures)
        add_pixmap_directory(OSPRINE_BUILD_SHARE "/osprine/pixmaps");
    create_window1();
}

} // namespace osprine_test

#endif
