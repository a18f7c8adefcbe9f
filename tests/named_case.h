// Cases of parameterised tests, named: a case's name names its test and
// shows in its failures.
#ifndef OSPRINE_TESTS_NAMED_CASE_H
#define OSPRINE_TESTS_NAMED_CASE_H

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace osprine_test {

// The first member of each case.
struct NamedCase {
    const char *name;
};

inline std::ostream &operator<<(std::ostream &os, const NamedCase &c)
{
    return os << c.name;
}

// Names each test of a parameterised suite after its case.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

} // namespace osprine_test

#endif
