/*
 * Sorts text into addresses and plain paths and percent-encodes bytes with two different rules.
 * Escape() is strict and form-like, for a piece of text inside an address; FromPath() keeps the
 * characters a path may hold, so slashes survive. Scheme(), IsHttp() and FromPathOrAddress() all
 * rest on HasScheme(). The functions share no state.
 */
#include "engine/net/Url.h"

#include <cctype>
#include <filesystem>

namespace Engine {

namespace {
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

bool EscapedInAddressText(unsigned char c) {
  if (c < 32 || c > 126) return true;
  static constexpr std::string_view kReserved = "@&;:<>=?'/\\!#%+$,{}|^[]`\"";
  return kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// Characters such as "%", "?" and "#" are left out, so that a file name holding them is not read
// as an escape, a query or a fragment.
bool KeptInPath(unsigned char c) {
  if (std::isalnum(c)) return true;
  static constexpr std::string_view kPathChars = "-._~/!$&'()*+,;=:@";
  return kPathChars.find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

std::string Url::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if (EscapedInAddressText(c)) {
      out += '%';
      // High four bits first, then the low four: "/" is 0x2f and becomes "%2f".
      out += kLowerHex[c >> 4];
      out += kLowerHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool Url::HasScheme(std::string_view text) {
  auto colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string Url::Scheme(std::string_view text) {
  if (!HasScheme(text)) return {};
  std::string scheme(text.substr(0, text.find("://")));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool Url::IsHttp(std::string_view text) {
  std::string scheme = Scheme(text);
  return scheme == "http" || scheme == "https";
}

std::string Url::FromPath(std::string_view path) {
  // Relative paths start from the current folder; ".." is resolved on the text alone, without
  // looking at symbolic links.
  auto absolute = std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
  std::string out = "file://";
  for (char ch : absolute) {
    auto c = static_cast<unsigned char>(ch);
    if (KeptInPath(c)) {
      out += ch;
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 15];
    }
  }
  return out;
}

std::string Url::FromPathOrAddress(std::string_view text) {
  // An empty address stays empty so the request reports it instead of fetching the current folder.
  if (text.empty() || HasScheme(text)) return std::string(text);
  return FromPath(text);
}

}  // namespace Engine
