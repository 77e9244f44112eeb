#include "settings.h"

#include "common/try.h"
#include "format/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "parse_error.h"

namespace orvik {
namespace {

constexpr std::string_view kFileName = "settings.txt";

std::optional<NewInstanceSave> save_mode_from(std::string_view text) {
  for (auto mode : {NewInstanceSave::Link, NewInstanceSave::Own, NewInstanceSave::Ask}) {
    if (text == to_string(mode)) return mode;
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_string(NewInstanceSave mode) {
  switch (mode) {
    case NewInstanceSave::Link:
      return "link";
    case NewInstanceSave::Own:
      return "own";
    case NewInstanceSave::Ask:
      return "ask";
  }
  return "own";
}

Settings Settings::from_text(std::string_view text) {
  Settings settings;
  for (const TextLine& line : text_lines(text)) {
    if (!line.has_value) continue;
    if (line.key == "favorite") {
      if (auto name = InstanceName::from_str(line.value)) {
        settings.favorites.push_back(std::move(*name));
      }
    } else if (line.key == "steam-username") {
      settings.steam_username = std::string(line.value);
    } else if (line.key == "default-instance") {
      if (auto name = InstanceName::from_str(line.value)) {
        settings.default_instance = std::move(*name);
      }
    } else if (line.key == "new-instance-save") {
      if (auto mode = save_mode_from(line.value)) settings.new_instance_save = *mode;
    } else if (line.key == "stay-outside-applications") {
      settings.stay_outside_applications = line.value == "true";
    }
  }
  return settings;
}

Settings Settings::load(const std::filesystem::path& data_dir) {
  auto text = fs::read_own_file(data_dir / kFileName);
  if (!text) return Settings{};
  if (format::is_utf8(*text)) return from_text(*text);
  // A line that isn't UTF-8 is dropped like any other bad line; the rest still count.
  std::string kept;
  std::string_view rest = *text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (format::is_utf8(line)) kept += line;
  }
  return from_text(kept);
}

std::string Settings::to_text() const {
  std::string text;
  if (default_instance) text += fmt::format("default-instance {}\n", *default_instance);
  if (steam_username) text += fmt::format("steam-username {}\n", *steam_username);
  for (const auto& favorite : favorites) text += fmt::format("favorite {}\n", favorite);
  if (new_instance_save != NewInstanceSave::Own) {
    text += fmt::format("new-instance-save {}\n", to_string(new_instance_save));
  }
  if (stay_outside_applications) text += "stay-outside-applications true\n";
  return text;
}

std::expected<void, std::error_code> Settings::save(const std::filesystem::path& data_dir) const {
  TRY(fs::make_dirs(data_dir), fs::error_code);
  TRY(fs::write_atomic(data_dir / kFileName, to_text(), ".orvik-partial"), fs::error_code);
  return {};
}

}  // namespace orvik
