#pragma once

// The window fix: Steam's web helper loads the launcher's own userenv.dll (which turns its
// GPU process off and forwards everything else to Wine's copy), and the game does not load
// Steam's overlay. Both are per-program DLL overrides in the prefix registry plus two files in
// its system32 folder.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/files.h"

namespace orvik::launch::wine {

using IoError = orvik::fs::IoError;

struct ProgramOverride {
  std::string_view program;
  std::string_view dll;
  // Wine's load order for dll in program; empty means "never load it".
  std::string_view value;

  // The arguments after "wine" that add this override with Wine's reg command.
  std::vector<std::string> reg_add_args() const;
  // Whether prefix/user.reg already holds this override. An unreadable file counts as no.
  bool is_in(const std::filesystem::path& prefix) const;
};

inline constexpr std::array<ProgramOverride, 2> kProgramOverrides = {{
    {"steamwebhelper.exe", "userenv", "native,builtin"},
    {"GeometryDash.exe", "gameoverlayrenderer", ""},
}};

// The carried userenv.dll, as built from dll/web_helper.
std::span<const std::uint8_t> web_helper_dll();

// Wine's own 64-bit userenv.dll for the Wine executable at wine: under the folder two levels
// up, where a Wine build keeps it or where Debian's packages do.
std::optional<std::filesystem::path> wine_userenv(const std::filesystem::path& wine);

// Puts Wine's userenv.dll (as userenv_orig.dll) and the carried DLL (as userenv.dll) into the
// prefix's system32 folder, writing only what differs.
std::expected<void, IoError> place_fix_files(const std::filesystem::path& wine,
                                             const std::filesystem::path& prefix);

// Replaces the file at path with bytes unless it holds them already.
std::expected<void, IoError> write_if_different(const std::filesystem::path& path,
                                                std::string_view bytes);

}  // namespace orvik::launch::wine
