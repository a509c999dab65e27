// Texts kept out of their records must behave as the character arrays they
// stand for: a copy is a text of its own, and a text never written is empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "world/pooled_text.h"

namespace {

using Text = KVE_PooledText<16>;

TEST(PooledText, ReadsAndCopiesAsACharacterArray) {
    Text never;
    const Text& unwritten = never;
    EXPECT_STREQ(unwritten, "");

    Text a;
    KVE_CopyString(a, "a name far longer than the room");
    EXPECT_EQ(std::string(a.data()), "a name far long");  // 15 characters and the terminator

    Text b = a;  // a room of its own
    ASSERT_NE(b.data(), a.data());
    b.data()[0] = 'X';
    EXPECT_EQ(a.data()[0], 'a');

    Text c;
    KVE_CopyString(c, "old");
    c = never;  // copying an empty text empties
    EXPECT_STREQ(c.data(), "");
    c = a;
    EXPECT_STREQ(c.data(), a.data());
    c = c;  // itself: unchanged
    EXPECT_STREQ(c.data(), a.data());
}

}  // namespace
