#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Fuzz {

// The log goes quiet: a fuzzer runs millions of inputs. Called per input, as a reset of the
// class-wide state turns the console back on.
void Quiet();

// A fresh folder under the system temp folder for this process, removed at exit.
const std::filesystem::path& ScratchFolder();
// Empties the scratch folder's entry `name` and returns its path.
std::filesystem::path FreshFolder(const std::string& name);
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace Fuzz
