#pragma once

#include <gtest/gtest.h>

#include "store/io/IoStatus.h"

namespace dbms {

// For ASSERT_TRUE(succeeded(file.open())): a failure shows what failed.
inline ::testing::AssertionResult succeeded(const IoStatus& status) {
    if (status.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << status.describe();
}

}  // namespace dbms
