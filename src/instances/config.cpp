/*
 * Turns an instance's settings into the line-based text of instance.txt and back, and derives the
 * settings of an adopted install. Writer and reader share the same four keys, so a key added to
 * to_text has to be added to from_text too, which turns down a key it doesn't know. The reader
 * gathers values in optionals and builds the config only once the required ones are there.
 */
#include "instances/config.h"

#include <climits>

#include "format/text.h"

namespace orvik::instances {

std::string InstanceConfig::to_text() const {
  std::string text = fmt::format("version {}\nplatform {}\n", version, platform);
  // A path that isn't UTF-8 would read back as another folder; InstanceStore::create refuses one
  // before it is written.
  if (game_folder)
    text += fmt::format("game-folder {}\n", format::lossy_utf8(game_folder->native()));
  text += fmt::format("save {}\n", linked ? "linked" : "own");
  return text;
}

// Lines may come in any order, and a repeated key replaces the earlier value: "save own" followed
// by "save linked" gives linked. The first bad line ends the parse.
std::expected<InstanceConfig, ParseError> InstanceConfig::from_text(std::string_view text) {
  std::optional<gd::GdVersion> version;
  std::optional<gd::GdPlatform> platform;
  std::optional<std::filesystem::path> game_folder;
  std::optional<bool> linked;
  for (const TextLine& line : text_lines(text)) {
    auto fail = [&](std::string_view message) {
      return std::unexpected(ParseError::at_line(line.number, message));
    };
    if (!line.has_value) return fail(fmt::format("\"{}\" has no value", line.text));
    if (line.key == "version") {
      auto v = gd::GdVersion::from_str(line.value);
      if (!v) return fail(v.error().message());
      version = std::move(*v);
    } else if (line.key == "platform") {
      auto p = gd::platform_from_str(line.value);
      if (!p) return fail(p.error().message());
      platform = *p;
    } else if (line.key == "game-folder") {
      // No call of the system takes a longer path, and each path built on one as long as the
      // file allows would cost the window seconds.
      if (line.value.size() >= PATH_MAX) {
        // PATH_MAX counts the closing null byte, hence one less: where it is 4096, a value of 4095
        // bytes passes and one of 4096 doesn't.
        return fail(fmt::format("game-folder is longer than {} bytes", PATH_MAX - 1));
      }
      game_folder = std::filesystem::path(std::string(line.value));
    } else if (line.key == "save") {
      if (line.value == "linked") {
        linked = true;
      } else if (line.value == "own") {
        linked = false;
      } else {
        return fail(fmt::format("save is \"{}\", not linked or own", line.value));
      }
    } else {
      return fail(fmt::format("unknown setting \"{}\"", line.key));
    }
  }
  if (!version) return std::unexpected(ParseError("missing version"));
  if (!platform) return std::unexpected(ParseError("missing platform"));
  // Files from before the save key: imported installs played on the shared save.
  bool is_linked = linked.value_or(game_folder.has_value());
  return InstanceConfig{std::move(*version), std::move(game_folder), *platform, is_linked};
}

// Changes a copy, and overwrites linked as well: a config with a save of its own comes back
// linked.
InstanceConfig InstanceConfig::with_game_folder(const std::filesystem::path& folder) const {
  InstanceConfig config = *this;
  config.game_folder = folder;
  config.linked = true;
  return config;
}

}  // namespace orvik::instances
