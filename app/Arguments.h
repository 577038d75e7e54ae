#pragma once

#include <string>
#include <vector>

namespace dbms {

// The answer to arguments, which every run ignores: one line on standard
// error that names them and says where help is, and one more for each that
// names a database file (uni or uni.txt: OPEN uni ; opens it). Nothing at
// all without arguments. The run goes on as without them.
void answerArguments(const std::vector<std::string>& arguments);

}  // namespace dbms
