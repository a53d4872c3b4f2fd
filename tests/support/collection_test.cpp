/*
 * Checks a collection reached by position from 1 or by an optional key whose case is ignored, and
 * the failure number for each kind of wrong access.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/quvtest.h"
#include "support/collection.h"

namespace quv {
namespace {

using test::failureOf;

TEST(Collection, IsOneBasedAndKeyedWithoutRegardToCase)
{
    Collection<std::string> c;
    c.Add("first", "ZS");
    c.Add("second");
    c.Add("third", "an");
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Item(1), "first");
    EXPECT_EQ(c(3), "third");
    EXPECT_EQ(c.Item("zs"), "first");
    EXPECT_EQ(c.Item("AN"), "third");
    EXPECT_TRUE(c.Exists("Zs"));
    EXPECT_FALSE(c.KeyOf(2).has_value());
    // Removal closes the gap: the second item, added without a key, moves to position 1.
    c.Remove("ZS");
    EXPECT_EQ(c.Item(1), "second");
}

TEST(Collection, FailuresForMissingItemsAndDuplicateKeys)
{
    Collection<int> c;
    c.Add(1, "a");
    EXPECT_EQ(failureOf([&] { (void)c.Item(0); }), errSubscript);
    EXPECT_EQ(failureOf([&] { (void)c.Item(2); }), errSubscript);
    // An unknown key fails with another number than a position out of range, so callers can tell
    // them apart.
    EXPECT_EQ(failureOf([&] { (void)c.Item("b"); }), errInvalidCall);
    EXPECT_EQ(failureOf([&] { c.Add(2, "A"); }), errDuplicateKey);
    EXPECT_EQ(c.Count(), 1) << "a refused duplicate adds nothing";
    EXPECT_EQ(failureOf([&] { c.Remove(5); }), errSubscript);
}

}  // namespace
}  // namespace quv
