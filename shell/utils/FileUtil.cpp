/*
 * Saves whole files by way of a temporary name and reads text files back as UTF-8. A save makes
 * the folder, writes and syncs a neighbouring file, then renames it over the target; when writing
 * or renaming fails, the temporary is unlinked before the error is thrown. A read loads everything
 * into memory and picks the decoding from the first bytes. Reported errors go through Fail, while
 * a missing file on reading is an ordinary empty result.
 */
#include "shell/utils/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Error.h"

namespace Vestan::Utils {

namespace {

[[noreturn]] void Fail(const std::string& action, const std::string& filename, const std::string& reason) {
  throw Engine::IOError("FileUtil: cannot " + action + " " + filename + ": " + reason);
}

// The process id keeps processes apart and the counter keeps successive saves apart: the first
// save of "a/b.txt" in process 42 uses "a/b.txt.42-1.tmp". Staying beside the target matters
// because rename cannot move a file across file systems.
std::string TemporaryNameFor(const std::string& filename) {
  static uint64_t counter = 0;
  return filename + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

// Writes everything and flushes it to the device, so the rename that follows never publishes
// a file whose bytes are still in flight.
bool WriteFully(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked. If 4 of 10 go out, the next round starts at offset
    // 4 with 6 left.
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      // A signal came before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return ::fsync(fd) == 0;
}

// Expects a valid code point and checks nothing itself; the caller replaces lone surrogates first.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 text after its byte-order mark; unpaired surrogates and an odd last byte become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](size_t i) {
    auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return static_cast<uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  size_t count = bytes.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    uint16_t u = unit(2 * i);
    // The test on count keeps a high surrogate in the last position from reading past the end.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
      uint16_t low = unit(2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
        // extra step of i then skips the low half.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only the unpaired unit is consumed, so the one after it is still decoded in its own right.
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  if (bytes.size() % 2) AppendUtf8(out, 0xFFFD);
  return out;
}

}  // namespace

void FileUtil::Save(const std::string& filename, std::span<const uint8_t> bytes) {
  if (filename.empty()) Fail("save", "\"\"", "no file name");
  auto slash = filename.rfind('/');
  // For "/a.txt" the part before the slash is empty, and there is no folder to make.
  if (slash != std::string::npos && slash > 0) {
    std::error_code ec;
    std::filesystem::create_directories(filename.substr(0, slash), ec);
    if (ec) Fail("save", filename, "cannot make its folder: " + ec.message());
  }

  std::string temporary = TemporaryNameFor(filename);
  // O_EXCL makes the open fail if the temporary name already exists, rather than write into a file
  // left by someone else.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Fail("save", filename, std::strerror(errno));
  bool written = WriteFully(fd, bytes);
  // Kept at once, because close and unlink may overwrite errno before the message is built.
  int writeError = errno;
  // Some file systems report a failed write only on close, so its result counts too. An earlier
  // write error keeps precedence.
  if (::close(fd) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    Fail("save", filename, std::strerror(writeError));
  }
  if (::rename(temporary.c_str(), filename.c_str()) != 0) {
    int renameError = errno;
    ::unlink(temporary.c_str());
    Fail("save", filename, std::strerror(renameError));
  }
}

void FileUtil::SaveString(const std::string& filename, std::string_view text) {
  Save(filename, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> FileUtil::ReadString(const std::string& filename) {
  std::error_code ec;
  // A directory or other special file also counts as absent, and the error_code overload keeps a
  // failed status query from throwing.
  if (filename.empty() || !std::filesystem::is_regular_file(filename, ec)) return std::nullopt;
  std::ifstream in(filename, std::ios::binary);
  if (!in) Fail("read", filename, std::strerror(errno));
  std::ostringstream content;
  // An empty file makes this set failbit on content, which is not checked, so the result is an
  // empty string.
  content << in.rdbuf();
  if (in.bad()) Fail("read", filename, "read error");
  std::string bytes = std::move(content).str();

  std::string_view view(bytes);
  // The three marks start with different bytes, so at most one of these tests can match.
  if (view.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (view.starts_with("\xFF\xFE")) return Utf16ToUtf8(view.substr(2), false);
  if (view.starts_with("\xFE\xFF")) return Utf16ToUtf8(view.substr(2), true);
  return bytes;
}

}  // namespace Vestan::Utils
