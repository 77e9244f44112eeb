// The dialogs as the user meets them: the real program on its own desktop, typed and clicked,
// with what each confirming path leaves on disk.
#include <signal.h>

#include <algorithm>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "../../../tests/instances/game_builds.h"
#include "../../../tests/mods/package_writer.h"
#include "mods/geode_install.h"
#include "net/sha256.h"
#include "instances/instance_store.h"
#include "launcher_desktop.h"

namespace orvik::ui::testing {
namespace {

namespace fs = std::filesystem;

// GeometryDash.exe of 2.2074, a build the table lists.
constexpr std::uint32_t kStamp2_2074 = 1731376950;

class DialogsEndToEnd : public LauncherEndToEnd {
 protected:
  fs::path instances() const { return data() / "instances"; }

  void make_instance(const std::string& name, std::optional<fs::path> game_folder = {}) {
    auto made = instances::InstanceStore(data()).create(
        *InstanceName::from_str(name),
        instances::InstanceConfig{.version = *gd::GdVersion::from_str("2.2"),
                                  .game_folder = std::move(game_folder),
                                  .platform = gd::GdPlatform::Windows,
                                  .linked = false});
    ASSERT_TRUE(made.has_value());
  }

  // Every node of the name, top to bottom.
  std::vector<Rect> find_all(std::string_view name) const {
    std::vector<Rect> out;
    for (const auto& r : rects()) {
      if (r.name == name) out.push_back(r.rect);
    }
    std::ranges::sort(out, {}, [](const Rect& r) { return r.min.y; });
    return out;
  }
  // A form's field shares its name with its label: the field is the one to the right.
  void click_field(std::string_view name) {
    std::vector<Rect> all = find_all(name);
    ASSERT_FALSE(all.empty()) << "nothing named \"" << name << "\"";
    click_at(*std::ranges::max_element(all, {}, [](const Rect& r) { return r.min.x; }));
  }
  void click_at(const Rect& r) {
    const auto c = r.center();
    ASSERT_EQ(xdo({"mousemove", "--window", window_, std::to_string(static_cast<int>(c.x)),
                   std::to_string(static_cast<int>(c.y))}),
              0);
    ASSERT_EQ(xdo({"click", "1"}), 0);
  }
  // Ctrl held until the frame that takes the key is drawn: a shortcut reads the modifiers
  // held when its frame is built, so a Ctrl released within that frame would be lost.
  void ctrl_key(const std::string& k) {
    ASSERT_EQ(xdo({"keydown", "ctrl"}), 0);
    ASSERT_EQ(xdo({"key", k}), 0);
    ASSERT_EQ(xdo({"keyup", "ctrl"}), 0);
  }
  // A still picture: the notice the last step left, dismissed by its own button.
  void dismiss_notice(std::string_view text) {
    ASSERT_TRUE(wait_for(text));
    click("Dismiss");
    ASSERT_TRUE(wait_gone(text));
  }
  static bool wait_file(const std::function<bool()>& done) { return poll_until(done); }

  // The program at `place`, as a user's download would lie: a hard link where it can be, as
  // the build's program is large and the move and the update replace the name, never the file.
  fs::path copy_program(const fs::path& place) {
    fs::create_directories(place.parent_path());
    fs::remove(place);
    std::error_code linked;
    fs::create_hard_link(ORVIK_PROGRAM, place, linked);
    if (linked) fs::copy_file(ORVIK_PROGRAM, place);
    return place;
  }
  // Runs `program` in place of the build's own one, on the desktop start() brought up.
  void run(const fs::path& program,
           std::vector<std::pair<std::string, std::optional<std::string>>> extra = {}) {
    fs::remove(dump_file());
    test_support::Spawn spawn;
    spawn.argv = {program.string()};
    spawn.display = display_;
    spawn.env = program_env();
    for (auto& e : extra) spawn.env.push_back(std::move(e));
    spawn.stderr_too = true;
    program_ = test_support::Child::start(spawn);
    ASSERT_TRUE(attach_window()) << program_.rest(std::chrono::milliseconds(500));
  }
  // The launcher's window on the desktop, once it reported its layout; after a relaunch, the
  // layout of the program that replaced `replaced`, which wrote to the same place.
  bool attach_window(pid_t replaced = -1) {
    const bool visible = poll_until([&] {
      window_ = tool_output({"xdotool", "search", "--onlyvisible", "--name", "^orvik launcher"});
      if (auto nl = window_.find('\n'); nl != std::string::npos) window_.resize(nl);
      return !window_.empty();
    });
    return visible && poll_until([&] {
             std::optional<Shown> s = shown();
             return s && s->state.process != replaced && !s->rects.empty();
           }) &&
           xdo({"windowactivate", "--sync", window_}) == 0 && settle();
  }
  // Ends the build's program start() ran, leaving the desktop up.
  void start_desktop() {
    start();
    program_.stop();
    ASSERT_TRUE(poll_until([&] {
      return tool_output({"xdotool", "search", "--onlyvisible", "--name", "^orvik launcher"})
          .empty();
    }));
  }
};

TEST_F(DialogsEndToEnd, NewInstanceFromAFoundRelease) {
  start();
  ctrl_key("n");
  // "New instance" also names the toolbar's button.
  ASSERT_TRUE(wait_for("Platform"));
  type("Mine");
  click("Windows");
  click_field("Release");
  ASSERT_TRUE(wait_for("Find a version"));
  type("2.113");
  key("Return");
  ASSERT_TRUE(wait_for("2.113"));
  expect_golden("dialogs-new-instance");
  click("Create");
  ASSERT_TRUE(wait_file([&] { return fs::exists(instances() / "Mine" / "instance.txt"); }));
  ASSERT_TRUE(wait_for("Not downloaded"));
  EXPECT_TRUE(wait_for("Mine"));
  const std::string config = orvik::testing::contents(instances() / "Mine" / "instance.txt");
  EXPECT_NE(config.find("2.113"), std::string::npos) << config;
  EXPECT_NE(config.find("windows"), std::string::npos) << config;
  EXPECT_EQ(quit(), 0);
}

TEST_F(DialogsEndToEnd, RenameThenDeleteAndAnImportKeepsItsFolder) {
  make_instance("Main");
  const fs::path outside = home() / "Games" / "GD";
  fs::create_directories(outside);
  make_instance("Imported", outside);
  start();
  ASSERT_TRUE(wait_for("Main"));
  click("Main");
  key("F2");
  ASSERT_TRUE(wait_for("Rename \"Main\""));
  type("Renamed");
  expect_golden("dialogs-rename");
  key("Return");
  ASSERT_TRUE(wait_file([&] { return fs::is_directory(instances() / "Renamed"); }));
  EXPECT_FALSE(fs::exists(instances() / "Main"));
  ASSERT_TRUE(wait_for("Renamed"));
  dismiss_notice("Renamed \"Main\" to \"Renamed\"");

  key("Delete");
  ASSERT_TRUE(wait_for("Delete \"Renamed\"?"));
  ASSERT_TRUE(wait_for("Deletes the game files, mods and save."));
  expect_golden("dialogs-delete");
  click("Delete instance");
  ASSERT_TRUE(wait_file([&] { return !fs::exists(instances() / "Renamed"); }));

  ASSERT_TRUE(wait_for("Imported"));
  click("Imported");
  key("Delete");
  ASSERT_TRUE(wait_for("Orvik keeps the files in ~/Games/GD."));
  click("Delete instance");
  ASSERT_TRUE(wait_file([&] { return !fs::exists(instances() / "Imported"); }));
  EXPECT_TRUE(fs::is_directory(outside));
  EXPECT_EQ(quit(), 0);
}

TEST_F(DialogsEndToEnd, AddExistingTypedAndBrowsed) {
  const fs::path typed = home() / "Somewhere" / "GD";
  orvik::testing::write_bytes(typed / "GeometryDash.exe", orvik::testing::pe_file(kStamp2_2074));
  fs::create_directories(home() / "Picked");
  stand_in("zenity", "echo \"" + (home() / "Picked").string() + "\"");
  start();
  click("Add existing");
  ASSERT_TRUE(wait_for("Add existing install"));
  click_field("Other folder");
  type("~/Somewhere/GD");
  ASSERT_TRUE(wait_for("Geometry Dash 2.2074"));
  expect_golden("dialogs-add-existing");
  key("Return");
  ASSERT_TRUE(wait_file([&] { return fs::exists(instances() / "GD" / "instance.txt"); }));
  ASSERT_TRUE(wait_for("GD folder"));
  EXPECT_TRUE(find("Add existing install"));

  click("Browse…");
  ASSERT_TRUE(wait_for("No GeometryDash.exe or Geometry Dash.app here"));
  ASSERT_EQ(calls("zenity").size(), 1u);
  const std::vector<std::string> args = calls("zenity")[0];
  EXPECT_NE(std::ranges::find(args, "--directory"), args.end());
  click("Done");
  ASSERT_TRUE(wait_gone("Add existing install"));
  EXPECT_EQ(quit(), 0);
}

TEST_F(DialogsEndToEnd, RestoreTheOlderOfTwoBackups) {
  make_instance("Main");
  const fs::path save = instances() / "Main" / "save";
  orvik::testing::write_text(save / "CCGameManager.dat", "current");
  const fs::path backups = data() / "save-backups" / "auto" / "instances" / "Main";
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  orvik::testing::write_text(backups / fmt::format("{:013}-2.2", now - 7'200'000) /
                                 "CCGameManager.dat",
                             "older");
  orvik::testing::write_text(backups / fmt::format("{:013}-2.2", now - 60'000) /
                                 "CCGameManager.dat",
                             "newer");
  start();
  ASSERT_TRUE(wait_for("Main"));
  click("Main");
  ASSERT_TRUE(wait_for("Backups…"));
  click("Backups…");
  ASSERT_TRUE(wait_for("Save backups of \"Main\""));
  ASSERT_TRUE(wait_for("2 hours ago - GD 2.2"));
  expect_golden("dialogs-save-backups");
  std::vector<Rect> restore = find_all("Restore");
  ASSERT_GE(restore.size(), 2u);
  click_at(restore.back());
  ASSERT_TRUE(wait_file(
      [&] { return orvik::testing::contents(save / "CCGameManager.dat") == "older"; }));
  // The replaced save was backed up first.
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(backups)) {
    kept = kept || orvik::testing::contents(entry.path() / "CCGameManager.dat") == "current";
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(quit(), 0);
}

// A daily player's seventeen backups, in the window's first size and in a small one: the title
// and "Done" in view, the list scrolling by the wheel and by Tab, the oldest backup restored.
TEST_F(DialogsEndToEnd, SeventeenBackupsScrollWithTheTitleAndDoneInView) {
  make_instance("Main");
  const fs::path save = instances() / "Main" / "save";
  const fs::path backups = data() / "save-backups" / "auto" / "instances" / "Main";
  // Made afresh for each run of the program: a restore backs up the save it replaces.
  const auto make_backups = [&] {
    fs::remove_all(backups);
    orvik::testing::write_text(save / "CCGameManager.dat", "current");
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The ten newest an hour apart (their ages read the same for an hour), then one a day.
    for (int hours = 1; hours <= 10; ++hours) {
      orvik::testing::write_text(backups / fmt::format("{:013}-2.2", now - hours * 3'600'000) /
                                     "CCGameManager.dat",
                                 "new");
    }
    for (int days = 1; days <= 7; ++days) {
      orvik::testing::write_text(backups / fmt::format("{:013}-2.2", now - days * 86'400'000) /
                                     "CCGameManager.dat",
                                 fmt::format("{} days old", days));
    }
  };
  make_backups();
  start();
  const std::string title = "Save backups of \"Main\"";
  const auto open_dialog = [&] {
    ASSERT_TRUE(wait_for("Main"));
    click("Main");
    ASSERT_TRUE(wait_for("Backups…"));
    click("Backups…");
    ASSERT_TRUE(wait_for(title));
    ASSERT_TRUE(wait_for("7 days ago - GD 2.2"));
    ASSERT_TRUE(settle());
  };
  const auto expect_in_view = [&](const Rect& r, int width, int height, std::string_view what) {
    EXPECT_TRUE(r.min.x >= 0 && r.min.y >= 0 && r.max.x <= width && r.max.y <= height)
        << what << " at " << r.min.x << "," << r.min.y << " " << r.width() << "x" << r.height();
  };
  // The oldest row's Restore (the rows go newest first), when it lies whole in the list's view.
  const auto oldest_in_view = [&]() -> std::optional<Rect> {
    const std::vector<Rect> restore = find_all("Restore");  // each button and its text
    const std::optional<Rect> list = find("Backups");
    const std::optional<Rect> row = find("7 days ago - GD 2.2");
    if (restore.size() != 2 * 17 || !list || !row) return std::nullopt;
    const Rect r = restore.back();
    const bool in = r.min.y >= list->min.y && r.max.y <= list->max.y && r.max.x <= list->max.x &&
                    r.center().y >= row->min.y && r.center().y <= row->max.y;
    return in ? std::optional<Rect>(r) : std::nullopt;
  };
  const auto expect_title_and_done = [&](int width, int height) {
    const std::vector<Rect> titled = find_all(title);  // the panel and its heading
    ASSERT_EQ(titled.size(), 2u);
    for (const Rect& r : titled) expect_in_view(r, width, height, "the title");
    const std::optional<Rect> done = find("Done");
    ASSERT_TRUE(done);
    expect_in_view(*done, width, height, "Done");
  };

  // The first size: the wheel brings the oldest row into view, and a click restores it.
  open_dialog();
  if (HasFatalFailure()) return;
  expect_title_and_done(1100, 720);
  expect_golden("dialogs-save-backups-17");
  ASSERT_FALSE(oldest_in_view().has_value()) << "every row fits: the list has nothing to scroll";
  move_to("Backups");
  if (HasFatalFailure()) return;
  for (int notch = 0; notch < 20 && !oldest_in_view(); ++notch) {
    // A wheel notch is no press or release the program counts: the list moving tells it took it.
    const std::vector<Rect> before = find_all("Restore");
    ASSERT_EQ(test_support::run_tool({"xdotool", "click", "5"}, display_), 0);
    ASSERT_TRUE(poll_until([&] { return find_all("Restore") != before; }))
        << "the list did not move for the wheel";
    ASSERT_TRUE(settle());
  }
  const std::optional<Rect> wheeled = oldest_in_view();
  ASSERT_TRUE(wheeled) << "the wheel did not bring the oldest row into view";
  expect_title_and_done(1100, 720);
  click_at(*wheeled);
  ASSERT_TRUE(wait_file(
      [&] { return orvik::testing::contents(save / "CCGameManager.dat") == "7 days old"; }));
  ASSERT_TRUE(wait_gone(title));
  ASSERT_EQ(quit(), 0);

  // A small window: Tab walks the rows down to the oldest and the list follows; Return
  // restores it.
  make_backups();
  start();
  ASSERT_EQ(xdo({"windowsize", "--sync", window_, "640", "400"}), 0);
  ASSERT_TRUE(wait_geometry([](const Geometry& g) { return g.width == 640 && g.height == 400; }));
  ASSERT_TRUE(poll_until([&] {
    const std::optional<Rect> steam = find("Steam: not signed in");
    return steam && steam->max.x <= 640 && steam->max.y <= 400;
  }));
  open_dialog();
  if (HasFatalFailure()) return;
  expect_title_and_done(640, 400);
  ASSERT_FALSE(oldest_in_view().has_value());
  // The newest row's Restore has the focus: the oldest one's is 16 Tabs away.
  for (int tab = 0; tab < 16; ++tab) key("Tab");
  ASSERT_TRUE(poll_until([&] { return oldest_in_view().has_value(); }))
      << "Tab did not bring the oldest row into view";
  expect_title_and_done(640, 400);
  expect_golden("dialogs-save-backups-17-small");
  key("Return");
  ASSERT_TRUE(wait_file(
      [&] { return orvik::testing::contents(save / "CCGameManager.dat") == "7 days old"; }));
  EXPECT_EQ(quit(), 0);
}

TEST_F(DialogsEndToEnd, MoveIntoLocalBinOrNeverAskAgain) {
  const fs::path downloaded = copy_program(home() / "Downloads" / "orvik");
  start_desktop();
  settings.stay_outside_applications = false;
  ASSERT_TRUE(settings.save(data()).has_value());
  run(downloaded);
  ASSERT_TRUE(wait_for("Move Orvik to ~/.local/bin?"));
  expect_golden("dialogs-move");
  click("Move");
  const fs::path moved = home() / ".local" / "bin" / "orvik";
  ASSERT_TRUE(wait_file([&] {
    return fs::exists(moved) && !fs::exists(downloaded) &&
           fs::exists(home() / ".local" / "share" / "applications" / "orvik.desktop");
  }));
  // The moved copy starts and this one ends.
  const pid_t downloaded_run = program_.pid;
  EXPECT_TRUE(program_.wait_exit_for(kPatience).has_value());
  ASSERT_TRUE(attach_window(downloaded_run));
  ASSERT_TRUE(wait_for("0 instances"));
  EXPECT_FALSE(find("Move Orvik to ~/.local/bin?"));
  click("Close");
  ASSERT_TRUE(poll_until([&] {
    return tool_output({"xdotool", "search", "--onlyvisible", "--name", "^orvik launcher"})
        .empty();
  }));

  copy_program(downloaded);
  run(downloaded);
  ASSERT_TRUE(wait_for("Move Orvik to ~/.local/bin?"));
  click("Don't ask again");
  ASSERT_TRUE(wait_file([&] { return Settings::load(data()).stay_outside_applications; }));
  EXPECT_EQ(quit(), 0);
  run(downloaded);
  ASSERT_TRUE(wait_for("0 instances"));
  EXPECT_FALSE(find("Move Orvik to ~/.local/bin?"));
  EXPECT_EQ(quit(), 0);
}

TEST_F(DialogsEndToEnd, UpdateReplacesTheProgramAndStartsIt) {
  const fs::path program = copy_program(scratch() / "app" / "orvik");
  const fs::path marker = scratch() / "updated";
  const std::string newer = "#!/bin/sh\n: > \"" + marker.string() + "\"\n";
  const std::string archive = orvik::testing::make_zip({{"orvik", newer}});
  // Half of the archive at once, the rest once the test saw the progress.
  std::mutex mutex;
  std::condition_variable seen_cv;
  bool seen = false;
  orvik::testing::HttpsServer feed;
  feed.http().Get("/download/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(nlohmann::json{{"files",
                                    {{"orvik-linux-x86_64.zip",
                                      {{"version", "0.2.0"},
                                       {"url", feed.url("/orvik.zip")},
                                       {"sha256", orvik::net::hex(net::sha256(archive))}}}}}}
                        .dump(),
                    "application/json");
  });
  feed.http().Get("/orvik.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        archive.size(), "application/zip",
        [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          const std::size_t half = archive.size() / 2;
          if (offset < half) return sink.write(archive.data(), half);
          std::unique_lock lock(mutex);
          seen_cv.wait_for(lock, kPatience, [&] { return seen; });
          return sink.write(archive.data() + offset, archive.size() - offset);
        });
  });
  feed.start();
  start_desktop();
  run(program, {{"ORVIK_RELEASE_SITE", "127.0.0.1:" + std::to_string(feed.port())},
                {"ORVIK_TRUST_STORE", feed.ca_file().string()}});
  ASSERT_TRUE(wait_for("Orvik update (0.1.1 -> 0.2.0)"));
  expect_golden("dialogs-update");
  click("Update");
  const bool updating = wait_for("Updating to 0.2.0\u2026");
  {
    std::lock_guard lock(mutex);
    seen = true;
  }
  seen_cv.notify_all();
  EXPECT_TRUE(updating);
  ASSERT_TRUE(wait_file([&] { return fs::exists(marker); }));
  EXPECT_EQ(orvik::testing::contents(program), newer);
  EXPECT_TRUE(program_.wait_exit_for(kPatience).has_value());
  EXPECT_TRUE(poll_until([&] {
    return tool_output({"xdotool", "search", "--onlyvisible", "--name", "^orvik launcher"})
        .empty();
  }));
}

}  // namespace
}  // namespace orvik::ui::testing
