// Steam sign-in and the Geode mod screens as the user meets them: the real program, scripted
// DepotDownloader and zenity, Geode's API on the loopback server.
#include <fmt/format.h>

#include <csignal>
#include <memory>
#include <nlohmann/json.hpp>

#include "../../../tests/mods/package_writer.h"
#include "instances/game_files.h"
#include "instances/instance_store.h"
#include "launcher_desktop.h"
#include "net/sha256.h"

namespace orvik::ui::testing {
namespace {

namespace fs = std::filesystem;

// Runs the launcher against scripted helper programs and a local server in place of Steam and
// Geode, and follows sign-in, download, mod install and mod file picking through to the files on
// disk. The fixture adds steps built from clicks and waits, and prepares a Geode instance for the
// tests that need one before start(). GeodeSite registers its routes on the test's HTTP server and
// serves archives that it builds in memory. The scripts pace themselves by flag files or by
// waiting for input, so that a passing state can be seen before it ends.
std::string read_all(const fs::path& path) {
  return orvik::testing::contents(path);
}

// Every file under the folder that holds the text.
std::vector<fs::path> files_holding(const fs::path& folder, std::string_view text) {
  std::vector<fs::path> out;
  std::error_code ec;
  // The error code overloads keep a missing folder from throwing, but the first error also ends
  // the walk, and the list then holds only what was found up to there.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file() && read_all(it->path()).find(text) != std::string::npos) {
      out.push_back(it->path());
    }
  }
  return out;
}

class SignInAndModsEndToEnd : public LauncherEndToEnd {
 protected:
  // The first node whose name starts so.
  std::optional<std::string> name_starting(std::string_view prefix) const {
    for (const auto& r : rects()) {
      // The whole name is returned, so a caller can read the part after the prefix, such as an
      // instance name in a toast.
      if (r.name.starts_with(prefix)) return r.name;
    }
    return std::nullopt;
  }
  bool wait_starting(std::string_view prefix) {
    return poll_until([&] { return name_starting(prefix).has_value(); });
  }
  // Nothing here clears the field: typed after a leftover 11111, the code 22222 would reach the
  // script as 1111122222 and be refused.
  void fill(std::string_view field, const std::string& text) {
    click(field);
    type(text);
  }
  // New…, Windows, Create: the newest Windows release under its default name.
  void create_windows_instance() {
    click("New instance");
    ASSERT_TRUE(wait_for("Windows"));
    click("Windows");
    ASSERT_TRUE(wait_for("Create"));
    click("Create");
    // The dialog must be gone before the next step, so that later clicks land on the main screen.
    ASSERT_TRUE(wait_gone("Create"));
    ASSERT_TRUE(wait_for("Download"));
  }
  // While this file is missing, the DepotDownloader script holds its download at 10%.
  fs::path flag() const { return scratch() / "go-on"; }
  // Toasts also leave on their own, a slowed program's between two looks.
  void dismiss_toasts() {
    for (;;) {
      ASSERT_TRUE(settle());
      const std::optional<Rect> r = find("Dismiss");
      if (!r) return;
      const auto c = r->center();
      point_at(static_cast<int>(c.x), static_cast<int>(c.y));
      // A failed ASSERT inside point_at returns only from there, so the failure is looked up
      // before anything is clicked.
      if (HasFatalFailure()) return;
      const std::optional<Rect> now = find("Dismiss");
      // Moving the pointer takes time, and the toast may have left or shifted meanwhile. The click
      // is made only if the same point is still on a Dismiss button; otherwise the loop looks
      // again.
      if (!now || !now->contains(c)) continue;
      // A changed number of nodes shows that the click took effect. Without this wait the next
      // round could click a toast that is already leaving and hit what lies under it.
      const std::size_t before = rects().size();
      ASSERT_EQ(xdo({"click", "1"}), 0);
      ASSERT_TRUE(poll_until([&] { return rects().size() != before; }));
    }
  }

  // An instance whose game folder has the Geode loader, made before the program starts.
  fs::path geode_instance(std::string_view name) {
    auto made = instances::InstanceStore(data()).create(
        *InstanceName::from_str(name),
        instances::InstanceConfig{.version = gd::GdVersion::from_str("2.2074").value(),
                                  .game_folder = std::nullopt,
                                  .platform = gd::GdPlatform::Windows,
                                  .linked = false});
    // EXPECT is used because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(made.has_value());
    const fs::path game = data() / "instances" / name / "game";
    orvik::testing::write_text(game / "GeometryDash.exe", "MZ game");
    orvik::testing::write_text(game / "Geode.dll", "MZ geode");
    return game;
  }
};

TEST_F(SignInAndModsEndToEnd, DownloadsWithAPasswordAndASteamGuardCode) {
  // The spaces show that the password gets through whole. It also stands between single quotes in
  // the script, so it must not contain one itself.
  const std::string password = "correct horse e2e";
  // The script takes the argument after "-dir" as its folder. Its prompts end without a newline,
  // so the launcher has to react to an unfinished line. It asks for codes until it gets 22222,
  // then waits at 10% for the flag file.
  stand_in("DepotDownloader", fmt::format(R"SH(
prev=; for a in "$@"; do [ "$prev" = -dir ] && dir=$a; prev=$a; done
printf "Enter account password for 'alice': "
IFS= read -r pw
if [ "$pw" != '{}' ]; then echo "Failed to authenticate with Steam: InvalidPassword"; exit 1; fi
while :; do
  printf "STEAM GUARD! Please enter your 2-factor auth code from your authenticator app: "
  IFS= read -r code
  [ "$code" = 22222 ] && break
  echo "The previous 2-factor auth code you have provided is incorrect."
done
echo "Success! Next time you can login with -username alice -remember-password instead."
echo "Got 4 licenses for account!"
echo "Manifest 7678373534998244044 (12/11/2024 16:52:17)"
echo " 10.00% $dir/GeometryDash.exe"
while [ ! -f '{}' ]; do sleep 0.05; done
mkdir -p "$dir"; printf 'MZ game' > "$dir/GeometryDash.exe"
echo " 100.00% $dir/GeometryDash.exe"
echo "Total downloaded: 3145728 bytes (3145728 bytes uncompressed) from 1 depots"
)SH",
                                          password, flag().string()));
  start();
  create_windows_instance();
  click("Download");
  ASSERT_TRUE(wait_for("Steam username"));
  fill("Steam username", "alice");
  fill("Steam password", password);
  click("Sign in");

  ASSERT_TRUE(wait_for("Enter the Steam Guard code from the Steam app."));
  fill("Steam Guard code", "11111");
  click("Continue");
  ASSERT_TRUE(wait_for("That code didn't work, try the newest one."));
  fill("Steam Guard code", "22222");
  click("Continue");
  ASSERT_TRUE(wait_starting("Downloading GD "));
  EXPECT_FALSE(find("Steam Guard code"));
  // Written only now, so the "Downloading" state was held open until the checks above had seen it.
  orvik::testing::write_text(flag(), "");

  ASSERT_TRUE(wait_starting("Downloaded \""));
  const std::string downloaded = *name_starting("Downloaded \"");
  // The script reports 3145728 bytes, which is 3 x 1024 x 1024 and so is shown as 3 MB.
  EXPECT_TRUE(downloaded.ends_with("\" (3 MB)")) << downloaded;
  // The prefix with its opening quote is 12 characters long, and the name runs to the next quote.
  // For 'Downloaded "GD 2.2" (3 MB)' that quote is at 18, so 6 characters are taken.
  const std::string name = downloaded.substr(12, downloaded.find('"', 12) - 12);
  ASSERT_TRUE(wait_for("Ready"));
  const fs::path game = data() / "instances" / name / "game";
  EXPECT_EQ(read_all(game / "GeometryDash.exe"), "MZ game");
  // A marker left behind after "Ready" would mean that the download's end wasn't recorded in the
  // game folder.
  EXPECT_FALSE(fs::exists(game / instances::kDownloadMarker));
  EXPECT_EQ(Settings::load(data()).steam_username, "alice");

  // The password went to DepotDownloader's input and nowhere else.
  EXPECT_EQ(files_holding(data(), password), std::vector<fs::path>{});
  // Arguments matter here because other processes on the machine can commonly read a command line.
  for (const auto& call : calls("DepotDownloader")) {
    for (const std::string& arg : call) EXPECT_EQ(arg.find(password), std::string::npos);
  }
  click("App log");
  // The splitter belongs to the main screen, so its absence shows that the log has taken over
  // before the names are searched.
  ASSERT_TRUE(wait_gone("Resize the table and details"));
  for (const auto& r : rects()) EXPECT_EQ(r.name.find(password), std::string::npos) << r.name;
  EXPECT_EQ(quit(), 0);
  // Searched after the program has quit, so that output from its shutdown is included.
  EXPECT_EQ(program_.rest(std::chrono::milliseconds(200)).find(password), std::string::npos);
}

TEST_F(SignInAndModsEndToEnd, SignsInWithAQrCode) {
  const std::string text = "https://s.team/q/1/2718281828459045";
  // The script notes its process id, draws the code with full blocks in place of qrencode's "#",
  // and then blocks on a read. That keeps it alive with the code on screen until the launcher ends
  // it.
  stand_in("DepotDownloader", fmt::format(R"SH(
echo $$ > '{}'
echo "Use the Steam Mobile App to sign in with this QR code:"
qrencode -t ASCII -m 2 '{}' | sed 's/#/█/g'
IFS= read -r never
)SH",
                                          (scratch() / "pid").string(), text));
  start();
  create_windows_instance();
  click("Download");
  ASSERT_TRUE(wait_for("Use a QR code"));
  click("Use a QR code");
  ASSERT_TRUE(wait_for("Steam sign-in QR code"));
  // A still picture: without the creation toast.
  dismiss_toasts();
  expect_golden("qr_sign_in");

  std::optional<Screenshot> shot = screenshot();
  ASSERT_TRUE(shot);
  const fs::path png = scratch() / "qr.png";
  write_png(png, *shot);
  // Reads the code back from the window's pixels, which shows that it can be scanned and not only
  // that it looks like the stored picture.
  std::string decoded = tool_output({"zbarimg", "-q", "--raw", png.string()});
  while (decoded.ends_with('\n')) decoded.pop_back();
  EXPECT_EQ(decoded, text);

  const int pid = std::atoi(read_all(scratch() / "pid").c_str());
  // atoi gives 0 for an empty or unreadable file, and kill with 0 would address the test's own
  // process group.
  ASSERT_GT(pid, 0);
  click("Cancel");
  ASSERT_TRUE(wait_gone("Steam sign-in QR code"));
  // Signal 0 sends nothing and only asks whether the process exists. One that has ended but hasn't
  // been reaped still counts, so the poll passes only once it is gone entirely.
  EXPECT_TRUE(poll_until([&] { return ::kill(pid, 0) != 0; })) << "the stand-in still runs";
}

// Geode's index and two mods, one needing the other, each archive with its manifest.
class GeodeSite {
 public:
  // The mods are added before any route is made, because the loop below registers routes only for
  // those in the list. The url function is copied into the handlers, so whatever it refers to must
  // last as long as requests can come in.
  void serve(httplib::Server& http, const std::function<std::string(std::string_view)>& url) {
    add("e2e.main", "Main Mod", {"e2e.dep"},
        "# Main Mod\n\nDoes **everything** a main mod does.\n\n- one\n- two\n\n"
        "[Local file](file:///etc/passwd)\n");
    add("e2e.dep", "Dep Mod", {}, "Needed by the main mod.\n");
    // The handlers share the mods, since the server outlives this site.
    std::shared_ptr<const std::vector<Mod>> mods = mods_;
    // The request is ignored, so a search for "main" is also answered with both mods, Main Mod
    // first.
    http.Get("/v1/mods", [mods](const httplib::Request&, httplib::Response& res) {
      nlohmann::json data = nlohmann::json::array();
      for (const Mod& m : *mods) {
        data.push_back({{"id", m.id},
                        {"download_count", 4321},
                        {"developers", {{{"username", "ada"}, {"display_name", "Ada"}}}},
                        {"versions", {{{"name", m.name}, {"version", "1.0.0"},
                                       {"description", "About " + m.name}}}}});
      }
      res.set_content(nlohmann::json{{"payload", {{"data", data}, {"count", data.size()}}}}.dump(),
                      "application/json");
    });
    // The handlers keep references to elements of the vector. Adding a mod after this point could
    // move the elements and leave those references dangling.
    for (const Mod& m : *mods) {
      http.Get("/v1/mods/" + m.id + "/versions/latest",
               [mods, &m, url](const httplib::Request&, httplib::Response& res) {
                 nlohmann::json deps = nlohmann::json::array();
                 for (const std::string& d : m.dependencies) {
                   deps.push_back({{"mod_id", d}, {"version", ">=1.0.0"},
                                   {"importance", "required"}});
                 }
                 res.set_content(
                     nlohmann::json{{"payload",
                                     {{"mod_id", m.id},
                                      {"name", m.name},
                                      {"version", "1.0.0"},
                                      {"download_link", url("/files/" + m.id + ".geode")},
                                      {"hash", digest(m.archive)},
                                      {"dependencies", deps}}}}
                         .dump(),
                     "application/json");
               });
      http.Get("/files/" + m.id + ".geode",
               [mods, &m](const httplib::Request&, httplib::Response& res) {
                 res.set_content(m.archive, "application/octet-stream");
               });
    }
  }
  static std::string digest(std::string_view bytes) {
    std::string out;
    // Each byte gives two digits, zero-padded: 0x0a becomes "0a", not "a". The 32 bytes of a
    // SHA-256 make 64 characters.
    for (unsigned char b : net::sha256(bytes)) out += fmt::format("{:02x}", b);
    return out;
  }

 private:
  struct Mod {
    std::string id;
    std::string name;
    std::vector<std::string> dependencies;
    std::string archive;
  };
  // The id and name are copied into the manifest first and moved into the list last; moving them
  // earlier would leave the manifest with emptied strings.
  void add(std::string id, std::string name, std::vector<std::string> deps, std::string about) {
    nlohmann::json manifest = {{"id", id},
                               {"name", name},
                               {"version", "1.0.0"},
                               {"developer", "Ada"},
                               {"description", "About " + name},
                               {"gd", {{"win", "2.2074"}}},
                               {"links", {{"homepage", "file:///etc/passwd"}}}};
    std::string archive = orvik::testing::make_zip(
        {{"mod.json", manifest.dump()}, {"about.md", std::move(about)}});
    mods_->push_back({std::move(id), std::move(name), std::move(deps), std::move(archive)});
  }
  std::shared_ptr<std::vector<Mod>> mods_ = std::make_shared<std::vector<Mod>>();
};

TEST_F(SignInAndModsEndToEnd, InstallsAModWithItsDependencyAndSwitchesIt) {
  GeodeSite geode;
  geode.serve(site.http(), [this](std::string_view path) { return site.url(path); });
  const fs::path game = geode_instance("Modded");
  start();
  ASSERT_TRUE(wait_for("Browse mods\u2026"));
  click("Browse mods\u2026");
  ASSERT_TRUE(wait_for("Search Geode's mods"));
  fill("Search Geode's mods", "main");
  click("Search");
  ASSERT_TRUE(wait_for("Main Mod"));
  click("Install");
  // Only Main Mod was asked for, so the second archive can get here only as its dependency.
  ASSERT_TRUE(poll_until([&] {
    return fs::exists(game / "geode/mods/e2e.main.geode") &&
           fs::exists(game / "geode/mods/e2e.dep.geode");
  }));
  ASSERT_TRUE(wait_for("Installed"));
  key("Escape");
  ASSERT_TRUE(wait_gone("Search Geode's mods"));

  // Cards by name: Dep Mod, then Main Mod.
  ASSERT_TRUE(wait_for("Load Main Mod"));
  const Rect dep_before = *find("Load Dep Mod");
  const Rect main_before = *find("Load Main Mod");
  EXPECT_LT(dep_before.min.x, main_before.min.x);
  click("Load Main Mod");
  // Accepts the setting with or without a space after the colon and in any file under the data
  // folder, so the test doesn't depend on how or where it is stored.
  ASSERT_TRUE(poll_until([&] {
    return !files_holding(data(), "\"should-load-e2e.main\": false").empty() ||
           !files_holding(data(), "\"should-load-e2e.main\":false").empty();
  }));

  // Pinning the second card moves it first.
  const auto pins = [&] {
    std::vector<Rect> out;
    for (const auto& r : rects()) {
      if (r.name == "Pin to the top") out.push_back(r.rect);
    }
    // Sorted from right to left, so the front one belongs to the right-hand card, Main Mod:
    // buttons at x 300 and 600 give 600 first.
    std::ranges::sort(out, [](const Rect& a, const Rect& b) { return a.min.x > b.min.x; });
    return out;
  }();
  ASSERT_FALSE(pins.empty());
  const auto c = pins.front().center();
  // The cards' pin buttons share one name, so the click has to go by position instead.
  ASSERT_EQ(xdo({"mousemove", "--window", window_, std::to_string(static_cast<int>(c.x)),
                 std::to_string(static_cast<int>(c.y))}),
            0);
  ASSERT_EQ(xdo({"click", "1"}), 0);
  ASSERT_TRUE(poll_until([&] {
    std::optional<Rect> main = find("Load Main Mod");
    std::optional<Rect> dep = find("Load Dep Mod");
    // Either card may be missing for a moment while they are rearranged, so both are tested before
    // their positions are compared.
    return main && dep && main->min.x < dep->min.x;
  }));

  click("Main Mod");
  ASSERT_TRUE(wait_for("Mod details"));
  ASSERT_TRUE(wait_for("About"));
  // A leftover toast would be in the picture and make the comparison depend on timing.
  dismiss_toasts();
  expect_golden("mod_sheet_about");
  click("Homepage");
  EXPECT_TRUE(wait_for("file:///etc/passwd isn't a web link"));
  // Checked after the refusal has been shown, when the launcher has already decided about the
  // link; earlier, an empty list would prove nothing.
  EXPECT_TRUE(calls("xdg-open").empty());
}

TEST_F(SignInAndModsEndToEnd, AddsAModFileChosenInTheFileDialog) {
  const fs::path game = geode_instance("Modded");
  const fs::path picked = scratch() / "picked" / "e2e.picked.geode";
  orvik::testing::write_text(
      picked, orvik::testing::make_zip({{"mod.json", R"({"id": "e2e.picked", "name": "Picked",
                                                         "version": "1.0.0"})"}}));
  // zenity prints the chosen path to its standard output, so echoing it stands for a user who
  // picked this file.
  stand_in("zenity", "echo '" + picked.string() + "'");
  start();
  ASSERT_TRUE(wait_for("Add mod\u2026"));
  click("Add mod\u2026");
  EXPECT_TRUE(poll_until([&] { return fs::exists(game / "geode/mods/e2e.picked.geode"); }));
  // A single call shows that one click opened one dialog.
  EXPECT_EQ(calls("zenity").size(), 1u);
}

}  // namespace
}  // namespace orvik::ui::testing
