/*
 * Drives whole frames of the controller through FrameHarness and checks what the screens' queued
 * actions leave behind: notices, the selection, settings, the library and files on disk. A test
 * usually lays out files and options first, because the App is built at the first app() or frame()
 * call and takes both from there. It then queues actions with frame(), which polls, applies them
 * and returns the toasts, and compares the App's memory with the temporary data folder. File hooks
 * count writes or make operations fail, and they work only while the hook object lives.
 */
#include "app/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../support/files.h"
#include "fmt/format.h"
#include "frame_harness.h"
#include "fs/files.h"
#include "instances/instance_store.h"

namespace orvik::app {
namespace {

namespace fs = std::filesystem;
namespace disk = orvik::fs;
using test::FrameHarness;
using test::FrameResult;
using test::make_instance;
using test::make_main_save;
using test::name;
using test::record_game;
using test::version;

// No name is passed, so the instance is named after its version: the first "2.2" gets that name
// and a second one becomes "2.2 (2)".
Action create(std::string_view v, gd::GdPlatform platform, bool main_save = false) {
  return Action{Action::CreateInstance{version(v), platform, std::nullopt, main_save}};
}

// Counts settings.txt being written.
class SettingsWrites {
 public:
  // The hook's callback keeps this object's address, so the object has to stay where it was built
  // while the hook is in place. count is declared before hook_, which means it is set to 0 before
  // the hook can run and is still alive while the hook is taken down.
  explicit SettingsWrites(const fs::path& data)
      : hook_(disk::FileHook{
            .before = {},
            .after = [this, file = data / "settings.txt"](disk::FileOp, const fs::path& p) {
              // The kind of operation is ignored: whatever is reported on exactly this path adds
              // one. The exact counts in the tests therefore rely on a save reporting settings.txt
              // once.
              if (p == file) ++count;
            }}) {}
  int count = 0;

 private:
  disk::ScopedFileHook hook_;
};

// The refused link sits between two creates on purpose: a failing action must neither stop the
// ones after it nor push its notice out of order.
TEST(FrameTest, ActionsOfOneFrameRunInOrderWithTheirNoticesInOrder) {
  FrameHarness h;
  FrameResult frame =
      h.frame({create("2.2", gd::GdPlatform::Windows), Action{Action::OpenLink{"ftp://x"}},
               create("2.2", gd::GdPlatform::Windows)});
  EXPECT_EQ(frame.texts(), (std::vector<std::string>{"Created \"2.2\"", "ftp://x isn't a web link",
                                                     "Created \"2.2 (2)\""}));
  EXPECT_TRUE(frame.redraw);
  // Each notice reached the log once, after what was logged before.
  EXPECT_EQ(h.app().activity.log.back(), "Created \"2.2 (2)\"");
  // Three entries for three actions also means that start-up on an empty home logged nothing of
  // its own.
  EXPECT_EQ(h.app().activity.log.size(), 3u);
}

TEST(FrameTest, AFrameBuiltTwiceAppliesOnce) {
  struct Case {
    std::string label;
    std::vector<std::vector<Action>> passes;
    std::vector<std::string> created;
  };
  // The harness answers yes only to the first once-per-frame question. In the first row pass one
  // uses up that answer, so the 2.1 queued in pass two is dropped. In the second row the empty
  // first pass must not use it up, or 2.1 would be lost.
  const Case cases[] = {
      {"both passes queue",
       {{create("2.2", gd::GdPlatform::Windows)}, {create("2.1", gd::GdPlatform::Windows)}},
       {"2.2"}},
      {"only the second queues", {{}, {create("2.1", gd::GdPlatform::Windows)}}, {"2.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    h.app();
    h.frame(c.passes);
    std::vector<std::string> names;
    for (const auto& entry : h.app().library.instances) names.push_back(entry->name.as_str());
    EXPECT_EQ(names, c.created);
  }
}

TEST(FrameTest, AQuietFrameNeitherRedrawsNorForcesTheModRefresh) {
  FrameHarness h;
  // Builds the App and runs its first polls, so that the frame measured below has nothing left
  // over from start-up.
  h.frame();
  auto refreshed = std::chrono::steady_clock::now();
  // Set by hand to a known time: a quiet frame has to leave it as it is, while an applied action
  // empties it, and that is what forces the refresh.
  h.app().mods.cache.refreshed_at = refreshed;
  FrameResult quiet = h.frame();
  EXPECT_TRUE(quiet.toasts.empty());
  EXPECT_FALSE(quiet.redraw);
  EXPECT_FALSE(quiet.quit);
  EXPECT_EQ(h.app().mods.cache.refreshed_at, refreshed);
  // Any action forces the next refresh, even one without a notice.
  h.frame({Action{Action::SetDefaultInstance{name("x")}}});
  EXPECT_FALSE(h.app().mods.cache.refreshed_at);
}

TEST(FrameTest, RenamingTheSelectedInstanceKeepsItSelected) {
  FrameHarness h;
  make_instance(h, "Old", "2.2");
  make_instance(h, "Taken", "2.2");
  h.selected = "Old";
  h.frame({Action{Action::RenameInstance{name("Old"), name("New")}}});
  EXPECT_EQ(h.selected, "New");
  // Also when the rename then fails: the selection follows the request.
  h.selected = "Taken";
  // "New" exists since the first rename, so this one is refused because the name is taken.
  FrameResult refused = h.frame({Action{Action::RenameInstance{name("Taken"), name("New")}}});
  EXPECT_EQ(h.selected, "New");
  ASSERT_EQ(refused.toasts.size(), 1u);
  EXPECT_TRUE(refused.toasts[0].failed);
}

TEST(FrameTest, TheRecordedGamesInstanceIsNotChangedUnderIt) {
  const Action actions[] = {
      Action{Action::SetLinked{name("Open"), false}},
      Action{Action::RenameInstance{name("Open"), name("Other")}},
      Action{Action::DeleteInstance{name("Open")}},
  };
  for (const Action& action : actions) {
    FrameHarness h;
    // Made as linked, so that SetLinked with false would be a real change to instance.txt if it
    // were let through.
    make_instance(h, "Open", "2.2", gd::GdPlatform::MacOs, true);
    // Written before record_game, whose h.app() argument builds the App and loads the settings.
    testing::write_text(h.data() / "settings.txt", "default-instance Open\nfavorite Open\n");
    record_game(h.app(), "Open");
    std::string config = testing::contents(h.data() / "instances" / "Open" / "instance.txt");
    FrameResult frame = h.frame({action});
    EXPECT_EQ(frame.toasts, std::vector{Notice::failure("\"Open\" is open")});
    // Equal bytes cover all three actions: the link is unchanged, and the folder was neither
    // renamed nor deleted.
    EXPECT_EQ(testing::contents(h.data() / "instances" / "Open" / "instance.txt"), config);
    EXPECT_EQ(h.app().settings.default_instance, name("Open"));
    EXPECT_EQ(h.app().settings.favorites, std::vector{name("Open")});
    EXPECT_FALSE(fs::exists(h.data() / "instances" / "Other"));
  }
}

TEST(FrameTest, SettingsFollowARenameOrDeleteOnlyWhenItWentThrough) {
  FrameHarness h;
  make_instance(h, "A", "2.2");
  make_instance(h, "B", "2.2");
  testing::write_text(h.data() / "settings.txt", "default-instance A\nfavorite A\nfavorite B\n");
  h.app();
  // Read after the App is built, so anything start-up does to the file is already in the text
  // compared later.
  const std::string before = testing::contents(h.data() / "settings.txt");

  // Refused because the name is taken: A's favourite and default stay A's.
  h.frame({Action{Action::RenameInstance{name("A"), name("B")}}});
  EXPECT_EQ(h.app().settings.default_instance, name("A"));
  EXPECT_EQ(h.app().settings.favorites, (std::vector{name("A"), name("B")}));
  EXPECT_EQ(testing::contents(h.data() / "settings.txt"), before);

  // A delete that fails keeps them for the instance that still exists.
  {
    disk::ScopedFileHook fail_removal(
        disk::FileHook{.before =
                           [](disk::FileOp op, const fs::path&) {
                             // Renames fail along with removals, so a delete that first moves the
                             // folder aside is refused too. An empty error code lets the other
                             // operations go ahead. The hook ends with this block, before the
                             // rename that has to succeed.
                             return op == disk::FileOp::RemoveAll || op == disk::FileOp::Remove ||
                                            op == disk::FileOp::Rename
                                        ? std::make_error_code(std::errc::read_only_file_system)
                                        : std::error_code();
                           },
                       .after = {}});
    FrameResult failed = h.frame({Action{Action::DeleteInstance{name("A")}}});
    ASSERT_EQ(failed.toasts.size(), 1u);
    EXPECT_TRUE(failed.toasts[0].failed) << failed.toasts[0].text;
  }
  EXPECT_EQ(h.app().settings.default_instance, name("A"));
  EXPECT_EQ(testing::contents(h.data() / "settings.txt"), before);

  // A rename that goes through carries both along and saves once.
  SettingsWrites writes(h.data());
  h.frame({Action{Action::RenameInstance{name("A"), name("C")}}});
  EXPECT_EQ(h.app().settings.default_instance, name("C"));
  EXPECT_EQ(h.app().settings.favorites, (std::vector{name("C"), name("B")}));
  // Default and favourite both changed, yet the file is written once, so no state with only one of
  // them carried along reaches the disk.
  EXPECT_EQ(writes.count, 1);
  h.frame({Action{Action::DeleteInstance{name("C")}}});
  // The default becomes empty instead of passing to B, and the favourites lose only C.
  EXPECT_FALSE(h.app().settings.default_instance);
  EXPECT_EQ(h.app().settings.favorites, std::vector{name("B")});
}

TEST(FrameTest, Rows) {
  struct Case {
    std::string label;
    std::vector<Action> actions;
    std::vector<Notice> toasts;  // "{data}" stands for the data folder
  };
  const Case cases[] = {
      {"capital scheme",
       {Action{Action::OpenLink{"HTTP://x"}}},
       {Notice::failure("HTTP://x isn't a web link")}},
      {"bare scheme", {Action{Action::OpenLink{"http://"}}}, {Notice{"Opening http://"}}},
      {"instance folder falls back",
       {Action{Action::OpenInstanceFolder{name("Gone")}}},
       {Notice{"Opening {data}/instances/Gone"}}},
      {"no save",
       {Action{Action::OpenSaveFolder{name("Mac")}}},
       {Notice::failure("\"Mac\" has no save")}},
      {"save of an unknown instance", {Action{Action::OpenSaveFolder{name("Gone")}}}, {}},
      {"sign out", {Action{Action::SignOutOfSteam{}}}, {Notice{"Signed out"}}},
      {"play while another game runs",
       {Action{Action::Play{name("Mac")}}},
       {Notice::failure("\"Running\" is open")}},
      {"a repeat opening within 4 s",
       {Action{Action::OpenLink{"https://a"}}, Action{Action::OpenLink{"https://a"}}},
       {Notice{"Opening https://a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameHarness h;
    make_instance(h, "Mac", "2.2", gd::GdPlatform::MacOs);
    // Makes sure that "Mac" has no save folder, whatever the store created with the instance.
    fs::remove_all(h.data() / "instances" / "Mac" / "save");
    // The row is picked by its label, so changing the label in the table means changing it here as
    // well.
    if (c.label == "play while another game runs") record_game(h.app(), "Running");
    FrameResult frame = h.frame(c.actions);
    std::vector<Notice> expected;
    for (Notice n : c.toasts) {
      // Each harness has its own temporary folder, so the path can be filled in only now. The 6 is
      // the length of "{data}", and only its first occurrence is replaced.
      if (auto at = n.text.find("{data}"); at != std::string::npos) {
        n.text.replace(at, 6, h.data().string());
      }
      expected.push_back(n);
    }
    EXPECT_EQ(frame.toasts, expected);
  }
}

// What is missing is said as it is: the opener rather than the folder, the running program's
// path rather than nothing at all.
TEST(FrameTest, AMissingOpenerOrProgramPathIsNamed) {
  FrameHarness h;
  // Options have to be changed before the first frame, which builds the App from them.
  h.options.opener = h.scratch() / "no-xdg-open";
  // With no program path set, the running program's path is asked for, and the error from that
  // lookup ends up in the notice.
  h.options.update.executable.reset();
  h.options.update.running_executable = []() -> std::expected<fs::path, std::error_code> {
    return std::unexpected(std::make_error_code(std::errc::permission_denied));
  };
  make_instance(h, "I", "2.2");
  const fs::path folder = h.data() / "instances" / "I";
  EXPECT_EQ(h.frame({Action{Action::OpenInstanceFolder{name("I")}}}).toasts,
            std::vector{Notice::failure(fmt::format(
                "Couldn't open {}: xdg-open isn't installed (xdg-utils)", folder.native()))});
  // The harness turns the update check off, so the offer is put in place by hand to let
  // InstallUpdate get as far as needing the program's path.
  h.app().updater.state = Updater::Offered{update::Release{
      .version = *update::Version::from_str("9.0.0"), .url = {}, .sha256 = {}, .size = 0}};
  EXPECT_EQ(h.frame({Action{Action::InstallUpdate{}}}).toasts,
            std::vector{Notice::failure("Couldn't update Orvik: Permission denied (os error 13)")});
}

// A macOS build from 2.2 plays on the main save where it was found; a Windows one from 2.2 only
// through Proton. Linking afterwards is held to the same.
TEST(FrameTest, CreateKeepsTheMainSaveRequestOnlyWhereTheBuildCanPlayOnIt) {
  enum Steam { NoSteam, SteamOnly, NeverRan, MainSave };
  struct Case {
    std::string_view version;
    gd::GdPlatform platform;
    Steam steam;
    bool proton;  // Steam for Linux with Proton - Experimental
    bool linked;
  };
  // The two platforms need different things. A macOS build needs the main save to exist already,
  // with or without Proton. A Windows build needs Proton but no existing save, so SteamOnly with
  // Proton links. 2.113 is older than 2.2 and is refused on both, even where everything else is
  // there.
  const Case cases[] = {
      {"2.2", gd::GdPlatform::MacOs, NoSteam, false, false},
      {"2.2", gd::GdPlatform::MacOs, SteamOnly, true, false},
      // Steam's copy is there, but Proton never made its prefix: no main save yet.
      {"2.2", gd::GdPlatform::MacOs, NeverRan, true, false},
      {"2.2", gd::GdPlatform::MacOs, MainSave, false, true},
      {"2.206", gd::GdPlatform::MacOs, MainSave, true, true},
      {"2.113", gd::GdPlatform::MacOs, MainSave, true, false},
      {"2.2", gd::GdPlatform::Windows, SteamOnly, false, false},
      {"2.2", gd::GdPlatform::Windows, SteamOnly, true, true},
      {"2.113", gd::GdPlatform::Windows, SteamOnly, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.version << (c.platform == gd::GdPlatform::MacOs ? " macOS" : " Windows")
                 << " steam " << c.steam << (c.proton ? " with Proton" : ""));
    FrameHarness h;
    const fs::path steam = h.home() / ".local/share/Steam";
    if (c.steam != NoSteam) fs::create_directories(steam / "steamapps");
    if (c.proton) {
      // An empty file at this path is enough for Proton to count as installed.
      orvik::testing::write_text(steam / "steamapps/common/Proton - Experimental/proton", "");
    }
    if (c.steam == NeverRan || c.steam == MainSave) make_main_save(h, "main");
    // make_main_save also creates the prefix, so it is taken away again to leave just Steam's copy
    // of the game.
    if (c.steam == NeverRan) fs::remove_all(steam / "steamapps/compatdata");
    // Two instances of the same build: the first asks for the main save at creation, the second
    // does not and is linked afterwards. The checks below rely on the library listing them in this
    // order.
    h.frame({create(c.version, c.platform, true), create(c.version, c.platform, false)});
    ASSERT_EQ(h.app().library.instances.size(), 2u);
    const instances::Instance& made = *h.app().library.instances[0];
    EXPECT_EQ(made.config.linked, c.linked);
    // The Link button's action: refused where the create was.
    const InstanceName own = h.app().library.instances[1]->name;
    h.frame({Action{Action::SetLinked{own, true}}});
    EXPECT_EQ(h.app().library.find(own)->config.linked, c.linked);
  }
}

TEST(FrameTest, SettingsRows) {
  FrameHarness h;
  // Built before the counter is installed, so that writes made by start-up are not counted.
  h.app();
  SettingsWrites writes(h.data());
  h.frame({Action{Action::ToggleFavorite{name("A")}}, Action{Action::ToggleFavorite{name("B")}}});
  EXPECT_EQ(h.app().settings.favorites, (std::vector{name("A"), name("B")}));
  h.frame({Action{Action::ToggleFavorite{name("A")}}, Action{Action::ToggleFavorite{name("A")}}});
  // Toggling A twice removes it and then adds it at the end: A, B becomes B, then B, A.
  EXPECT_EQ(h.app().settings.favorites, (std::vector{name("B"), name("A")}));
  // Four toggles make four writes, so each is saved by itself even when two share a frame.
  EXPECT_EQ(writes.count, 4);
  h.frame({Action{Action::SetDefaultInstance{name("Nobody")}},
           Action{Action::SetNewInstanceSave{NewInstanceSave::Ask}}});
  // Reads the file afresh and compares it with memory, which shows that both changes of the frame
  // reached the disk. "Nobody" is kept as the default although no such instance exists.
  EXPECT_EQ(Settings::load(h.data()), h.app().settings);
  EXPECT_EQ(h.app().settings.default_instance, name("Nobody"));
  EXPECT_EQ(h.app().settings.new_instance_save, NewInstanceSave::Ask);
}

TEST(FrameTest, AReadOnlyDataFolderKeepsTheSettingInMemory) {
  FrameHarness h;
  // Start-up has to finish before the hook goes in, because the hook fails every operation it is
  // asked about, whatever its kind or path.
  h.app();
  disk::ScopedFileHook read_only(disk::FileHook{.before =
                                                    [](disk::FileOp, const fs::path&) {
                                                      return std::make_error_code(
                                                          std::errc::read_only_file_system);
                                                    },
                                                .after = {}});
  FrameResult frame = h.frame({Action{Action::SetDefaultInstance{name("A")}}});
  ASSERT_EQ(frame.toasts.size(), 1u);
  EXPECT_TRUE(frame.toasts[0].failed);
  EXPECT_TRUE(frame.toasts[0].text.starts_with("Couldn't save settings: ")) << frame.toasts[0].text;
  // The failed save does not roll the change back: the new default holds for this run, and the
  // notice tells the user that it wasn't stored.
  EXPECT_EQ(h.app().settings.default_instance, name("A"));
}

}  // namespace
}  // namespace orvik::app
