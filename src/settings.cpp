#include "settings.h"

#include "common/try.h"
#include "depot/download_request.h"
#include "format/format.h"
#include "format/text.h"
#include "fs/files.h"
#include "parse_error.h"

namespace orvik {
namespace {

constexpr std::string_view kFileName = "settings.txt";
constexpr std::string_view kUsernameNotUtf8 = "A Steam username must be UTF-8 text";

// Anything at the name, a link to nothing included. What can't be looked at counts as nothing:
// a rename there would fail the same way.
bool settings_name_taken(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The first of settings.refused.txt, settings.refused-2.txt … that nothing has.
std::filesystem::path free_settings_aside(const std::filesystem::path& data_dir) {
  std::filesystem::path aside = data_dir / "settings.refused.txt";
  for (int n = 2; settings_name_taken(aside); ++n) {
    aside = data_dir / fmt::format("settings.refused-{}.txt", n);
  }
  return aside;
}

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
  return load_checked(data_dir).settings;
}

LoadedSettings Settings::load_checked(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / kFileName;
  auto text = fs::read_own_file(file);
  if (!text) {
    const std::error_code code = text.error().code;
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory) {
      return {};
    }
    // The next save would replace it: it is kept, under a name the user is told now.
    return {Settings{},
            RefusedSettings{file, text.error().message(), free_settings_aside(data_dir)},
            std::nullopt};
  }
  LoadedSettings loaded;
  if (format::is_utf8(*text)) {
    loaded.settings = from_text(*text);
  } else {
    // A line that isn't UTF-8 is dropped like any other bad line; the rest still count.
    std::string kept;
    std::string_view rest = *text;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
      rest.remove_prefix(line.size());
      if (format::is_utf8(line)) kept += line;
    }
    loaded.settings = from_text(kept);
    // Dropping the last user name line must not bring back an earlier one: that name is not
    // the account the tool was last given.
    std::string_view last_user;
    for (const TextLine& line : text_lines(*text)) {
      if (line.has_value && line.key == "steam-username") last_user = line.value;
    }
    if (!last_user.empty() && !format::is_utf8(last_user)) {
      loaded.settings.steam_username.reset();
      loaded.username_problem = std::string(kUsernameNotUtf8);
    }
  }
  // The sign-in dialog's rule holds for a name from the file too: the tool couldn't take it,
  // and a huge one would be laid out wherever the name is shown.
  if (const auto& user = loaded.settings.steam_username) {
    loaded.username_problem = depot::username_problem(*user);
    if (loaded.username_problem) loaded.settings.steam_username.reset();
  }
  return loaded;
}

std::expected<std::optional<std::filesystem::path>, std::error_code> set_aside(
    const RefusedSettings& refused) {
  if (!settings_name_taken(refused.file)) return std::nullopt;
  const std::filesystem::path aside = settings_name_taken(refused.aside)
                                          ? free_settings_aside(refused.file.parent_path())
                                          : refused.aside;
  TRY(fs::rename(refused.file, aside), fs::error_code);
  return aside;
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
