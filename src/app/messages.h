#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/downloads/credentials.h"
#include "app/mods/mod_change.h"
#include "gd/platform.h"
#include "gd/version.h"
#include "instance_name.h"
#include "settings.h"

namespace orvik::app {

// A message for the user, shown once as a toast and then kept in the activity log.
struct Notice {
  std::string text;
  bool failed = false;

  static Notice failure(std::string_view text) { return Notice{std::string(text), true}; }

  friend bool operator==(const Notice&, const Notice&) = default;
};

// One request of the screens to the controller. Screens queue them while they build a frame;
// the controller carries them out, in order, once the frame is built.
struct Action {
  struct CreateInstance {
    gd::GdVersion version;
    gd::GdPlatform platform = gd::GdPlatform::Windows;
    std::optional<InstanceName> name;
    bool main_save = false;  // asked to play on the main save
  };
  struct SetLinked {
    InstanceName name;
    bool linked = false;
  };
  struct SetNewInstanceSave {
    NewInstanceSave choice = NewInstanceSave::Own;
  };
  struct CopyMainSave {
    InstanceName name;
  };
  struct RestoreBackup {
    InstanceName name;
    std::filesystem::path backup;
  };
  struct RenameInstance {
    InstanceName from;
    InstanceName to;
  };
  struct DeleteInstance {
    InstanceName name;
  };
  struct OpenInstanceFolder {
    InstanceName name;
  };
  struct OpenLink {
    std::string address;
  };
  struct OpenSaveFolder {
    InstanceName name;
  };
  struct StartDownload {
    InstanceName name;
  };
  struct StartDownloadSignedIn {
    InstanceName name;
    downloads::Credentials credentials;
  };
  struct AnswerPrompt {
    std::string text;
  };
  struct UseQrInstead {};
  struct CancelDownload {};
  struct InstallUpdate {};
  struct MoveToApplications {};
  struct StayOutsideApplications {};
  struct SignOutOfSteam {};
  struct SetDefaultInstance {
    InstanceName name;
  };
  struct ToggleFavorite {
    InstanceName name;
  };
  struct Play {
    InstanceName name;
  };
  struct AddExisting {
    std::filesystem::path folder;
  };
  struct InstallGeode {
    InstanceName name;
  };
  struct RemoveLoader {
    InstanceName name;
  };
  struct ChangeMods {
    InstanceName name;
    mods::ModChange change;
  };

  std::variant<CreateInstance, SetLinked, SetNewInstanceSave, CopyMainSave, RestoreBackup,
               RenameInstance, DeleteInstance, OpenInstanceFolder, OpenLink, OpenSaveFolder,
               StartDownload, StartDownloadSignedIn, AnswerPrompt, UseQrInstead, CancelDownload,
               InstallUpdate, MoveToApplications, StayOutsideApplications, SignOutOfSteam,
               SetDefaultInstance, ToggleFavorite, Play, AddExisting, InstallGeode, RemoveLoader,
               ChangeMods>
      value;
};

}  // namespace orvik::app
