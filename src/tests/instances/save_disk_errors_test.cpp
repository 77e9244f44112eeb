// A full disk and a read-only folder, for real where this process may mount a tiny tmpfs and
// injected otherwise: each save operation must fail with the system's words and leave every
// file a player owns as it was.

#include <gtest/gtest.h>

#include "instances/save_backup.h"
#include "save_swap_world.h"

namespace orvik::instances {
namespace {

namespace fs = std::filesystem;
using orvik::fs::FileOp;
using orvik::fs::ScopedFileHook;
using test::read_tree;
using test::SwapWorld;
using test::TinyTmpfs;
using test::Tree;
using test::write_tree;

constexpr save_backup::Stamp kNow = save_backup::Stamp{1'768'046'400'000};
const std::string kBig(256 * 1024, 'b');

// Fails every write of file contents as a full disk does.
orvik::fs::FileHook disk_full() {
  return {.before = [](FileOp op, const fs::path&) {
    bool writes =
        op == FileOp::WriteAtomic || op == FileOp::WriteDurable || op == FileOp::CopyDurable;
    return writes ? std::make_error_code(std::errc::no_space_on_device) : std::error_code();
  }};
}

// Fails every change as a read-only file system does.
orvik::fs::FileHook read_only() {
  return {.before = [](FileOp, const fs::path&) {
    return std::make_error_code(std::errc::read_only_file_system);
  }};
}

const std::string kFull = "No space left on device (os error 28)";
const std::string kReadOnly = "Read-only file system (os error 30)";

// [SECTION] The three operations, each against a folder that cannot take the change

void expect_backup_fails(const fs::path& save, const fs::path& backups, const std::string& why) {
  Tree before = *read_tree(save);
  auto made = save_backup::detail::back_up_save_at(save, backups, "2.2", kNow);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), why);
  EXPECT_EQ(read_tree(save), before);
  // A folder may stay behind, but never a save file that is not whole.
  auto folders = save_backup::backup_folders(backups);
  ASSERT_TRUE(folders);
  for (const fs::path& folder : *folders) {
    Tree copied = *read_tree(folder);
    for (const auto& [name, bytes] : copied) {
      if (save_backup::is_save_file_name(name)) {
        EXPECT_EQ(bytes, before.at(name));
      }
    }
  }
}

void expect_restore_fails(const fs::path& save, const std::string& why) {
  Tree before = *read_tree(save);
  auto restored =
      save_backup::restore_files({{"CCGameManager.dat", kBig}, {"CCNew.dat", kBig}}, save);
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().message(), why);
  EXPECT_EQ(read_tree(save), before);
}

void expect_swap_fails(SwapWorld& w, const std::string& why) {
  auto swapped = w.swap.swap_in(w.name("Pack"), w.save_of("Pack"));
  ASSERT_FALSE(swapped);
  EXPECT_TRUE(swapped.error().message().starts_with("couldn't "));
  EXPECT_TRUE(swapped.error().message().ends_with(why)) << swapped.error().message();
  EXPECT_EQ(read_tree(w.main_save), w.usual);
  EXPECT_EQ(read_tree(w.save_of("Pack")), w.pack);
  EXPECT_FALSE(fs::exists(w.swap.parked));
  EXPECT_FALSE(w.journal_exists());
}

TEST(SaveDiskErrors, InjectedFullDiskOrReadOnlyFolderLosesNothing) {
  const std::pair<orvik::fs::FileHook, std::string> cases[] = {{disk_full(), kFull},
                                                               {read_only(), kReadOnly}};
  for (const auto& [hook, why] : cases) {
    SCOPED_TRACE(why);
    SwapWorld w;
    w.set_up();
    ScopedFileHook failing(hook);
    expect_backup_fails(w.main_save, w.dir / "backups", why);
    expect_restore_fails(w.main_save, why);
    expect_swap_fails(w, why);
  }
}

TEST(SaveDiskErrors, RealFullDiskLosesNothing) {
  SwapWorld w;
  TinyTmpfs tiny(w.dir / "tiny", 128 * 1024);
  if (!tiny.mounted()) GTEST_SKIP() << "this process can't mount a tmpfs";
  write_tree(w.dir / "big", {{"CCGameManager.dat", kBig}, {"CCLocalLevels.dat", "l"}});
  expect_backup_fails(w.dir / "big", w.dir / "tiny/backups", kFull);
  write_tree(w.dir / "tiny/save", w.usual);
  expect_restore_fails(w.dir / "tiny/save", kFull);

  // A data folder without room for the first copy of the usual save.
  SwapWorld cramped;
  TinyTmpfs data_disk(cramped.data.path, 64 * 1024);
  ASSERT_TRUE(data_disk.mounted());
  cramped.set_up();
  std::ofstream(cramped.data.path / "filler") << std::string(64 * 1024, 'f');
  expect_swap_fails(cramped, kFull);
}

TEST(SaveDiskErrors, RealReadOnlyFolderLosesNothing) {
  SwapWorld w;
  TinyTmpfs disk(w.dir / "ro", 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "this process can't mount a tmpfs";
  w.set_up();
  write_tree(w.dir / "ro/save", w.usual);
  fs::create_directories(w.dir / "ro/backups");
  ASSERT_TRUE(disk.make_read_only());
  expect_backup_fails(w.main_save, w.dir / "ro/backups", kReadOnly);
  expect_restore_fails(w.dir / "ro/save", kReadOnly);

  SwapWorld locked;
  TinyTmpfs data_disk(locked.data.path, 1024 * 1024);
  ASSERT_TRUE(data_disk.mounted());
  locked.set_up();
  ASSERT_TRUE(data_disk.make_read_only());
  expect_swap_fails(locked, kReadOnly);
}

}  // namespace
}  // namespace orvik::instances
