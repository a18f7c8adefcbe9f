#include "harness.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new osprine_test::XvfbEnvironment(OSPRINE_TEST_TOOLKIT));
    return RUN_ALL_TESTS();
}
