#pragma once
// What a call throws as a Failure. Any other exception passes through, so that the test reports
// it as the fault it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "support/failure.h"

namespace quv::test {

// The failure number a call throws, 0 when it returns normally.
inline int failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Failure& e) {
        return e.number();
    }
    return 0;
}

// Whether the call fails with number and a description the matcher accepts; a plain text is
// taken as a part the description must contain. On a mismatch the message names what was
// thrown instead:
//   EXPECT_TRUE(failsWith([&] { parse(text); }, errInvalidCall, "x.po:4:"));
//   EXPECT_TRUE(failsWith(call, errInvalidCall, ::testing::StartsWith("x.po:4:")));
inline ::testing::AssertionResult failsWith(const std::function<void()>& f, int32_t number,
                                            const ::testing::Matcher<const std::string&>& description)
{
    try {
        f();
    } catch (const Failure& e) {
        ::testing::StringMatchResultListener why;
        const bool described = description.MatchAndExplain(e.description(), &why);
        if (e.number() == number && described) return ::testing::AssertionSuccess();
        std::ostringstream expected;
        description.DescribeTo(&expected);
        return ::testing::AssertionFailure() << "failed with " << e.number() << " \"" << e.description()
                                             << "\"; expected " << number << " and a description that "
                                             << expected.str();
    }
    return ::testing::AssertionFailure() << "returned normally; expected failure " << number;
}

inline ::testing::AssertionResult failsWith(const std::function<void()>& f, int32_t number, const std::string& part)
{
    return failsWith(f, number, ::testing::HasSubstr(part));
}

inline ::testing::AssertionResult failsWith(const std::function<void()>& f, int32_t number, const char* part)
{
    return failsWith(f, number, ::testing::HasSubstr(part));
}

}  // namespace quv::test
