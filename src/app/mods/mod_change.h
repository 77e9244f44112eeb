/*
 * Gives each request its own small type and holds one of them in a variant, so a request carries
 * just the data its action needs and code that visits it must accept each alternative to compile.
 */
#pragma once

// One change to the mods of an instance, as the mod screens ask for it.

#include <filesystem>
#include <string>
#include <variant>

namespace orvik::app::mods {

struct ModChange {
  struct InstallOrvikLoader {};
  struct RemoveOrvikLoader {};
  struct SetDllModEnabled {
    std::string file_name;
    bool on = false;
  };
  struct AddFile {
    std::filesystem::path path;
  };
  struct RemoveDllMod {
    std::string file_name;
  };
  struct OpenModsFolder {};
  struct SetMegaHackEnabled {
    bool on = false;
  };
  struct SetExtensionsEnabled {
    bool on = false;
  };
  struct SetGeodeModEnabled {
    std::string mod_id;
    bool on = false;
  };
  struct SetGeodeModPinned {
    std::string mod_id;
    bool pinned = false;
  };
  struct SetEchoEnabled {
    std::string file_name;
    bool on = false;
  };
  struct InstallIndexMod {
    std::string mod_id;
    std::string mod_name;
  };
  struct InstallEcho {};

  // A default-made ModChange holds the first alternative, InstallOrvikLoader, so the order here
  // matters; a new request type must be listed here before a ModChange can carry it.
  std::variant<InstallOrvikLoader, RemoveOrvikLoader, SetDllModEnabled, AddFile, RemoveDllMod,
               OpenModsFolder, SetMegaHackEnabled, SetExtensionsEnabled, SetGeodeModEnabled,
               SetGeodeModPinned, SetEchoEnabled, InstallIndexMod, InstallEcho>
      value;
};

}  // namespace orvik::app::mods
