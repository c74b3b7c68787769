#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Vestan::Pack {

// SHA-256 of bytes given in pieces, as 64 lower-case hex digits for the update manifest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::string_view bytes);
  // The digest of everything given so far; nothing may be given after it.
  std::string Finish();

  static std::string Of(std::string_view bytes);
  // Throws PackError when the file cannot be read.
  static std::string OfFile(const std::filesystem::path& file);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Vestan::Pack
