#include <gtest/gtest.h>

#include "store/Attribute.h"

TEST(Attribute, placeholder) { EXPECT_EQ(dbms::Attribute("a", "INTEGER", false).getLength(), 20); }
