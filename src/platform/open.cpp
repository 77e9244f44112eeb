/*
 * Hands a folder or link to an opener program as its single argument and leaves the reaping to a
 * background thread; FolderOpener adds the memory of the last folder and time that stops repeats.
 */
#include "platform/open.h"

#include "common/try.h"
#include "platform/components.h"
#include "platform/process.h"

namespace orvik::platform {

std::expected<void, std::error_code> open_detached(const std::string& target,
                                                   const std::filesystem::path& opener) {
  Command c;
  c.program = opener;
  c.args = {target};
  reap_in_background(TRY(spawn(c)));
  return {};
}

FolderOpener::FolderOpener(std::filesystem::path opener, Clock now)
    : opener_(std::move(opener)), now_(std::move(now)) {}

std::expected<bool, std::error_code> FolderOpener::open(const std::filesystem::path& folder) {
  auto now = now_();
  // The cast drops fractions: 3.9 s counts as 3 and is ignored, 4.0 s opens again. An ignored
  // repeat leaves last_time_ as it was.
  if (last_folder_ && same_components(*last_folder_, folder) &&
      std::chrono::duration_cast<std::chrono::seconds>(now - last_time_).count() <= 3) {
    return false;
  }
  // Remembered before starting, so a failure to start counts as an opening too.
  last_folder_ = folder;
  last_time_ = now;
  TRY(open_detached(folder.native(), opener_));
  return true;
}

}  // namespace orvik::platform
