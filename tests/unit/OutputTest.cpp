#include <gtest/gtest.h>

#include <sstream>

#include "store/io/Output.h"

namespace dbms {
namespace {

// A redirect lasts for its scope and then gives out() back to the stream it
// pointed at before, so redirects nest.
TEST(OutputRedirect, NestsAndRestoresTheStreamBefore) {
    std::ostringstream outer;
    std::ostringstream inner;
    {
        OutputRedirect toOuter(outer);
        writeOut("a");
        {
            OutputRedirect toInner(inner);
            writeOut("b");
        }
        writeOut("c");
    }
    EXPECT_EQ(outer.str(), "ac");
    EXPECT_EQ(inner.str(), "b");
    EXPECT_NE(&out(), &outer);
}

}  // namespace
}  // namespace dbms
