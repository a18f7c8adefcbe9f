#include "harness.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef OSPRINE_TEST_ACCESSIBILITY
    // The toolkit's accessibility module, as a desktop with assistive
    // technology on loads it.
    setenv("GTK_MODULES", "gail", 1);
#endif
    ::testing::AddGlobalTestEnvironment(new osprine_test::XvfbEnvironment(OSPRINE_TEST_TOOLKIT));
    return RUN_ALL_TESTS();
}
