/*
 * Swaps the userenv.dll in a prefix's system32 folder for the embedded one, keeping Wine's copy
 * beside it as userenv_orig.dll, and turns a per-program DLL override into either a reg command
 * line or a search of the prefix's user.reg. place_fix_files locates Wine's copy through
 * wine_userenv and passes both files to write_if_different. The override methods change nothing
 * themselves: the caller runs the command, and can ask is_in first whether it is needed.
 */
#include "launch/wine/compatibility.h"

#include <cerrno>

#include "common/try.h"
#include "fmt/format.h"
#include "format/text.h"

extern "C" {
extern const std::uint8_t orvik_web_helper_begin[];
extern const std::uint8_t orvik_web_helper_end[];
}

namespace orvik::launch::wine {

namespace fs = std::filesystem;
namespace files = orvik::fs;

namespace {

constexpr std::string_view kSystem32 = "drive_c/windows/system32";
// Where a Wine build keeps its PE libraries, and where Debian's packages put them.
constexpr std::string_view kWineBuildUserenv = "lib/wine/x86_64-windows/userenv.dll";
constexpr std::string_view kDebianUserenv = "lib/x86_64-linux-gnu/wine/x86_64-windows/userenv.dll";

bool regular_file_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::string> ProgramOverride::reg_add_args() const {
  return {"reg",
          "add",
          fmt::format("HKCU\\Software\\Wine\\AppDefaults\\{}\\DllOverrides", program),
          "/v",
          std::string(dll),
          "/t",
          "REG_SZ",
          "/d",
          std::string(value),
          "/f"};
}

// Compares whole trimmed lines inside the program's own section. For the userenv row the wanted
// line is "userenv"="native,builtin"; an entry for the same DLL with another value doesn't match,
// so it counts as absent and reg add, given /f, overwrites it without asking.
bool ProgramOverride::is_in(const fs::path& prefix) const {
  auto text = files::read_file(prefix / "user.reg");
  if (!text || !format::is_utf8(*text)) return false;
  // user.reg writes each backslash of a key doubled.
  std::string header =
      fmt::format("[Software\\\\Wine\\\\AppDefaults\\\\{}\\\\DllOverrides]", program);
  std::size_t at = text->find(header);
  if (at == std::string::npos) return false;
  std::string_view section = std::string_view(*text).substr(at + header.size());
  // The next key opens with a bracket at the start of a line. Without this cut, the same override
  // under a later program would count for this one.
  if (std::size_t next = section.find("\n["); next != std::string_view::npos) {
    section = section.substr(0, next);
  }
  std::string wanted = fmt::format("\"{}\"=\"{}\"", dll, value);
  while (!section.empty()) {
    std::size_t lf = section.find('\n');
    std::string_view line = section.substr(0, lf);
    if (format::trim_white_space(line) == wanted) return true;
    // On a last line without a newline, lf + 1 would wrap to 0 and the loop would never end.
    if (lf == std::string_view::npos) break;
    section.remove_prefix(lf + 1);
  }
  return false;
}

std::span<const std::uint8_t> web_helper_dll() {
  return {orvik_web_helper_begin, orvik_web_helper_end};
}

std::optional<fs::path> wine_userenv(const fs::path& wine) {
  // For /opt/w/bin/wine the grandparent is /opt/w, so /opt/w/lib/wine/x86_64-windows/userenv.dll
  // is tried first. A bare "wine" has no parent folder and gives nothing.
  fs::path parent = wine.parent_path();
  if (parent.empty() || parent == wine) return std::nullopt;
  fs::path grandparent = parent.parent_path();
  if (grandparent.empty() || grandparent == parent) return std::nullopt;
  for (std::string_view rest : {kWineBuildUserenv, kDebianUserenv}) {
    fs::path candidate = grandparent / rest;
    if (regular_file_at(candidate)) return candidate;
  }
  return std::nullopt;
}

std::expected<void, IoError> place_fix_files(const fs::path& wine, const fs::path& prefix) {
  fs::path system32 = prefix / kSystem32;
  TRY(files::make_dirs(system32));
  std::optional<fs::path> own = wine_userenv(wine);
  if (!own)
    return std::unexpected(
        files::error_with_text(std::errc::io_error, "wine's userenv.dll is missing"));
  // Wine's copy is read before system32 is written to, so a failed read leaves both DLLs as they
  // were. userenv_orig.dll then goes in first, because the carried DLL forwards to it.
  const std::string original = TRY(files::read_file(*own));
  TRY(write_if_different(system32 / "userenv_orig.dll", original));
  std::span<const std::uint8_t> dll = web_helper_dll();
  return write_if_different(system32 / "userenv.dll",
                            {reinterpret_cast<const char*>(dll.data()), dll.size()});
}

std::expected<void, IoError> write_if_different(const fs::path& path, std::string_view bytes) {
  auto current = files::read_file(path);
  if (current && *current == bytes) return {};
  // A running web helper may have the old DLL mapped: replace the file, never rewrite it.
  return files::write_atomic(path, bytes, ".orvik-tmp");
}

}  // namespace orvik::launch::wine
