/*
 * Runs the instance store against real folders in a temporary directory and checks both what it
 * returns and what it leaves on disk. The fixture tests take an instance through creating,
 * listing, loading, renaming, relinking and deleting, with refused and failing calls in between;
 * the last two tests work on an Instance directly and follow the state of its game folder through
 * a download. Error messages are compared whole, including the system's own text and Linux error
 * numbers, so a change of wording in the store shows up here.
 */
#include "instances/instance_store.h"

#include <gtest/gtest.h>

#include <climits>

#include "fs/files.h"
#include "game_builds.h"

namespace orvik::instances {
namespace {

using namespace orvik::testing;
using gd::GdPlatform;
using test_support::TempDir;

// The result is dereferenced unchecked, here and in name() below, so both take only text that
// parses.
gd::GdVersion v(std::string_view text) {
  return *gd::GdVersion::from_str(text);
}
InstanceName name(std::string_view text) {
  return *InstanceName::from_str(text);
}

InstanceConfig config(std::string_view version = "2.2",
                      std::optional<std::filesystem::path> game_folder = std::nullopt) {
  // Moving from a std::optional moves the path out but leaves the optional engaged, so has_value()
  // still answers correctly although it is evaluated after the move. A config with an outside game
  // folder is therefore linked, one without is not.
  return InstanceConfig{v(version), std::move(game_folder), GdPlatform::Windows,
                        game_folder.has_value()};
}

std::vector<std::string> listed(const InstanceStore& store) {
  auto list = store.list();
  EXPECT_TRUE(list.has_value());
  std::vector<std::string> out;
  // The empty fallback lets a failed listing end as a failed expectation above instead of an
  // access to a missing value.
  for (const auto& entry : list.value_or(std::vector<std::expected<Instance, InstanceError>>{})) {
    out.push_back(entry ? "ok " + entry->name.as_str() : entry.error().message());
  }
  return out;
}

class InstanceStoreTest : public ::testing::Test {
 protected:
  // Declared first because the store and the instances path are both initialized from it. The
  // instances folder itself is not made here, which the tests of a missing folder rely on.
  TempDir dir;
  InstanceStore store{dir.path()};
  std::filesystem::path instances = dir / "instances";
};

TEST_F(InstanceStoreTest, ListingWithoutAnInstancesFolderIsEmpty) {
  EXPECT_EQ(listed(store), std::vector<std::string>{});
}

TEST_F(InstanceStoreTest, ListingShowsBrokenInstancesAsTheirErrors) {
  ASSERT_TRUE(store.create(name("b good"), config()).has_value());
  ASSERT_TRUE(store.create(name("B"), config()).has_value());
  // A plain file among the instances is passed over without an error entry.
  write_text(instances / "a file", "ignored");
  std::filesystem::create_directories(instances / "CON");
  std::filesystem::create_directories(instances / "empty");
  write_text(instances / "bad key" / "instance.txt", "version 2.2\nplatform macos\nfoo bar\n");
  // The byte 0xFF can't occur in UTF-8, so this file fails as unreadable before its settings
  // matter.
  write_text(instances / "binary" / "instance.txt", "version 2.2\xff\n");
  std::filesystem::create_directories(dir / "elsewhere");
  write_text(dir / "elsewhere" / "instance.txt", "version 1.9\nplatform macos\n");
  std::filesystem::create_directory_symlink(dir / "elsewhere", instances / "linked");

  // The expected order is by the bytes of the folder names, capitals first: "B", "CON", "b good".
  // A broken instance keeps its place in that order and doesn't end the listing.
  EXPECT_EQ(listed(store),
            (std::vector<std::string>{
                "ok B",
                fmt::format("{} isn't an instance: \"CON\" can't be an instance name: reserved "
                            "name on windows",
                            (instances / "CON").string()),
                "ok b good",
                "bad instance.txt in \"bad key\": line 3: unknown setting \"foo\"",
                fmt::format("couldn't read {}: Invalid or incomplete multibyte or wide character "
                            "(os error 84)",
                            (instances / "binary" / "instance.txt").string()),
                fmt::format("couldn't read {}: No such file or directory (os error 2)",
                            (instances / "empty" / "instance.txt").string()),
                "ok linked",
            }));
  auto list = store.list();
  auto& not_an_instance = (*list)[1].error().value;
  EXPECT_TRUE(std::holds_alternative<InstanceError::NotAnInstance>(not_an_instance));
}

TEST_F(InstanceStoreTest, CreateLaysOutTheFolder) {
  auto made = store.create(name("Main"), config("2.2081"));
  ASSERT_TRUE(made.has_value()) << made.error().message();
  EXPECT_EQ(made->folder, instances / "Main");
  // The game folder exists but is empty, which counts as missing files.
  EXPECT_EQ(made->files, GameFiles::Missing);
  EXPECT_TRUE(std::filesystem::is_directory(instances / "Main" / "game"));
  EXPECT_TRUE(std::filesystem::is_directory(instances / "Main" / "save"));
  EXPECT_EQ(contents(instances / "Main" / "instance.txt"),
            "version 2.2081\nplatform windows\nsave own\n");
  // Exactly game, save and instance.txt: no temporary file may stay behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(instances / "Main"), {}), 3);

  auto loaded = store.load(name("Main"));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->config, config("2.2081"));
  EXPECT_EQ(loaded->game_dir(), instances / "Main" / "game");
}

TEST_F(InstanceStoreTest, CreateWithAnOutsideGameFolderMakesNoGameFolder) {
  std::filesystem::create_directories(dir / "outside");
  // One file, even an empty one, is enough for the game files to count as present.
  write_text(dir / "outside" / "x.dll", "");
  auto made = store.create(name("Imported"), config("2.2", dir / "outside"));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->files, GameFiles::Present);
  EXPECT_FALSE(std::filesystem::exists(instances / "Imported" / "game"));
  EXPECT_TRUE(std::filesystem::is_directory(instances / "Imported" / "save"));
  EXPECT_EQ(made->game_dir(), dir / "outside");
}

TEST_F(InstanceStoreTest, CreateRefusesAGameFolderWhoseNameIsNotUtf8AndWritesNothing) {
  // A lone 0xE9 byte is "é" in Latin-1 but not valid UTF-8. The message below shows it as the
  // replacement character.
  std::filesystem::create_directories(dir / "Caf\xE9");
  auto made = store.create(name("Imported"), config("2.2", dir / "Caf\xE9"));
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().message(),
            (dir / "Caf\uFFFD").native() + " has a name that isn't UTF-8, which Orvik can't keep");
  // Not even the parent folder was made, so the name has to be checked before the first change on
  // disk.
  EXPECT_FALSE(std::filesystem::exists(instances));
}

TEST_F(InstanceStoreTest, CreateRefusesAnExistingFolderAndLeavesIt) {
  // There is no instance.txt in here, yet the folder still takes the name. The refusal must
  // neither add to it nor clean it up as if the store had made it.
  write_text(instances / "Main" / "mine.txt", "keep");
  auto made = store.create(name("Main"), config());
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().message(), "There's an instance called \"Main\"");
  EXPECT_EQ(contents(instances / "Main" / "mine.txt"), "keep");
  EXPECT_FALSE(std::filesystem::exists(instances / "Main" / "save"));

  write_text(instances / "File", "");
  EXPECT_EQ(store.create(name("File"), config()).error().message(),
            "There's an instance called \"File\"");
}

// A data folder deep enough that the instance folder's path has exactly length bytes, so
// that a later path inside it is too long for the system.
std::filesystem::path data_dir_for_folder_length(const std::filesystem::path& base,
                                                 std::string_view instance, std::size_t length) {
  std::string path = base.string();
  // For the instance "X" this is 11 + 1 = 12 bytes, kept free for what the store appends to the
  // data folder.
  std::size_t tail = std::string("/instances/").size() + instance.size();
  while (path.size() + tail < length) {
    // One byte goes to the slash. Components stop at 200 bytes to stay below the usual limit of
    // 255 for a single name, so only the whole path gets too long.
    std::size_t room = length - tail - path.size() - 1;
    path += "/" + std::string(std::min<std::size_t>(room == 0 ? 1 : room, 200), 'd');
  }
  return path;
}

TEST_F(InstanceStoreTest, CreateRemovesWhatItMadeWhenALaterStepFails) {
  // PATH_MAX counts the terminating null, so the longest usable path is one byte shorter, 4095 on
  // Linux.
  constexpr std::size_t kMax = PATH_MAX - 1;
  struct Case {
    std::size_t folder_length;
    std::string_view failing;  // the path component whose creation fails
    std::string_view verb;
  };
  // In the first case the folder takes 4092 bytes and "/game" brings it to 4097, over the limit.
  // In the second it takes 4075, so "/game" fits at 4080 and even "/instance.txt" at 4088; it is
  // the temporary "/instance.txt.orvik-partial" that doesn't, at 4102. The error still names the
  // final file.
  for (const Case& c : {
           Case{kMax - 3, "game", "create the folder"},
           Case{kMax - 20, "instance.txt", "write"},
       }) {
    auto data = data_dir_for_folder_length(dir.path(), "X", c.folder_length);
    // The cases hang on exact byte counts, so a path of another length must stop the test here.
    ASSERT_EQ((data / "instances" / "X").string().size(), c.folder_length);
    InstanceStore deep(data);
    auto made = deep.create(name("X"), config());
    ASSERT_FALSE(made.has_value()) << c.failing;
    EXPECT_EQ(made.error().message(),
              fmt::format("couldn't {} {}: File name too long (os error 36)", c.verb,
                          (data / "instances" / "X" / c.failing).string()));
    // Only the instance's own folder is taken back; the shared parent stays.
    EXPECT_TRUE(std::filesystem::is_directory(data / "instances"));
    EXPECT_FALSE(std::filesystem::exists(data / "instances" / "X")) << c.failing;
  }
}

TEST_F(InstanceStoreTest, LoadTellsMissingFromBroken) {
  EXPECT_EQ(store.load(name("Nope")).error().message(), "no instance called \"Nope\"");
  // An empty file is found and read, so the error is about its content and not about a missing
  // instance.
  write_text(instances / "Half" / "instance.txt", "");
  EXPECT_EQ(store.load(name("Half")).error().message(),
            "bad instance.txt in \"Half\": missing version");
}

TEST_F(InstanceStoreTest, RenameMovesTheFolderAndKeepsTheFile) {
  ASSERT_TRUE(store.create(name("A"), config("1.9")).has_value());
  ASSERT_TRUE(store.create(name("B"), config()).has_value());
  std::string before = contents(instances / "A" / "instance.txt");

  EXPECT_EQ(store.rename(name("A"), name("B")).error().message(),
            "There's an instance called \"B\"");
  EXPECT_EQ(store.rename(name("Z"), name("Y")).error().message(), "no instance called \"Z\"");
  // The link's target doesn't exist, so std::filesystem::exists, which follows links, would call
  // this name free. The rename has to look at the link itself.
  std::filesystem::create_directory_symlink(dir / "nowhere", instances / "Dangling");
  EXPECT_EQ(store.rename(name("A"), name("Dangling")).error().message(),
            "There's an instance called \"Dangling\"");

  auto renamed = store.rename(name("A"), name("C (2)"));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->instance.name, name("C (2)"));
  EXPECT_EQ(renamed->instance.folder, instances / "C (2)");
  EXPECT_EQ(renamed->instance.config.version, v("1.9"));
  EXPECT_EQ(renamed->set_aside, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(instances / "A"));
  // The file doesn't hold the instance's name, so it must come through the rename byte for byte.
  EXPECT_EQ(contents(instances / "C (2)" / "instance.txt"), before);
}

TEST_F(InstanceStoreTest, DeleteRemovesOnlyTheInstanceFolder) {
  std::filesystem::create_directories(dir / "outside");
  write_text(dir / "outside" / "GeometryDash.exe", "game");
  ASSERT_TRUE(store.create(name("A"), config("2.2", dir / "outside")).has_value());
  // Deleting has to remove this link without following it. The same folder is also the instance's
  // game folder, so the game would be lost either way if the delete reached outside.
  std::filesystem::create_directory_symlink(dir / "outside", instances / "A" / "save" / "link");

  ASSERT_TRUE(store.delete_instance(name("A")).has_value());
  EXPECT_FALSE(std::filesystem::exists(instances / "A"));
  EXPECT_EQ(contents(dir / "outside" / "GeometryDash.exe"), "game");

  EXPECT_EQ(store.delete_instance(name("A")).error().message(), "no instance called \"A\"");
  // A plain file takes a name when creating, but it is no instance to delete: the call reports it
  // missing and leaves it.
  write_text(instances / "F", "");
  EXPECT_EQ(store.delete_instance(name("F")).error().message(), "no instance called \"F\"");
  EXPECT_TRUE(std::filesystem::exists(instances / "F"));
}

TEST_F(InstanceStoreTest, SetLinkedRewritesTheSaveLine) {
  ASSERT_TRUE(store.create(name("A"), config("2.2")).has_value());
  auto linked = store.set_linked(name("A"), true);
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(linked->config.linked);
  EXPECT_EQ(contents(instances / "A" / "instance.txt"),
            "version 2.2\nplatform windows\nsave linked\n");
  // The new text goes through a temporary file beside the old one, which must be gone after a
  // successful rewrite.
  EXPECT_FALSE(std::filesystem::exists(instances / "A" / "instance.txt.orvik-partial"));
  EXPECT_EQ(store.set_linked(name("B"), true).error().message(), "no instance called \"B\"");
}

TEST_F(InstanceStoreTest, FailedRewriteKeepsTheOldInstanceFile) {
  ASSERT_TRUE(store.create(name("A"), config("2.2")).has_value());
  std::string before = contents(instances / "A" / "instance.txt");
  // The disk is full when the new file is written.
  orvik::fs::ScopedFileHook full({.before = [](orvik::fs::FileOp op, const std::filesystem::path&) {
    // Only the atomic write fails; an empty error code lets other operations go ahead. The hook
    // goes in after create, which has to write its file first, and stays until the end of the
    // test.
    return op == orvik::fs::FileOp::WriteAtomic
               ? std::make_error_code(std::errc::no_space_on_device)
               : std::error_code();
  }});
  auto linked = store.set_linked(name("A"), true);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().message(),
            fmt::format("couldn't write {}: No space left on device (os error 28)",
                        (instances / "A" / "instance.txt").string()));
  EXPECT_EQ(contents(instances / "A" / "instance.txt"), before);
  // Loaded afresh from disk, so this checks the stored setting and not a value kept from the
  // failed call.
  EXPECT_FALSE(store.load(name("A"))->config.linked);
}

TEST_F(InstanceStoreTest, FreeNameCountsUpAndGivesUpOnInvalidNames) {
  EXPECT_EQ(store.free_name(name("Geometry Dash")), name("Geometry Dash"));
  std::filesystem::create_directories(instances / "Geometry Dash");
  // Counting starts at 2, and a plain file blocks a name just as a folder does, so the next free
  // one is 3.
  write_text(instances / "Geometry Dash (2)", "a file takes the name too");
  EXPECT_EQ(store.free_name(name("Geometry Dash")), name("Geometry Dash (3)"));

  // 62 characters are a valid name, but adding " (2)" makes 66, which is not. With the plain name
  // taken there is nothing left to offer.
  std::string long_base(62, 'x');
  EXPECT_EQ(store.free_name(name(long_base)), name(long_base));
  std::filesystem::create_directories(instances / long_base);
  EXPECT_EQ(store.free_name(name(long_base)), std::nullopt);
}

TEST_F(InstanceStoreTest, ImportedInstancesFollowTheirExecutable) {
  auto game = dir / "outside";
  struct Case {
    std::uint32_t timestamp;
    std::string_view configured;
    std::string_view loaded;
    bool rewritten;
  };
  // The time stamp in the executable decides the version. With 1731376950 the configured 2.206 is
  // corrected to 2.2074 and saved, while a configured 2.2074 already agrees and the file stays
  // untouched.
  for (const Case& c : {
           Case{1731376950, "2.206", "2.2074", true}, Case{1731376950, "2.2074", "2.2074", false},
           // 2.011 and 2.020 are one executable: the configured one of the two stands.
           Case{1443077847, "2.020", "2.020", false}, Case{1443077847, "2.011", "2.011", false},
           Case{1443077847, "2.010", "2.011", true},
           Case{999, "2.2", "2.2", false},  // unknown build: left as read
       }) {
    write_bytes(game / "GeometryDash.exe", pe_file(c.timestamp));
    std::string written =
        fmt::format("version {}\nplatform macos\ngame-folder {}\n", c.configured, game.string());
    // Written by hand and not through create, so that the file can disagree with the executable.
    // Each case replaces both files of the one before.
    write_text(instances / "Imported" / "instance.txt", written);
    auto loaded = store.load(name("Imported"));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->config.version, v(c.loaded)) << c.configured;
    // Only the version follows the executable: the platform stays as configured, although the file
    // is a Windows one.
    EXPECT_EQ(loaded->config.platform, GdPlatform::MacOs);
    std::string now = contents(instances / "Imported" / "instance.txt");
    if (c.rewritten) {
      EXPECT_EQ(now, loaded->config.to_text());
      EXPECT_TRUE(now.starts_with(fmt::format("version {}\n", c.loaded)));
    } else {
      // Compared byte for byte, so that loading an instance that already agrees doesn't quietly
      // rewrite its file.
      EXPECT_EQ(now, written) << c.configured;
    }
  }
}

TEST(GameFiles, StateOfTheGameFolder) {
  TempDir dir;
  Instance instance{name("A"), InstanceConfig{v("2.2"), dir / "game", GdPlatform::Windows, true},
                    dir / "A", GameFiles::Missing};
  // Makes a new Instance at each call, so that the files state is worked out from the folder as it
  // is now; the one in instance was set by hand.
  auto state = [&] { return Instance::make(instance.name, instance.config, instance.folder); };

  EXPECT_EQ(state().files, GameFiles::Missing);
  // The folder doesn't exist yet, and that counts as empty too.
  EXPECT_TRUE(instance.has_empty_game_dir());

  // The two questions part here: .DS_Store is no game file, so the files are still missing, but
  // the folder is no longer empty.
  write_text(dir / "game" / ".DS_Store", "");
  EXPECT_EQ(state().files, GameFiles::Missing);
  EXPECT_FALSE(instance.has_empty_game_dir());

  ASSERT_TRUE(instance.mark_download_started().has_value());
  EXPECT_EQ(contents(dir / "game" / ".qvn-download-incomplete"), "");
  EXPECT_EQ(state().files, GameFiles::Unfinished);
  // The marker outweighs the executable: a game that is there but still marked isn't reported as
  // present.
  write_text(dir / "game" / "GeometryDash.exe", "");
  EXPECT_EQ(state().files, GameFiles::Unfinished);

  ASSERT_TRUE(instance.mark_download_finished().has_value());
  // Finishing twice is allowed, so a marker that is already gone must not be an error.
  ASSERT_TRUE(instance.mark_download_finished().has_value());
  EXPECT_EQ(state().files, GameFiles::Present);
}

TEST(GameFiles, MarkerAloneLeavesTheFolderEmptyForSeeding) {
  TempDir dir;
  Instance instance = Instance::make(
      name("A"), InstanceConfig{v("2.2"), {}, GdPlatform::Windows, false}, dir / "deep" / "A");
  ASSERT_TRUE(instance.mark_download_started().has_value());
  // Starting a download makes the game folder along with its missing parents.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "deep" / "A" / "game"));
  // Unlike .DS_Store above, the marker doesn't count against an empty folder.
  EXPECT_TRUE(instance.has_empty_game_dir());
  ASSERT_TRUE(instance.mark_download_started().has_value());  // again: replaced, no error
}

}  // namespace
}  // namespace orvik::instances
