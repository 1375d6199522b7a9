// SPDX-License-Identifier: MIT
// The result type: a value or an error, and a debug build's refusal to read the one it lacks.
#include "io/expected.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks Expected with a value and with void, using an error that carries text. half and check
// supply both outcomes for the ordinary test, and the death test reads the absent side of their
// results.
struct Error {
    std::string what;
};

kv::Expected<int, Error> half(int n)
{
    if (n % 2 != 0)
        return kv::unexpected(Error{"odd"});
    return n / 2;
}

kv::Expected<void, Error> check(bool ok)
{
    if (!ok)
        return kv::unexpected(Error{"refused"});
    return {};
}

TEST(Expected, HoldsAValueOrAnError)
{
    auto good = half(8);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 4);
    auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().what, "odd");
    EXPECT_TRUE(check(true));
    auto refused = check(false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().what, "refused");
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(ExpectedDeathTest, ReadingWhatIsNotThereFailsInDebugBuilds)
{
    // This style runs the test program afresh for the dying statement instead of continuing from a
    // fork. The text given to EXPECT_DEATH is a pattern looked for in the error output of that
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)*half(3), "the value of a failed result");
    EXPECT_DEATH((void)half(8).error(), "the error of a successful result");
    EXPECT_DEATH((void)check(true).error(), "the error of a successful result");
}
#endif

} // namespace
