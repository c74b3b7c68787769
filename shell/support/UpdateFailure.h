#pragma once

#include <cstddef>
#include <string_view>

namespace Vestan::Support {

// Why the update flow stopped, for the reasons it names itself; other failures (a request's
// own error, an exception's text) report their text as it comes.
enum class UpdateFailure {
  UrlEmpty,            // no address to ask
  RemoteError,         // the remote manifest is refused, unreadable or incomplete
  RemoteSignError,     // the remote manifest's signature does not verify
  RemoteVersionError,  // the remote manifest names no version
  DownloadFail,        // a pack file did not arrive whole after its tries
};

struct UpdateFailureText {
  UpdateFailure reason;
  std::string_view text;
};

// The one list of the reasons with the texts the flow logs and shows on its failure panel.
inline constexpr UpdateFailureText kUpdateFailureTexts[] = {
    {UpdateFailure::UrlEmpty, "UrlEmpty"},
    {UpdateFailure::RemoteError, "RemoteError"},
    {UpdateFailure::RemoteSignError, "RemoteSignError"},
    {UpdateFailure::RemoteVersionError, "RemoteVersionError"},
    {UpdateFailure::DownloadFail, "DownloadFail"},
};

// Each reason stands at its own index, so the text is one look-up.
constexpr bool UpdateFailureTextsInOrder() {
  for (size_t i = 0; i < std::size(kUpdateFailureTexts); ++i)
    if (static_cast<size_t>(kUpdateFailureTexts[i].reason) != i) return false;
  return std::size(kUpdateFailureTexts) == static_cast<size_t>(UpdateFailure::DownloadFail) + 1;
}
static_assert(UpdateFailureTextsInOrder(), "kUpdateFailureTexts lists every UpdateFailure once, in order");

constexpr std::string_view TextOf(UpdateFailure reason) {
  return kUpdateFailureTexts[static_cast<size_t>(reason)].text;
}

}  // namespace Vestan::Support
