#pragma once

// Helpers of the tests of dbms-file: what a writer gives an OutputBlock, as
// one string.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "store/io/OutputBlock.h"

namespace dbms::testing {

// What write gives its sink, read back from an unnamed temporary file.
inline std::string rendered(const std::function<void(OutputBlock&)>& write) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return "";
    {
        OutputBlock sink(fileno(file));
        write(sink);
    }
    std::rewind(file);
    std::string text;
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    std::fclose(file);
    return text;
}

}  // namespace dbms::testing
