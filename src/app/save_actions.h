#pragma once

// The actions that act on an instance's save data directly. Nothing is written into a save
// folder unless a backup of it was made first (or it held nothing to back up), and both copies
// read everything into memory before they write.

#include <filesystem>
#include <optional>

#include "app/app.h"
#include "app/messages.h"
#include "instance_name.h"

namespace orvik::app {

// Switches an instance between the main save and a save of its own.
std::optional<Notice> set_linked(App& app, const InstanceName& name, bool linked);
// Copies the main save into an instance's own save.
std::optional<Notice> copy_main_save(App& app, const InstanceName& name);
// Puts one of the instance's own backups back.
std::optional<Notice> restore_backup(App& app, const InstanceName& name,
                                     const std::filesystem::path& backup);

}  // namespace orvik::app
