#pragma once

// The launcher's modal dialogs, at most one open, each with the state it edits.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gd/catalog.h"
#include "gd/platform.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "platform/file_picker.h"
#include "ui/mods/browse.h"
#include "update/version.h"

namespace orvik::ui::dialogs {

struct NewInstance {
  std::string name;
  std::optional<gd::GdVersion> version;
  gd::GdPlatform platform = gd::GdPlatform::Windows;
  bool linked = false;
};
struct Rename {
  std::string name;
  std::string text;
};
struct Delete {
  std::string name;
  std::optional<std::filesystem::path> game_folder;
  // Where the instance folder leads when it is a link (empty when that can't be read):
  // deleting removes only the link.
  std::optional<std::filesystem::path> link_target = std::nullopt;
};
struct WineSetup {
  std::string name;
};
struct Settings {};
struct SaveBackups {
  std::string name;
};
struct AddExisting {
  std::string folder;
  // The running folder pick; shared so the dialog stays movable while the pick runs.
  std::shared_ptr<platform::FilePicker> picker;
  // Why the last pick showed no dialog; shown until the field changes.
  std::optional<std::string> pick_error;
};
struct GeodeBrowse {
  mods::GeodeIndex index;
};
struct MoveToApplications {
  bool downloaded = true;  // in the downloads folder; else in a folder the user can't write
};
struct SteamSignIn {
  std::string name;
  std::string user;
  std::string password;
};
struct Update {
  update::Version version;
};

// The version of the platform's first catalogue release: its newest.
std::optional<gd::GdVersion> newest(const gd::Catalog& catalog, gd::GdPlatform platform);

struct Dialog {
  std::variant<NewInstance, Rename, Delete, WineSetup, Settings, SaveBackups, AddExisting,
               GeodeBrowse, MoveToApplications, SteamSignIn, Update>
      value;

  // macOS when the catalogue has any macOS release, else Windows, with that platform's newest.
  static Dialog new_instance(const gd::Catalog& catalog);
  static Dialog rename(const instances::Instance& instance);
  // `delete` is taken by the language.
  static Dialog delete_(const instances::Instance& instance);
};

}  // namespace orvik::ui::dialogs
