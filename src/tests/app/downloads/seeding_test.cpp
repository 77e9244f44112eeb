/*
 * Runs seeding against real files in a temporary folder: a scripted tool writes a listing, and the
 * listed files are copied from an old install's game folder to a new one. Seeding::start does this
 * on its own thread and hands the outcome over through Shared, while seed does the same work and
 * returns the outcome directly. Wakers record the progress a window would see, and the tests
 * compare those wakes, the files that arrived and the outcome, including failures and cancelling.
 */
#include "app/downloads/seeding.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "../../depot/depot_stand_in.h"
#include "../../support/files.h"
#include "test_support/temp_dir.h"

namespace orvik::app::downloads {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Decimal megabytes, so the 10 MB wake-up step and the expected totals are exact byte counts.
constexpr std::uint64_t kMb = 1'000'000;

// What the window would see at each wake-up: bytes copied so far and whether copying began.
struct Wake {
  std::uint64_t copied;
  bool listed;
  friend bool operator==(const Wake&, const Wake&) = default;
};

struct Seeder : ::testing::Test {
  test_support::TempDir t{test_support::TempDir::Where::Memory};
  fs::path scratch = t / "instances/New/download-temp";
  SeedFolders folders{t / "instances/Old/game", t / "instances/New/game"};
  // Guards wakes, which the waker fills from the seeding thread while the test thread waits on
  // woke.
  std::mutex mutex;
  std::condition_variable woke;
  std::vector<Wake> wakes;

  Seeder() {
    // Sparse files: sizes count, the disk stays empty.
    for (auto [name, size] : {std::pair{"a.bin", 6 * kMb},
                              {"b.bin", 6 * kMb},
                              {"c.bin", 6 * kMb},
                              {"d/e.bin", 7 * kMb}}) {
      orvik::testing::write_text(folders.source / name, "");
      fs::resize_file(folders.source / name, size);
    }
    // The sizes match the source files, and d is a folder row with no bytes. The 10-byte file is
    // missing from the source on purpose: it has to be skipped, which leaves 6 + 6 + 6 + 7 = 25 MB
    // to copy.
    orvik::testing::write_text(t / "listing.txt",
                               "Content Manifest for Depot 322171\n\n"
                               "          Size Chunks File SHA Flags Name\n"
                               "   6000000 1 aa 0 a.bin\n"
                               "   6000000 1 bb 0 b.bin\n"
                               "         0 0 00 40 d\n"
                               "   6000000 1 cc 0 c.bin\n"
                               "        10 1 dd 0 not in the source.bin\n"
                               "   7000000 1 ee 0 d/e.bin\n");
    orvik::testing::write_text(scratch / "stale", "left by an earlier run");
  }

  // Manifest 77 together with the platform's depot decides the listing's file name, such as
  // manifest_322171_77.txt.
  depot::DownloadRequest request(gd::GdPlatform platform = gd::GdPlatform::Windows) {
    gd::CatalogEntry entry{*gd::GdVersion::from_str("2.206"), gd::ManifestId{77}, platform};
    return depot::DownloadRequest{entry, scratch, "ann", true, false, false};
  }
  // A stand-in that lists the files under the name the Windows depot gives them.
  fs::path lister(const std::string& file = "manifest_${depot}_${manifest}.txt") {
    // The check for the stale file comes before anything is written to $dir. The file name stands
    // inside double quotes in the script, so the shell fills in ${depot} and ${manifest} when it
    // runs.
    return orvik::testing::write_depot_stand_in(
        t.path(),
        "[ -e \"$dir/stale\" ] && : > \"$dir/../stale-seen\"\n"
        "mkdir -p \"$dir\" && printf '%s\\n' \"$args\" > \"$dir/../args\"\n"
        "cp '" +
            (t / "listing.txt").native() + "' \"$dir/" + file + "\"\n");
  }
  // Holds a reference to shared, so shared must live until the last wake-up.
  platform::Waker recorder(const Shared& shared) {
    return [this, &shared] {
      std::lock_guard lock(mutex);
      wakes.push_back({shared.copied.load(), shared.listed.load()});
      woke.notify_all();
    };
  }
  bool wait_for_wakes(std::size_t n) {
    std::unique_lock lock(mutex);
    // The predicate also counts wakes that came before the wait began, so an early wake-up isn't
    // lost.
    return woke.wait_for(lock, 10s, [&] { return wakes.size() >= n; });
  }
  std::vector<fs::path> copied() const {
    std::vector<fs::path> out;
    for (auto& e : fs::recursive_directory_iterator(folders.target)) {
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folders.target));
    }
    // Directory iteration has no fixed order, so the paths are sorted before they are compared.
    std::ranges::sort(out);
    return out;
  }
};

TEST_F(Seeder, ListsThenCopiesOnItsOwnThreadWakingOncePer10MB) {
  // The waker may run before start returns: it waits for the state it reads.
  std::promise<Shared*> started;
  // The waker calls get on every wake-up, which a shared_future allows and a plain future doesn't.
  std::shared_future<Shared*> state = started.get_future().share();
  Seeding seeding = Seeding::start(lister(), request(), folders, *gd::GdVersion::from_str("2.205"),
                                   [this, state] {
                                     Shared* s = state.get();
                                     std::lock_guard lock(mutex);
                                     wakes.push_back({s->copied.load(), s->listed.load()});
                                     woke.notify_all();
                                   });
  // Releases a waker already blocked in state.get() on the seeding thread.
  started.set_value(seeding.shared.get());
  EXPECT_EQ(seeding.from, *gd::GdVersion::from_str("2.205"));
  // The fourth wake-up is the one for the end, so the outcome must be in place once it has
  // arrived. The first take hands the outcome over and the second finds nothing.
  ASSERT_TRUE(wait_for_wakes(4));
  EXPECT_EQ(seeding.shared->take(), SeedOutcome(25 * kMb));
  EXPECT_FALSE(seeding.shared->take().has_value());
  // Copying starts; 12 MB is the first total of 10 MB or more; 25 MB is 13 MB past it; the end.
  EXPECT_EQ(wakes,
            (std::vector<Wake>{{0, true}, {12 * kMb, true}, {25 * kMb, true}, {25 * kMb, true}}));
  EXPECT_EQ(copied(), (std::vector<fs::path>{"a.bin", "b.bin", "c.bin", "d/e.bin"}));
  EXPECT_EQ(fs::file_size(folders.target / "d/e.bin"), 7 * kMb);
  // The scratch folder was emptied before the run and is gone after it.
  EXPECT_TRUE(fs::exists(t / "instances/New/args"));
  EXPECT_FALSE(fs::exists(t / "instances/New/stale-seen"));
  EXPECT_FALSE(fs::exists(scratch));
  const std::string args = orvik::testing::contents(t / "instances/New/args");
  // The line breaks make each needle match whole arguments, and the last one also shows that the
  // name directly follows its flag.
  for (const char* arg : {"-manifest-only\n", "-remember-password\n", "-username\nann\n"}) {
    EXPECT_NE(args.find(arg), std::string::npos) << arg;
  }
}

TEST_F(Seeder, EndsEarlyWithTheReason) {
  struct Case {
    std::string scenario;  // empty: the lister, writing the listing under `file`
    std::string file = "";
    gd::GdPlatform platform = gd::GdPlatform::Windows;
    bool same_folders = false;
    std::string outcome;
  };
  const std::string windows_file = (scratch / "manifest_322171_77.txt").native();
  // The sign-in scenarios sleep after their prompt, so the prompt is seen while the tool is still
  // running. The next two write a listing under the other platform's depot number, so the expected
  // name isn't found.
  const Case cases[] = {
      {"printf 'Enter account password for \"ann\": '\nsleep 30\n", "", gd::GdPlatform::Windows,
       false, "Steam wants a new sign-in"},
      {"echo 'Use the Steam Mobile App to sign in with this QR code:'\nsleep 30\n", "",
       gd::GdPlatform::Windows, false, "Steam wants a new sign-in"},
      // The listing's name carries the release's depot: 322171 for Windows, 322172 for macOS.
      {"", "manifest_322172_77.txt", gd::GdPlatform::Windows, false,
       "couldn't read " + windows_file + ": No such file or directory (os error 2)"},
      {"", "manifest_322171_77.txt", gd::GdPlatform::MacOs, false,
       "couldn't read " + (scratch / "manifest_322172_77.txt").native() +
           ": No such file or directory (os error 2)"},
      {"", "", gd::GdPlatform::Windows, true,
       "couldn't copy a file: can't copy a folder into itself"},
  };
  for (const Case& c : cases) {
    fs::path program = c.scenario.empty()
                           ? lister(c.file.empty() ? "manifest_${depot}_${manifest}.txt" : c.file)
                           : orvik::testing::write_depot_stand_in(t.path(), c.scenario);
    // Each case gets fresh state, so progress from one run can't leak into the next.
    Shared shared;
    SeedFolders where = folders;
    if (c.same_folders) where.target = where.source;
    EXPECT_EQ(seed(program, request(c.platform), where, shared, recorder(shared)),
              std::unexpected(c.outcome))
        << c.scenario << c.file;
    // This checks the fixture's target even when the case used the source as its target: a run
    // that ends early must not create the new game folder.
    EXPECT_FALSE(fs::exists(folders.target));
    EXPECT_FALSE(fs::exists(scratch));
  }
  // The macOS listing under its own depot's name is read.
  Shared shared;
  EXPECT_EQ(seed(lister("manifest_322172_77.txt"), request(gd::GdPlatform::MacOs), folders, shared,
                 recorder(shared)),
            SeedOutcome(25 * kMb));
}

TEST_F(Seeder, CancelledWhileListingOrCopying) {
  // While listing: the tool is stopped and the outcome says so.
  Seeding seeding = Seeding::start(orvik::testing::write_depot_stand_in(t.path(), "sleep 30\n"),
                                   request(), folders, *gd::GdVersion::from_str("2.205"), [this] {
                                     std::lock_guard lock(mutex);
                                     // Only the arrival of the wake-up matters here, so the values
                                     // are fixed and the waker needn't reach the shared state,
                                     // which start may not have returned yet.
                                     wakes.push_back({0, false});
                                     woke.notify_all();
                                   });
  seeding.shared->cancel = true;
  ASSERT_TRUE(wait_for_wakes(1));
  EXPECT_EQ(seeding.shared->take(), SeedOutcome(std::unexpected("cancelled")));
  EXPECT_FALSE(seeding.shared->listed);

  // While copying: the files copied so far stay and their total is the outcome.
  Shared shared;
  platform::Waker cancel_at_10mb = [&shared] {
    // The first wake-up comes with 0 bytes copied, so the threshold keeps it from cancelling.
    // After a.bin and b.bin the total is 12 MB; cancel is set then, and c.bin is not copied.
    if (shared.copied >= 10 * kMb) shared.cancel = true;
  };
  EXPECT_EQ(seed(lister(), request(), folders, shared, cancel_at_10mb), SeedOutcome(12 * kMb));
  EXPECT_EQ(copied(), (std::vector<fs::path>{"a.bin", "b.bin"}));
}

}  // namespace
}  // namespace orvik::app::downloads
