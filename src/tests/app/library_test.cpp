/*
 * Runs InstanceLibrary against real folders in a temporary directory and compares the wording of
 * its notices, the rows it lists and the files it leaves behind. User actions such as create,
 * rename or delete hand their outcome back as an optional notice, while refresh and
 * adopt_steam_install put theirs in the shared Activity queue, so the tests check both places.
 * Fake installs are written first, then the library acts on them, then names() and queued() turn
 * the result into plain strings. Within a test the steps build on each other, because names taken
 * earlier decide what later calls may use.
 */
#include "app/library.h"

#include <gtest/gtest.h>

#include "../instances/game_builds.h"
#include "../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
using orvik::testing::ScopedEnv;
using Names = std::vector<std::string>;

// Passed to pe_file to make an executable of a known version: the tests expect the library to
// report the first as 2.2074 and the second as 1.9.
constexpr std::uint32_t kStamp2_2074 = 1731376950;
constexpr std::uint32_t kStamp1_9 = 1419173053;

// Dereferences the parse result unchecked, so the text must be a valid instance name.
InstanceName name(std::string_view text) {
  return *InstanceName::from_str(text);
}

// The version must parse, as the result is dereferenced unchecked. The manifest id is a filler
// that no check here looks at.
gd::CatalogEntry release(std::string_view version, gd::GdPlatform platform) {
  return gd::CatalogEntry{*gd::GdVersion::from_str(version), gd::ManifestId{1}, platform};
}

void windows_install(const fs::path& folder, std::uint32_t stamp = kStamp2_2074) {
  orvik::testing::write_bytes(folder / "GeometryDash.exe", orvik::testing::pe_file(stamp));
}

// Checks on this install look at its folder and platform, not at a version.
void mac_install(const fs::path& folder) {
  orvik::testing::UuidBytes uuid = orvik::testing::uuid_of("06795129-83C4-37DD-9A90-F41302886C58");
  orvik::testing::write_bytes(orvik::testing::mac_exe(folder), orvik::testing::macho_slice(&uuid));
}

// Members are initialised in the order they are declared: data is built from t, and library from
// data, so this order must stay.
struct Library : ::testing::Test {
  test_support::TempDir t;
  fs::path data = t / "data";
  Activity activity;
  InstanceLibrary library{data};

  // Keeps the library's own row order, so a comparison checks sorting as well as content. A row
  // whose instance couldn't be read shows as "broken".
  Names names() const {
    Names out;
    for (const InstanceEntry& entry : library.instances) {
      out.push_back(entry ? entry->name.as_str() : "broken");
    }
    return out;
  }
  // A notice as "text" or "failed: text", or "none".
  static std::string said(const std::optional<Notice>& n) {
    if (!n) return "none";
    return n->failed ? "failed: " + n->text : n->text;
  }
  // Takes the notices out of the queue, so a second call reports just what was queued since the
  // first.
  Names queued() {
    Names out;
    for (const Notice& n : activity.take_notices()) out.push_back(said(n));
    return out;
  }
};

// The cases share one library and must run in this order. "2.200" is shown as 2.2, a name the
// first case has taken, so it becomes "2.2 (2)"; a given name gets no such suffix, so the second
// "Mine" is refused.
TEST_F(Library, CreateNamesByVersionAndUsesAGivenNameAsItIs) {
  using gd::GdPlatform;
  struct Case {
    std::optional<std::string> name;
    gd::CatalogEntry release;
    std::string notice;
  };
  const Case cases[] = {
      {std::nullopt, release("2.2", GdPlatform::Windows), "Created \"2.2\""},
      {std::nullopt, release("2.200", GdPlatform::MacOs), "Created \"2.2 (2)\""},
      {std::nullopt, release("2.000", GdPlatform::Windows), "Created \"2.0\""},
      {"Mine", release("1.9", GdPlatform::Windows), "Created \"Mine\""},
      {"Mine", release("1.9", GdPlatform::Windows),
       "failed: Couldn't create the instance: There's an instance called \"Mine\""},
  };
  for (const Case& c : cases) {
    std::optional<InstanceName> n;
    if (c.name) n = name(*c.name);
    // The third argument is the linked flag, checked through the config further down.
    EXPECT_EQ(said(library.create(n, c.release, true, activity)), c.notice);
  }
  // Every outcome rereads the list; only the library's own listing writes notices.
  EXPECT_EQ(names(), (Names{"2.0", "2.2", "2.2 (2)", "Mine"}));
  EXPECT_TRUE(activity.notices.empty());
  const instances::Instance* mac = library.find(name("2.2 (2)"));
  ASSERT_NE(mac, nullptr);
  EXPECT_EQ(mac->config.platform, gd::GdPlatform::MacOs);
  EXPECT_TRUE(mac->config.linked);
  // A created instance has no outside game folder; one made by add_existing does.
  EXPECT_EQ(mac->config.game_folder, std::nullopt);
  EXPECT_EQ(library.find(name("2.2 (3)")), nullptr);
}

TEST_F(Library, AddExistingNamesAfterTheFolderElseTheVersionAlwaysMadeFree) {
  // 64 characters still fit in a name. Adding the folder a second time would need " (2)" on the
  // end, 68 characters, so no free name is left.
  const std::string long_name(64, 'g');
  // The byte \xE9 on its own is not valid UTF-8, which is what the refusal below depends on.
  for (const char* folder : {"a/Geometry Dash", "b/Geometry Dash", "c/ends in a dot.", "d/Caf\xE9",
                             "e/Steam", "f/x", "h/empty"}) {
    // This path gets no executable, so adding it meets the refusal for a folder without a game.
    if (std::string_view(folder) != "h/empty") windows_install(t / folder);
  }
  windows_install(t / long_name);
  struct Case {
    fs::path folder;
    std::optional<std::string> name;
    std::string notice;
  };
  // The notice writes the folder as the other texts do, from the home folder.
  ScopedEnv home("HOME", t.path().c_str());
  auto at = [&](std::string_view f) { return "~/" + std::string(f); };
  // Order matters, since each success takes a name. The folder in a/ takes "Geometry Dash",
  // leaving "(2)" for b/. A folder name ending in a dot can't be an instance name, so the version
  // 2.2074 is used instead. Unlike create, a given name that is taken gets a suffix: "Steam"
  // becomes "Steam (2)" for f/x.
  const Case cases[] = {
      {t / "a/Geometry Dash", {}, "Added \"Geometry Dash\" (2.2074) at " + at("a/Geometry Dash")},
      {t / "b/Geometry Dash",
       {},
       "Added \"Geometry Dash (2)\" (2.2074) at " + at("b/Geometry Dash")},
      {t / "c/ends in a dot.", {}, "Added \"2.2074\" (2.2074) at " + at("c/ends in a dot.")},
      // A folder whose name is not UTF-8 would come back as another folder: refused, named.
      {t / "d/Caf\xE9",
       {},
       "failed: Couldn't add it: " + (t / "d/Caf\uFFFD").native() +
           " has a name that isn't UTF-8, which Orvik can't keep"},
      {t / "e/Steam", {}, "Added \"Steam\" (2.2074) at " + at("e/Steam")},
      {t / "f/x", "Steam", "Added \"Steam (2)\" (2.2074) at " + at("f/x")},
      {t / "h/empty", {}, "failed: Couldn't add it: no GeometryDash.exe or Geometry Dash.app here"},
      {t / long_name, {}, "Added \"" + long_name + "\" (2.2074) at " + at(long_name)},
      // The next free name would be longer than a name may be.
      {t / long_name, {}, "failed: Every name for " + long_name + " is taken"},
  };
  for (const Case& c : cases) {
    std::optional<InstanceName> n;
    if (c.name) n = name(*c.name);
    EXPECT_EQ(said(library.add_existing(c.folder, n, activity)), c.notice) << c.folder;
  }
  const instances::Instance* added = library.find(name("Geometry Dash (2)"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->config.game_folder, t / "b/Geometry Dash");
  EXPECT_TRUE(added->config.linked);
  // Three of the nine cases are refused and must leave no row, which gives 6.
  EXPECT_EQ(names().size(), 6u);
}

TEST_F(Library, RenameDeleteAndSaveChoiceNotices) {
  library.create(name("One"), release("2.2", gd::GdPlatform::Windows), false, activity);
  library.create(name("Two"), release("2.2", gd::GdPlatform::Windows), false, activity);
  EXPECT_EQ(said(library.set_linked(name("One"), true, activity)),
            "\"One\" uses your main save now");
  // Looked up afresh after the change, so the check sees the reread list and not an earlier row.
  EXPECT_TRUE(library.find(name("One"))->config.linked);
  EXPECT_EQ(said(library.set_linked(name("One"), false, activity)),
            "\"One\" uses a per-instance save now");
  EXPECT_EQ(said(library.set_linked(name("Nope"), true, activity)),
            "failed: Couldn't change the save: no instance called \"Nope\"");
  // The refused rename must leave "One" under its old name, or the rename that follows could not
  // succeed.
  EXPECT_EQ(said(library.rename(name("One"), name("Two"), activity)),
            "failed: Couldn't rename: There's an instance called \"Two\"");
  EXPECT_EQ(said(library.rename(name("One"), name("Three"), activity)),
            "Renamed \"One\" to \"Three\"");
  // Created as One then Two, but listed by name, so "Three" comes before "Two".
  EXPECT_EQ(names(), (Names{"Three", "Two"}));
  EXPECT_EQ(said(library.delete_instance(name("Two"), activity)), "Deleted \"Two\"");
  EXPECT_EQ(said(library.delete_instance(name("Two"), activity)),
            "failed: Couldn't delete: no instance called \"Two\"");
  EXPECT_EQ(names(), (Names{"Three"}));
  EXPECT_TRUE(activity.notices.empty());
}

TEST_F(Library, AFailedListingKeepsTheRowsAndSaysSoEachTime) {
  library.create(name("Kept"), release("2.2", gd::GdPlatform::Windows), false, activity);
  // Written behind the library's back, so it appears only after a refresh. Contents that can't be
  // parsed cost this one row, not the whole listing.
  orvik::testing::write_text(data / "instances/Broken/instance.txt", "nonsense\n");
  library.refresh(activity);
  EXPECT_EQ(names(), (Names{"broken", "Kept"}));
  // The find skips the broken row.
  EXPECT_NE(library.find(name("Kept")), nullptr);

  fs::rename(data / "instances", data / "moved");
  // A plain file where the folder was makes the listing itself fail, which differs from a folder
  // that lists as empty.
  orvik::testing::write_text(data / "instances", "not a folder");
  library.refresh(activity);
  // The second refresh shows that a repeated failure is reported again and not merged with the
  // first.
  library.refresh(activity);
  EXPECT_EQ(names(), (Names{"broken", "Kept"}));
  Names notices = queued();
  // An assertion that stops the test, because the next lines index both notices.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(notices[0].starts_with("failed: Couldn't list instances: ")) << notices[0];
  EXPECT_EQ(notices[0], notices[1]);
}

// Uses no fixture, as that always supplies a data folder. Without one, actions return no notice at
// all, not a failed one.
TEST(LibraryWithoutDataFolder, DoesNothingAtAll) {
  test_support::TempDir t;
  windows_install(t / "install");
  Activity activity;
  InstanceLibrary library(std::nullopt);
  library.refresh(activity);
  EXPECT_EQ(library.create({}, release("2.2", gd::GdPlatform::Windows), false, activity),
            std::nullopt);
  EXPECT_EQ(library.add_existing(t / "install", {}, activity), std::nullopt);
  EXPECT_EQ(library.rename(name("a"), name("b"), activity), std::nullopt);
  EXPECT_EQ(library.delete_instance(name("a"), activity), std::nullopt);
  EXPECT_EQ(library.set_linked(name("a"), true, activity), std::nullopt);
  library.note_deleted(name("a"), t / "install");
  library.adopt_steam_install(t / "install", activity);
  EXPECT_TRUE(library.instances.empty());
  EXPECT_TRUE(activity.notices.empty());
  // The install folder made above is the single entry allowed in the temporary directory, so a
  // marker or data folder written beside it would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

TEST_F(Library, SteamCopyIsAdoptedOnceAndNotAfterItsInstanceWasDeleted) {
  const fs::path steam = t / "steam/steamapps/common/Geometry Dash";
  windows_install(steam);
  // Acts out one launch of the app: a new library on the same data folder, a refresh so that it
  // knows the existing instances, then the adoption. What carries over between launches is
  // therefore only what is on disk.
  auto start = [&] {
    InstanceLibrary fresh(data);
    fresh.refresh(activity);
    fresh.adopt_steam_install(steam, activity);
    return fresh;
  };
  library = start();
  EXPECT_EQ(queued(), (Names{"Added Steam (2.2074)"}));
  EXPECT_EQ(names(), (Names{"Steam"}));
  library = start();
  EXPECT_EQ(queued(), Names{});
  EXPECT_EQ(names(), (Names{"Steam"}));

  // Deleting another instance, even one linked elsewhere, leaves no marker.
  windows_install(t / "elsewhere");
  library.add_existing(t / "elsewhere", {}, activity);
  // One name belongs to an instance linked to another folder, the other to no instance.
  for (const char* n : {"elsewhere", "Nobody"}) {
    // Called before the deletion, while the instance and the folder it links to can still be
    // looked up.
    library.note_deleted(name(n), steam);
    library.delete_instance(name(n), activity);
  }
  // With no Steam folder known there is nothing to match, so even the adopted instance leaves no
  // marker.
  library.note_deleted(name("Steam"), std::nullopt);
  EXPECT_FALSE(fs::exists(data / "steam-instance-removed"));

  library.note_deleted(name("Steam"), steam);
  library.delete_instance(name("Steam"), activity);
  EXPECT_EQ(orvik::testing::contents(data / "steam-instance-removed"), "");
  // Checked besides the contents, to prove that the empty marker really exists.
  EXPECT_TRUE(fs::is_regular_file(data / "steam-instance-removed"));
  // The game is still in the Steam folder, so the marker is what holds back a new adoption.
  library = start();
  EXPECT_EQ(names(), Names{});
  EXPECT_EQ(queued(), Names{});
}

TEST_F(Library, SteamCopyIsNotAdoptedWhenUnrecognisedOrTheNameIsAnotherInstances) {
  const fs::path steam = t / "steam/Geometry Dash";
  // Nothing has been written to the folder yet, so there is no game to recognise.
  library.adopt_steam_install(steam, activity);
  library.adopt_steam_install(std::nullopt, activity);
  EXPECT_EQ(names(), Names{});

  // An older "Steam" instance must not lend the notice its version.
  library.create(name("Steam"), release("1.9", gd::GdPlatform::Windows), false, activity);
  windows_install(steam);
  library.adopt_steam_install(steam, activity);
  // With "Steam" taken, the notice has the long form with name and folder, and its version comes
  // from the new install: 2.2074, not 1.9.
  EXPECT_EQ(queued(), (Names{"Added \"Steam (2)\" (2.2074) at " + steam.native()}));
  EXPECT_EQ(names(), (Names{"Steam", "Steam (2)"}));
}

TEST_F(Library, FoundInstallsComeFromSteamThenTheHomesFoldersOneLevelDeep) {
  const fs::path home = t / "home";
  const fs::path steam = t / "steam/Geometry Dash";
  windows_install(steam);
  windows_install(home);  // the home itself is not searched
  // B is made before A but expected after it, so the result can't simply follow the order of
  // creation.
  windows_install(home / "Games/B", kStamp1_9);
  windows_install(home / "Games/A");
  windows_install(home / "Games/deep/er");  // two levels down
  windows_install(home / "Games/used");     // an instance links to it
  mac_install(home / "Desktop");            // the root itself, and again as its app
  windows_install(home / "Documents/linked");
  // Leads to an install that is already found under Games, so it must not add a second row.
  fs::create_directory_symlink(home / "Games/A", home / "Documents/to A");
  fs::create_directories(home / "Downloads/nothing");
  library.add_existing(home / "Games/used", {}, activity);

  ScopedEnv home_env("HOME", home.c_str());
  library.refresh_found(steam);
  std::vector<fs::path> folders;
  for (const instances::FoundInstall& f : library.found) folders.push_back(f.folder);
  EXPECT_EQ(folders, (std::vector<fs::path>{steam, home / "Games/A", home / "Games/B",
                                            home / "Desktop", home / "Documents/linked"}));
  // The indexes rely on the order checked above: 2 is Games/B, 3 is the Desktop install.
  EXPECT_EQ(library.found[2].config.version, *gd::GdVersion::from_str("1.9"));
  EXPECT_EQ(library.found[3].config.platform, gd::GdPlatform::MacOs);

  // Without a home only the Steam install is searched; the list is rebuilt each time.
  ScopedEnv no_home("HOME", nullptr);
  library.refresh_found(steam);
  ASSERT_EQ(library.found.size(), 1u);
  EXPECT_EQ(library.found[0].folder, steam);
  library.refresh_found(std::nullopt);
  EXPECT_TRUE(library.found.empty());
}

}  // namespace
}  // namespace orvik::app
