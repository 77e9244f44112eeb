// Downloads driven end to end through the controller's frames, with a scripted DepotDownloader.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "../../depot/depot_stand_in.h"
#include "../../mods/package_writer.h"
#include "../../support/https_server.h"
#include "../frame_harness.h"
#include "app/downloads/downloads.h"
#include "depot/fetch.h"
#include "instances/game_files.h"

namespace orvik::app::test {
namespace {

namespace fs = std::filesystem;
using downloads::Credentials;
using downloads::Stage;

// The tests queue actions, let the app run frame by frame and look at its state between frames. A
// test calls tool() before the app starts, then run_until feeds frames until the script has
// brought the app to the wanted state.
class DownloadFrames : public ::testing::Test {
 protected:
  // tool() writes its program here, so the folder has to exist first.
  DownloadFrames() { fs::create_directories(h.scratch()); }

  // The stand-in becomes the DepotDownloader start-up finds. $answers collects what it reads.
  void tool(const std::string& scenario) {
    // The scenario runs after this preamble, so it can append to "$answers". The arguments are
    // appended too, so several starts add up in one file, and a missing file means that the tool
    // never ran.
    fs::path program = orvik::testing::write_depot_stand_in(
        h.scratch(), "answers='" + answers().string() + "'\nprintf '%s\\n' \"$args\" >> '" +
                         args().string() + "'\n" + scenario);
    h.options.find_depot = [program](const fs::path&) { return std::optional(program); };
  }
  fs::path answers() const { return h.scratch() / "answers"; }
  fs::path args() const { return h.scratch() / "args"; }

  // Frames until the condition holds after one; false when no wake-up came for a while.
  bool run_until(const std::function<bool(App&)>& done, std::vector<Action> actions = {}) {
    for (;;) {
      // Read before the frame: a wake-up that arrives while the frame runs then already satisfies
      // the wait below. Read afterwards, it would be missed and the loop could stall until the
      // timeout.
      int seen = h.wakes.count();
      // The exchange leaves actions empty, so they go out with the first frame only and later
      // frames just poll.
      FrameResult result = h.frame(std::exchange(actions, {}));
      for (Notice& n : result.toasts) toasts.push_back(std::move(n));
      if (done(h.app())) return true;
      if (!h.wakes.wait_for(seen + 1, std::chrono::seconds(10))) return false;
    }
  }
  // Both must be gone: while the tool itself is being fetched there is no current download yet,
  // although one is waiting.
  bool run_until_idle(std::vector<Action> actions = {}) {
    return run_until(
        [](App& app) { return !app.downloads.current && !app.downloads.tool_fetch; },
        std::move(actions));
  }
  bool stage_is(const Stage& stage) {
    return run_until([&](App& app) {
      return app.downloads.current && app.downloads.current->stage == stage;
    });
  }

  std::string log() {
    std::string text;
    // Each entry ends in a line break, so a test can match a whole entry or two neighbouring ones
    // with a single search.
    for (const std::string& line : h.app().activity.log) text += line + "\n";
    return text;
  }
  // The marker stands for an unfinished download: the tests expect it gone after success and still
  // there after a failure or a cancel.
  fs::path marker(std::string_view instance) {
    return h.data() / "instances" / instance / "game" / instances::kDownloadMarker;
  }

  FrameHarness h;
  // Filled by run_until only. Toasts from a direct h.frame() call are in that call's result.
  std::vector<Notice> toasts;
};

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Keeps only lines that end in a line break: "a\nb\n" gives a and b, while text after the last
// break is dropped.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

TEST_F(DownloadFrames, SignsInWithPasswordAndCodesThenFinishes) {
  // Distinctive enough that finding it in a log or a file can't be chance.
  const std::string password = "pa55-never-shown";
  // Each read blocks until the app answers the prompt before it, so the download stays current
  // while the test looks at a stage. The answers file keeps what was read, in order.
  tool(R"SH(
printf "Enter account password for 'alice': "
read a; printf '%s\n' "$a" >> "$answers"
printf "Enter account password for 'alice': "
read a; printf '%s\n' "$a" >> "$answers"
printf "STEAM GUARD! Please enter your 2-factor auth code from your authenticator app: "
read a; printf '%s\n' "$a" >> "$answers"
echo "The previous 2-factor auth code you have provided is incorrect."
printf "STEAM GUARD! Please enter the auth code sent to the email at a***@example.com: "
read a; printf '%s\n' "$a" >> "$answers"
echo "Success! Next time you can login with -username alice_s -remember-password instead."
echo "Got 4 licenses for account!"
echo "Manifest 7678373534998244044 (12/11/2024 16:52:17)"
for p in 0.00 5.00 12.00 19.00 31.00; do echo " $p% $dir/Resources/sheet.png"; done
echo "Total downloaded: 5999999 bytes (9000000 bytes uncompressed) from 1 depots"
)SH");
  make_instance(h, "Mine", "2.2074");
  // Differs from both the name used to sign in and the one Steam reports, so the later checks show
  // which of the three was kept.
  h.app().settings.steam_username = "someone";
  std::vector<std::string> texts;  // every stage and status text the window could show
  // Gathers the visible status text at each step, to be searched for the password at the end.
  auto seen = [&](App& app) {
    if (app.downloads.current) texts.push_back(app.downloads.current->detail());
  };

  h.frame({Action{Action::StartDownloadSignedIn{name("Mine"), Credentials{"alice", password}}}});
  ASSERT_TRUE(stage_is(Stage{Stage::EnterPassword{}}));
  seen(h.app());
  // Sent by itself at the first prompt only; the second prompt is the user's.
  EXPECT_EQ(orvik::testing::read_text(answers()), password + "\n");

  ASSERT_TRUE(run_until(
      [&](App& app) {
        seen(app);
        return app.downloads.current->stage ==
               Stage{Stage::EnterCode{{depot::CodeSource::MobileApp{}}, false}};
      },
      {Action{Action::AnswerPrompt{"typed again"}}}));
  // The script calls the first code wrong before it asks again, so the new stage carries true for
  // a rejected code. By then the separate code_rejected flag is back to false.
  ASSERT_TRUE(run_until(
      [&](App& app) {
        seen(app);
        return app.downloads.current->stage ==
               Stage{Stage::EnterCode{{depot::CodeSource::EmailTo{"a***@example.com"}}, true}};
      },
      {Action{Action::AnswerPrompt{"11111"}}}));
  EXPECT_FALSE(h.app().downloads.current->code_rejected);
  ASSERT_TRUE(run_until_idle({Action{Action::AnswerPrompt{"22222"}}}));

  EXPECT_EQ(orvik::testing::read_text(answers()),
            password + "\ntyped again\n11111\n22222\n");
  // Megabytes are cut off, not rounded: 5999999 bytes show as 5 MB.
  EXPECT_EQ(toasts, std::vector<Notice>{Notice{"Downloaded \"Mine\" (5 MB)"}});
  EXPECT_FALSE(fs::exists(marker("Mine")));
  // The name comes from the tool's "Success!" line, not from the credentials, and it must reach
  // the settings file as well as memory.
  EXPECT_EQ(h.app().settings.steam_username, "alice_s");
  std::string settings = orvik::testing::read_text(h.data() / "settings.txt");
  EXPECT_TRUE(contains(settings, "alice_s")) << settings;

  // Progress is logged when it passes another ten percent: 0, 5 and 19 add nothing, 12 logs 10%,
  // and 31 logs 30% without a line for 20%. The success line and the licence line each log a
  // sign-in.
  std::vector<std::string> expected = {
      "Downloading 2.2074 Windows into \"Mine\" as alice",
      "Steam asked for a password",
      "Steam asked for a password",
      "Steam asked for a Steam Guard code",
      "Steam rejected the code",
      "Steam emailed a Steam Guard code",
      "Signed in to Steam",
      "Signed in to Steam",
      "Found manifest 7678373534998244044 from 12/11/2024 16:52:17",
      "Downloaded 10%",
      "Downloaded 30%",
      "Done: 5999999 bytes (9000000 uncompressed)",
      "Downloaded \"Mine\" (5 MB)",
  };
  std::vector<std::string> logged = lines_of(log());
  ASSERT_GE(logged.size(), expected.size());
  // Only the tail is compared, since the log may hold entries from before the download. The size
  // check above keeps the iterator from moving past the beginning.
  logged.erase(logged.begin(), logged.end() - static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(logged, expected);

  // The password went to the tool's input and nowhere else.
  std::string shown = log() + orvik::testing::read_text(args()) + settings;
  for (const Notice& n : toasts) shown += n.text;
  for (const std::string& t : texts) shown += t;
  EXPECT_FALSE(contains(shown, password));
  // Shows that the arguments file really holds the command line, so the missing password above
  // means something.
  EXPECT_TRUE(contains(orvik::testing::read_text(args()), "alice"));
}

TEST_F(DownloadFrames, FailuresEndWithTheReasonThatMattersAndKeepTheMarker) {
  struct Case {
    const char* what;
    std::string scenario;
    std::string reason;
  };
  // The order of reasons matters. A wrong password outranks a rate limit on the same line, the
  // first failure is kept over a later general one, but "Unable to download" replaces it. A
  // reported failure also counts when the tool exits with 0.
  const std::vector<Case> cases = {
      {"both sign-in reasons", "echo 'Unable to login to Steam3: InvalidPassword RateLimitExceeded'",
       "Steam rejected the username or password"},
      {"rate limit", "echo 'Failed to authenticate with Steam: RateLimitExceeded'",
       "Steam blocked sign-ins for a while after too many tries"},
      {"other sign-in reason", "echo 'Failed to authenticate with Steam: Expired'",
       "Steam sign-in failed: Expired"},
      {"first failure stays", "echo 'Bad depot. Aborting.'; echo 'x was not completely downloaded.'",
       "Bad depot. Aborting."},
      {"a later unable-to-download wins",
       "echo 'Bad depot. Aborting.'; echo 'Unable to download manifest 1'",
       "Unable to download manifest 1"},
      {"failure despite exit 0", "echo 'The operation was canceled.'; exit 0",
       "The operation was canceled."},
      {"quit silently", "exit 3", "DepotDownloader quit before finishing"},
  };
  make_instance(h, "Mine", "2.2074");
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path folder = h.scratch() / std::to_string(run);
    fs::create_directories(folder);
    // The app lives on through all cases, so its tool is replaced directly. The added exit 1
    // applies only to scenarios that don't exit by themselves.
    h.app().downloads.tool =
        orvik::testing::write_depot_stand_in(folder, c.scenario + "\nexit 1\n");
    ++run;
    toasts.clear();
    // From the second case on, this also shows that a marker left by a failed run doesn't block a
    // new start.
    ASSERT_TRUE(run_until_idle({Action{Action::StartDownload{name("Mine")}}}));
    EXPECT_EQ(toasts,
              std::vector<Notice>{Notice::failure("Download of \"Mine\" failed: " + c.reason)});
    EXPECT_TRUE(fs::exists(marker("Mine")));
  }
}

TEST_F(DownloadFrames, StartsThatCannotGoAhead) {
  // Waits for input that never comes, so the download stays active until it is cancelled.
  tool("read a\n");
  make_instance(h, "Mine", "2.2074");
  make_instance(h, "Other", "2.2074");
  make_instance(h, "Odd", "2.1999");
  make_instance(h, "Mac", "2.204", gd::GdPlatform::MacOs);
  // Returns the toasts of this very frame, so a refusal has to be given at once and not after a
  // later wake-up.
  auto start = [&](std::string_view instance) {
    return h.frame({Action{Action::StartDownload{name(instance)}}}).texts();
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(start("Odd"), Texts{"No download for 2.1999 on Windows"});
  EXPECT_EQ(start("Mac"), Texts{"No download for 2.204 on macOS"});
  EXPECT_EQ(h.frame({Action{Action::StartDownload{name("Gone")}}}).texts(),
            Texts{"There is no instance called \"Gone\""});

  EXPECT_EQ(start("Mine"), Texts{});
  EXPECT_TRUE(contains(log(), "Downloading 2.2074 Windows into \"Mine\" signing in with a QR code"));
  EXPECT_EQ(start("Other"), Texts{"A download is running"});
  // Every frame reports the transfer while it runs.
  for (int i = 0; i < 3; ++i) {
    // Polled directly, without a frame: an update must come even when the tool has printed nothing
    // new, and it has no outcome yet.
    std::optional<downloads::DownloadUpdate> update = h.app().downloads.poll(h.app().activity);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->name, name("Mine"));
    EXPECT_TRUE(update->qr);
    EXPECT_FALSE(update->outcome);
  }
  // Cancelling makes the tool stop before it reports a total, so it ends with the same notice as a
  // tool that quit by itself.
  ASSERT_TRUE(run_until_idle({Action{Action::CancelDownload{}}}));
  EXPECT_EQ(toasts, std::vector<Notice>{Notice::failure(
                        "Download of \"Mine\" failed: DepotDownloader quit before finishing")});
  EXPECT_FALSE(h.app().downloads.poll(h.app().activity));

  h.app().downloads.tool = h.scratch() / "missing";
  Texts texts = start("Mine");
  // Only the start of the text is fixed, because the system's own reason follows the path.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].starts_with("Couldn't start DepotDownloader at " +
                                   (h.scratch() / "missing").string() + ": "))
      << texts[0];
}

// A remembered name with a NUL would reach the tool cut short, a 1 MiB one would fail as a
// command line too long: the download never starts, and says why.
TEST_F(DownloadFrames, ANameTheToolCantTakeNeverStartsIt) {
  tool("read a\n");
  make_instance(h, "Mine", "2.2074");
  struct Case {
    std::string user;
    std::string notice;
  };
  // The length 6 is given because a string built from the bare literal would stop at the NUL. The
  // second name has 1 << 20 = 1048576 characters.
  const Case cases[] = {
      {std::string("al\0ice", 6), "A Steam username can't hold control characters"},
      {std::string(1 << 20, 'a'), "That's far too long for a Steam username"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    h.app().settings.steam_username = c.user;
    EXPECT_EQ(h.frame({Action{Action::StartDownload{name("Mine")}}}).texts(),
              std::vector<std::string>{c.notice});
    EXPECT_FALSE(h.app().downloads.current);
    EXPECT_FALSE(fs::exists(args()));
    EXPECT_FALSE(fs::exists(marker("Mine")));
  }
}

TEST_F(DownloadFrames, ProgressDetailThenCancelLeavesTheMarker) {
  tool(R"SH(
echo " 5.00% $dir/a.dll"
echo " 12.40% $dir/Resources/GJ_GameSheet.png"
read a
)SH");
  make_instance(h, "Mine", "2.2074");
  h.frame({Action{Action::StartDownload{name("Mine")}}});
  // A frame may fall between the two progress lines, so this waits for the second file.
  ASSERT_TRUE(run_until([](App& app) {
    return app.downloads.current && app.downloads.current->current_file == "GJ_GameSheet.png";
  }));
  // The percentage is cut to a whole number and the file is shown without its folder.
  EXPECT_EQ(h.app().downloads.current->detail(), "12%  GJ_GameSheet.png");
  ASSERT_TRUE(run_until_idle({Action{Action::CancelDownload{}}}));
  EXPECT_TRUE(fs::exists(marker("Mine")));
  // 5% is below the first step and logs nothing; 12.40% logs the 10% step.
  EXPECT_TRUE(contains(log(), "Downloaded 10%\n"));
  EXPECT_FALSE(contains(log(), "Downloaded 0%"));
}

TEST_F(DownloadFrames, QrInsteadRestartsWithAQrCodeOnce) {
  // The same script serves both sign-ins: it prints codes when the arguments contain -qr and asks
  // for a password otherwise.
  tool(R"SH(
case "$args" in
  *-qr*)
    echo "Use the Steam Mobile App to sign in with this QR code:"
    echo "████  ██"
    echo "  ████  "
    echo "Use the Steam Mobile App to sign in with this QR code:"
    echo "██  ██  "
    read a;;
  *)
    printf "Enter account password for 'saved': "
    read a;;
esac
)SH");
  make_instance(h, "Mine", "2.2074");
  h.app().settings.steam_username = "saved";
  // Puts the name on disk first, so the later check can show that it was removed from the file
  // too.
  h.app().save_settings();

  h.frame({Action{Action::StartDownload{name("Mine")}}});
  ASSERT_TRUE(stage_is(Stage{Stage::EnterPassword{}}));
  // A module is two characters wide, so the second code's row of block, gap, block, gap reads as
  // true, false, true, false. The second code must replace the two rows of the first, not add to
  // them.
  ASSERT_TRUE(run_until(
      [](App& app) {
        // The stand-in prints two codes; a frame may fall between them.
        return app.downloads.current && app.downloads.current->qr &&
               app.downloads.current->qr_rows ==
                   std::vector<std::vector<bool>>{{true, false, true, false}};
      },
      {Action{Action::UseQrInstead{}}}));
  EXPECT_EQ(h.app().downloads.current->qr_rows,
            (std::vector<std::vector<bool>>{{true, false, true, false}}));
  EXPECT_EQ(h.app().downloads.current->detail(), "Scan the QR code");
  // Choosing the QR code forgets the remembered name, both in memory and in the file.
  EXPECT_FALSE(h.app().settings.steam_username);
  EXPECT_FALSE(contains(orvik::testing::read_text(h.data() / "settings.txt"), "saved"));
  EXPECT_TRUE(contains(log(), "Signing in with a QR code instead\nDownloading 2.2074 Windows into "
                              "\"Mine\" signing in with a QR code\n"));

  // A QR sign-in given up has nothing to fall back to.
  ASSERT_TRUE(run_until_idle({Action{Action::UseQrInstead{}}}));
  std::string text = log();
  // The first and the last match are at the same place, so the line was logged once: the second
  // request ended the download without restarting it.
  EXPECT_EQ(text.find("Signing in with a QR code instead"),
            text.rfind("Signing in with a QR code instead"));
  EXPECT_TRUE(toasts.empty());
}

TEST_F(DownloadFrames, AFailedToolFetchSaysWhereToPutIt) {
  // The fetch is held until the second start has been answered: a refused connection fails
  // within a millisecond, sometimes before that frame.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  orvik::testing::HttpsServer server;
  orvik::testing::TrustServer trust(server.ca_file());
  // The handler blocks on a server thread until the promise is set, which keeps the fetch pending
  // for as long as the test needs.
  server.http().Get(depot::depot_download_path(*depot::depot_asset_name()),
                    [released](const httplib::Request&, httplib::Response& res) {
                      released.wait();
                      res.status = 503;
                    });
  server.start();
  // A failed assertion leaves the test early, and the handler would then wait for good. Declared
  // after the server, this object is destroyed before it and lets the handler go.
  struct Release {
    std::promise<void>& p;
    bool done = false;
    void now() {
      // Setting a promise twice throws, so the destructor must do nothing after an explicit call.
      if (!std::exchange(done, true)) p.set_value();
    }
    ~Release() { now(); }
  } unblock{release};
  h.options.find_depot = [](const fs::path&) { return std::optional<fs::path>(); };
  h.options.depot_source.host = server.url("");
  make_instance(h, "Mine", "2.2074");
  // Without a tool, the start is accepted and turns into a fetch, with the download waiting behind
  // it.
  FrameResult first = h.frame({Action{Action::StartDownload{name("Mine")}}});
  EXPECT_TRUE(first.toasts.empty());
  EXPECT_TRUE(contains(log(), "Downloading DepotDownloader 3.4.0\n"));
  EXPECT_EQ(h.frame({Action{Action::StartDownloadSignedIn{name("Mine"), {"a", "b"}}}}).texts(),
            std::vector<std::string>{"DepotDownloader is downloading"});
  unblock.now();
  ASSERT_TRUE(run_until_idle());
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(toasts[0].failed);
  EXPECT_TRUE(toasts[0].text.starts_with("Couldn't get DepotDownloader: couldn't download it: "))
      << toasts[0].text;
  EXPECT_TRUE(toasts[0].text.ends_with(". Or put it in " + (h.data() / "tools").string() +
                                       " yourself"))
      << toasts[0].text;
  // The waiting download is dropped when its tool can't be fetched.
  EXPECT_FALSE(h.app().downloads.current);
}

TEST_F(DownloadFrames, AFetchedToolStartsTheWaitingDownloadWithItsCredentials) {
  tool(R"SH(
printf "Enter account password for 'alice': "
read a; printf '%s\n' "$a" >> "$answers"
echo "Total downloaded: 1000 bytes (1000 bytes uncompressed) from 1 depots"
)SH");
  // The stand-in goes into the archive; start-up found no tool.
  const std::string program = orvik::testing::read_text(h.scratch() / "DepotDownloader");
  orvik::testing::HttpsServer server;
  orvik::testing::TrustServer trust(server.ca_file());
  server.http().Get(depot::depot_download_path(*depot::depot_asset_name()),
                    [&](const httplib::Request&, httplib::Response& res) {
                      res.set_content(orvik::testing::make_zip({{"DepotDownloader", program}}),
                                      "application/zip");
                    });
  server.start();
  // Must come after tool(), which sets its own find_depot.
  h.options.find_depot = [](const fs::path&) { return std::optional<fs::path>(); };
  h.options.depot_source.host = server.url("");
  make_instance(h, "Mine", "2.2074");

  // run_until_idle stops at a frame with neither a fetch nor a download, so the waiting download
  // has to start in the same frame that finishes the fetch.
  ASSERT_TRUE(run_until_idle(
      {Action{Action::StartDownloadSignedIn{name("Mine"), Credentials{"alice", "secret"}}}}))
      << log();
  const fs::path installed = h.data() / "tools" / "DepotDownloader";
  EXPECT_TRUE(contains(log(), "Downloading DepotDownloader 3.4.0\n")) << log();
  EXPECT_TRUE(contains(log(), "Got DepotDownloader (" + installed.string() + ")\n")) << log();
  EXPECT_EQ(h.app().downloads.tool, installed);
  // 1000 bytes are less than one megabyte, so the notice shows 0 MB.
  EXPECT_EQ(toasts, std::vector<Notice>{Notice{"Downloaded \"Mine\" (0 MB)"}});
  // The password was kept while the tool was fetched and then sent at the first prompt.
  EXPECT_EQ(orvik::testing::read_text(answers()), "secret\n");
  EXPECT_TRUE(contains(orvik::testing::read_text(args()), "alice"));
}

TEST_F(DownloadFrames, AnAnswerTheToolCannotTakeEndsTheDownload) {
  // The tool stops reading before it prompts, so the typed answer has nowhere to go.
  tool(R"SH(
exec 0<&-
printf "Enter account password for 'alice': "
sleep 30
)SH");
  make_instance(h, "Mine", "2.2074");
  // A remembered name without a password: the prompt is left to the user and is not answered by
  // itself.
  h.app().settings.steam_username = "alice";
  h.frame({Action{Action::StartDownload{name("Mine")}}});
  ASSERT_TRUE(stage_is(Stage{Stage::EnterPassword{}}));
  // Writing to the closed pipe has to end the download by itself. The script sleeps for 30
  // seconds, and run_until gives up after 10 without a wake-up.
  ASSERT_TRUE(run_until_idle({Action{Action::AnswerPrompt{"typed"}}}));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], Notice::failure("Download of \"Mine\" failed: couldn't answer "
                                       "DepotDownloader: Broken pipe (os error 32)"));
  EXPECT_TRUE(fs::exists(marker("Mine")));
}

TEST_F(DownloadFrames, SeedsFromTheNearestInstallThenDownloads) {
  // The tool runs twice for one download: first to list the manifest, then to fetch what is
  // missing. While the hold file exists, the listing run waits for input, which gives the test
  // time to cancel it.
  tool("hold='" + (h.scratch() / "hold").string() + R"SH('
case "$args" in
  *-manifest-only*)
    [ -e "$hold" ] && read a
    mkdir -p "$dir"
    printf 'Content Manifest for Depot %s\n\n          Size Chunks File SHA Flags Name\n   3000000 1 aa 0 a.bin\n' "$depot" > "$dir/manifest_${depot}_${manifest}.txt";;
  *)
    echo "Got 1 licenses for account!"
    echo "Total downloaded: 1000 bytes (1000 bytes uncompressed) from 1 depots";;
esac
)SH");
  make_instance(h, "Old", "2.2073");
  make_instance(h, "New", "2.2074");
  fs::path old_file = h.data() / "instances" / "Old" / "game" / "a.bin";
  fs::create_directories(old_file.parent_path());
  orvik::testing::write_text(old_file, "");
  // The size matches the 3000000 bytes in the listing; the content doesn't matter.
  fs::resize_file(old_file, 3'000'000);
  h.app().settings.steam_username = "alice";
  // The game file was written directly to the disk, so the library has to look again before Old
  // can serve as a source.
  h.app().library.refresh(h.app().activity);

  // Cancelled while the listing runs: the copy ends the transfer, the marker stays.
  orvik::testing::write_text(h.scratch() / "hold", "");
  h.frame({Action{Action::StartDownload{name("New")}}});
  ASSERT_TRUE(h.app().downloads.current);
  EXPECT_EQ(h.app().downloads.current->detail(), "Listing the files to copy from 2.2073\u2026");
  // During the copy this request cancels the transfer and doesn't restart it with a QR code.
  ASSERT_TRUE(run_until_idle({Action{Action::UseQrInstead{}}}));
  EXPECT_EQ(toasts, std::vector<Notice>{Notice::failure(
                        "Download of \"New\" failed: cancelled while copying files")});
  EXPECT_TRUE(fs::exists(marker("New")));

  toasts.clear();
  fs::remove(h.scratch() / "hold");
  ASSERT_TRUE(run_until_idle({Action{Action::StartDownload{name("New")}}}));
  // The notice counts only the 1000 bytes the tool downloaded; the 3 MB copied from Old appear in
  // the log instead.
  EXPECT_EQ(toasts, std::vector<Notice>{Notice{"Downloaded \"New\" (0 MB)"}});
  EXPECT_EQ(fs::file_size(h.data() / "instances" / "New" / "game" / "a.bin"), 3'000'000u);
  // The download still runs as alice, so the request that ended the listing above didn't forget
  // the name.
  EXPECT_TRUE(contains(log(),
                       "Downloading 2.2074 Windows into \"New\" as alice, copying from \"Old\" "
                       "(2.2073)\nCopied 3 MB from 2.2073\n"))
      << log();
}

TEST(ToolFetchWithoutDataFolder, GivesTheNoticeWithoutTheHint) {
  downloads::Downloads d;
  Activity activity;
  // With no tools folder there is nowhere to put a tool, so the notice comes back at once and no
  // fetch begins.
  EXPECT_EQ(d.fetch_tool(name("Mine"), std::nullopt, {}, activity),
            Notice::failure("DepotDownloader not found"));
  d.tools_dir.reset();
  // The fetch is put in place by hand, with an empty waker and a job that fails at once, to reach
  // the failure path without a network.
  d.tool_fetch = downloads::WaitingDownload{
      name("Mine"), std::nullopt,
      platform::Job<downloads::ToolFetch>::spawn(
          {}, [] { return downloads::ToolFetch(std::unexpected("offline")); })};
  // The job has no waker to signal its end, so the loop polls until poll_tool clears the fetch. A
  // failed fetch must not hand back a download to start.
  while (d.tool_fetch) {
    EXPECT_FALSE(d.poll_tool(activity));
    std::this_thread::yield();
  }
  // The text ends after the reason, because there is no folder to name in the hint.
  EXPECT_EQ(activity.take_notices(),
            std::vector<Notice>{Notice::failure("Couldn't get DepotDownloader: offline.")});
}

}  // namespace
}  // namespace orvik::app::test
