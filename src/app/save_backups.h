#pragma once

// How old a save backup is, in the words the backups dialog prints beside it.

#include <string>

#include "instances/save_backup.h"

namespace orvik::app {

// "Just now" under a minute (and for a time still to come), else "1 minute ago",
// "5 hours ago", "30 days ago": whole units, rounded down, days the largest.
std::string ago(instances::save_backup::BackupTime time, instances::save_backup::BackupTime now);
// The same against the wall clock.
std::string ago(instances::save_backup::BackupTime time);

}  // namespace orvik::app
