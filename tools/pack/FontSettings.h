#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Vestan::Pack {

// What a font settings file (Fonts/Main.fontsettings beside Fonts/Main.ttf) asks of the packer:
//   {"fallbacks": ["Assets/App/Fonts/Cjk.ttf"],  fonts for the characters this one lacks, in order
//    "subset": true,                             false keeps the font whole
//    "characters": "0123456789"}                 kept besides those the content uses
// A font without a settings file is subset and names no fallbacks.
struct FontSettings {
  static constexpr const char* kExtension = ".fontsettings";

  std::vector<std::string> fallbacks;  // asset references, as written
  bool subset = true;
  std::vector<uint32_t> characters;

  // Throws PackError naming displayPath for a file that does not read or is not of this form.
  static FontSettings Load(const std::filesystem::path& file, const std::string& displayPath);
};

}  // namespace Vestan::Pack
