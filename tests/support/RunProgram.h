#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

// Runs a program (args[0], a path) to its end with its standard output and error in one file;
// returns its exit status, or -1 when it could not start or did not exit.
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& output);

}  // namespace Testing
