#include "platform/paths.h"

#include <gtest/gtest.h>

#include "../support/files.h"
#include "paths.h"

namespace orvik::platform {
namespace {

TEST(Paths, FollowHomeAndNeedItSetAndNotEmpty) {
  {
    testing::ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(home_dir(), std::filesystem::path("/home/ann"));
    EXPECT_EQ(data_dir(), std::filesystem::path("/home/ann/Library/Application Support/orvik"));
    EXPECT_EQ(native_save_dir(),
              std::filesystem::path("/home/ann/Library/Application Support/GeometryDash"));
    EXPECT_EQ(native_save_dir(std::filesystem::path("/i/home")),
              std::filesystem::path("/i/home/Library/Application Support/GeometryDash"));
  }
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    testing::ScopedEnv home("HOME", value);
    EXPECT_EQ(home_dir(), std::nullopt);
    EXPECT_EQ(data_dir(), std::nullopt);
    EXPECT_EQ(native_save_dir(), std::nullopt);
    EXPECT_EQ(native_save_dir(std::filesystem::path("/i")),
              std::filesystem::path("/i/Library/Application Support/GeometryDash"));
  }
}

TEST(DataDir, DerivesTheBackupFolders) {
  DataDir data{"/d"};
  auto name = *instances::InstanceName::from_str("My GD");
  EXPECT_EQ(data.own_save_backups_dir(name),
            std::filesystem::path("/d/save-backups/auto/instances/My GD"));
  EXPECT_EQ(data.main_save_backups_dir(), std::filesystem::path("/d/save-backups/auto/main-save"));
}

}  // namespace
}  // namespace orvik::platform
