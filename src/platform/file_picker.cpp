/*
 * Runs an external dialog program and turns its exit status and output into a path, a cancel or an
 * error. open_for works out the start folder on the calling thread, then a job blocks in
 * pick_path.
 */
#include "platform/file_picker.h"

#include <cstdlib>
#include <string_view>

#include "fmt/format.h"
#include "platform/os_error.h"
#include "platform/process.h"

namespace orvik::platform {
namespace {

namespace fs = std::filesystem;

// The filter name and extensions are used only when `folder` is false.
struct Dialog {
  bool folder;
  std::string_view title;
  std::string_view filter_name;
  std::string_view extensions[2];
};

Dialog dialog_of(PickKind kind) {
  switch (kind) {
    case PickKind::GameFolder:
      return {true, "Pick a Geometry Dash folder", {}, {}};
    case PickKind::ModDll:
      return {false, "Pick a mod DLL", "DLL mods", {"dll", "DLL"}};
    case PickKind::GeodeModFile:
      return {false, "Pick a Geode mod", "Geode mods", {"geode", "GEODE"}};
  }
  // Reached only by a value outside the enumerators.
  return {true, "", {}, {}};
}

}  // namespace

fs::path start_folder(const fs::path& given) {
  std::error_code ec;
  if (fs::is_directory(given, ec)) return given;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home);
  return given;
}

PickResult pick_path(PickKind kind, const fs::path& start, const fs::path& program) {
  const Dialog d = dialog_of(kind);
  Command c;
  c.program = program;
  c.args = {"--file-selection", fmt::format("--title={}", d.title)};
  if (d.folder) c.args.push_back("--directory");
  // A trailing slash makes the dialog open inside the folder rather than select it.
  std::string filename = start.native();
  // An empty start becomes "/", the root folder.
  if (!filename.ends_with('/')) filename += '/';
  c.args.push_back("--filename=" + filename);
  if (!d.folder) {
    // For ModDll this gives "--file-filter=DLL mods | *.dll *.DLL".
    c.args.push_back(fmt::format("--file-filter={} | *.{} *.{}", d.filter_name, d.extensions[0],
                                 d.extensions[1]));
  }
  auto out = run_output(c);
  if (!out) {
    if (out.error() == std::errc::no_such_file_or_directory) {
      return std::unexpected(PickError{"can't open a dialog without zenity"});
    }
    return std::unexpected(
        PickError{fmt::format("can't open a dialog: {}", platform::os_error_text(out.error()))});
  }
  // zenity: 0 with the path, 1 when the dialog was cancelled or closed.
  if (out->status.code() == 1) return std::nullopt;
  // The check for 1 has to come first: that status is no success either, so a cancel would be
  // reported as an error.
  if (!out->status.success()) {
    return std::unexpected(PickError{
        fmt::format("can't open a dialog: zenity ended with {}", out->status.to_string())});
  }
  std::string path = std::move(out->out);
  // Only the one newline that ends the output goes; a newline belonging to the file name before it
  // stays.
  if (path.ends_with('\n')) path.pop_back();
  // A success without a path counts as a cancel.
  if (path.empty()) return std::nullopt;
  return fs::path(std::move(path));
}

void FilePicker::open_for(PickKind kind, const fs::path& folder, const Waker& waker) {
  if (job_) return;
  // The lambda holds its own copies, so the job needs neither `folder` nor this picker to stay
  // alive.
  job_ = Job<PickResult>::spawn(waker, [kind, start = start_folder(folder), program = program_] {
    return pick_path(kind, start, program);
  });
}

}  // namespace orvik::platform
