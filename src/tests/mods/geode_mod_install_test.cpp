/*
 * Exercises the path from a mod id to files in the game's mods folder: id checks, the version
 * request, the dependency walk, the downloads, the digest checks and the writes. FakeGeodeApi
 * plays the server on loopback and records the requests, so tests can assert their order and
 * number as well as the result. The rule behind most cases is that every version is resolved and
 * every archive checked before the first write, so a failed install leaves no mods folder behind.
 * The last tests call the writing functions directly, without a server.
 */
#include "mods/geode_mod_install.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "../support/files.h"
#include "fake_hosts.h"
#include "mod_archives.h"
#include "mods/geode_install.h"
#include "net/sha256.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;
using json = nlohmann::json;
using test_support::TempDir;
using testing::contents;
using testing::FakeHosts;
using testing::make_zip;
using testing::write_text;

constexpr auto v = testing::gd_version;

// Lower-case hexadecimal, the form in which write_geode_mods compares digests.
std::string digest(std::string_view bytes) {
  return net::hex(net::sha256(bytes));
}

// Geode's API for mods on a loopback server: each mod has an answer for its newest version and
// one per pinned version, and an archive made at test time with its digest.
class FakeGeodeApi {
 public:
  // The defaults make {"a"} a required dependency with an empty version. importance and required
  // are separate because the API can send both, and a boolean required overrides importance.
  struct Dep {
    std::string id;
    std::string version = "";
    std::string importance = "required";
    std::optional<bool> required = std::nullopt;
  };

  // The mod's archive and version answer; `version` also answers "/versions/{version}".
  void add(std::string id, std::vector<Dep> deps = {}, std::string version = "1.0.0",
           std::optional<std::string> answered_id = std::nullopt) {
    // The id and version are part of the archive's bytes, so different mods get different digests
    // and a mix-up between two downloads would show.
    const std::string archive = archive_of(id, version);
    // Keyed by id alone: adding the same id again with another version replaces what archive()
    // returns.
    archives_[id] = archive;
    const std::string link = hosts.url(fmt::format("/files/{}-{}.geode", id, version));
    hosts.answer(fmt::format("/files/{}-{}.geode", id, version), archive, 200,
                 "application/octet-stream");
    json dependencies = json::array();
    for (const Dep& d : deps) {
      json item = {{"mod_id", d.id}, {"version", d.version}, {"importance", d.importance}};
      // Left out unless set, so that the default answers exercise the reading of importance on its
      // own.
      if (d.required) item["required"] = *d.required;
      dependencies.push_back(item);
    }
    // An empty "error" next to a payload counts as success. The hash is taken from the archive
    // served above, so replacing the answer for the file's path afterwards is enough to cause a
    // checksum mismatch.
    const json answer = {{"error", ""},
                         {"payload",
                          {{"mod_id", answered_id.value_or(id)},
                           {"name", "Name of " + id},
                           {"version", version},
                           {"download_link", link},
                           {"hash", digest(archive)},
                           {"dependencies", dependencies}}}};
    // Registered without a query and with the version unescaped, although the client sends
    // "?gd=..." on newest-version requests and "%2B" for a plus sign.
    hosts.answer(fmt::format("/v1/mods/{}/versions/{}", id, version), answer.dump());
    if (!pinned_only_) hosts.answer(fmt::format("/v1/mods/{}/versions/latest", id), answer.dump());
  }
  // Only answers the exact version request.
  void add_pinned(std::string id, std::string version) {
    // Keeps add() from registering the "latest" answer, so an install that ignored the pin would
    // find no version there. The flag is put back afterwards because later add() calls share it.
    pinned_only_ = true;
    add(std::move(id), {}, std::move(version));
    pinned_only_ = false;
  }

  static std::string archive_of(std::string_view id, std::string_view version) {
    return make_zip({{"mod.json", fmt::format(R"({{"id": "{}", "version": "{}"}})", id, version)}});
  }
  // at() throws for an id that was never added, so a typo in a test can't pass as an empty
  // archive.
  const std::string& archive(const std::string& id) { return archives_.at(id); }

  // The version requests and downloads made, in order, with the base path cut off.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    for (std::string t : hosts.targets()) {
      // 9 is the length of "/v1/mods/": "/v1/mods/root/versions/latest" becomes
      // "root/versions/latest", while downloads keep their "/files/" path.
      if (t.starts_with("/v1/mods/")) t = t.substr(9);
      out.push_back(t);
    }
    return out;
  }

  // The instance is fixed at 2.2, which is why the expected requests say gd=2.200.
  auto install(const stdfs::path& game, std::string_view id, bool mac = false) {
    return install_geode_mod(game, id, v("2.2"), mac, hosts.server());
  }

  // Public so that a test can replace single answers after add() and read the raw targets.
  FakeHosts hosts;

 private:
  std::map<std::string, std::string> archives_;
  bool pinned_only_ = false;
};

// The files of the mods folder with their contents.
std::map<std::string, std::string> mods_folder(const stdfs::path& game) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // With the error_code overload a missing folder gives an end iterator, so the result is an empty
  // map instead of an exception.
  for (const auto& entry : stdfs::directory_iterator(geode_mods_dir(game), ec)) {
    out[entry.path().filename().string()] = contents(entry.path());
  }
  return out;
}

TEST(IsModId, PiecesOfIdCharactersBetweenSingleDots) {
  for (std::string_view ok : {"abc", "a.b-c_d", "A.B", "geode.loader", "x-1.y_2.z", "0"}) {
    EXPECT_TRUE(is_mod_id(ok)) << ok;
  }
  // The last entry needs its explicit length: converted from a plain literal it would end at the
  // NUL and become "a", which is a valid id.
  const std::string_view bad_ids[] = {
      "",   "a..b", ".a",   "a.",        ".",    "a b", "a/b",
      "..", "../x", "a\\b", "caf\u00e9", "a\tb", "a:b", std::string_view("a\0b", 3)};
  for (std::string_view bad : bad_ids) {
    EXPECT_FALSE(is_mod_id(bad)) << bad;
  }
}

// The processor the launcher is built for picks the mac name at compile time. On a processor other
// than these two, only the Windows name is checked.
TEST(ApiPlatform, TheLaunchersOwnProcessorForMacBuilds) {
  EXPECT_EQ(api_platform(false), "win");
#if defined(__x86_64__)
  EXPECT_EQ(api_platform(true), "mac-intel");
#elif defined(__aarch64__)
  EXPECT_EQ(api_platform(true), "mac-arm");
#endif
}

TEST(FetchGeodeModVersion, ReadsTheAnswer) {
  struct Case {
    std::string_view name;
    std::string body;
    std::string expected;
  };
  // A fragment without its outer braces, so that each case can append a hash, add dependencies or
  // leave the hash out.
  const std::string members =
      R"("mod_id": "a.b", "name": "AB", "version": "1.0", "download_link": "https://x/a.geode")";
  // Dependencies print as id@version with "!" when required. Thus t is required despite
  // "suggested" and u isn't despite "required", as the boolean wins; w's "yes" is no boolean, so
  // importance decides. Entries without a string mod_id are dropped. When several members are bad,
  // the first one read is reported: version before hash.
  const Case cases[] = {
      {"a version, hash lower-cased, dependencies by their rules",
       R"({"payload": {)" + members + R"(, "hash": "ABCDÉ", "dependencies": [
           {"mod_id": "r", "version": ">=1.0", "importance": "required"},
           {"mod_id": "s", "importance": "suggested"},
           {"mod_id": "t", "importance": "suggested", "required": true},
           {"mod_id": "u", "importance": "required", "required": false},
           {"mod_id": "w", "required": "yes", "importance": "required"},
           {"version": "1.0"}, {"mod_id": 5}]}})",
       "a.b AB 1.0 https://x/a.geode abcdé r@>=1.0! s@ t@! u@ w@!"},
      {"no filters fit", R"({"error": "Couldn't find valid mod version for given filters"})",
       "none"},
      {"another error", R"({"error": "Mod not found", "payload": null})",
       "Geode's server: Mod not found"},
      {"an empty error is none", R"({"error": "", "payload": {)" + members + R"(, "hash": "h"}})",
       "a.b AB 1.0 https://x/a.geode h"},
      {"not JSON", "<html>", "Geode's server: its answer isn't JSON: "},
      {"no payload", R"({"error": 3})", "Geode's server: its answer has no mod_id"},
      {"members read in order",
       R"({"payload": {"mod_id": "a", "name": "A", "version": 1, "hash": 2}})",
       "Geode's server: its answer has no version"},
      {"no hash", R"({"payload": {)" + members + "}}", "Geode's server: its answer has no hash"},
  };
  for (const Case& c : cases) {
    FakeHosts hosts;
    hosts.answer("/v1/mods/a.b/versions/latest", c.body);
    auto got = fetch_geode_mod_version("a.b", std::nullopt, v("2.2"), false, hosts.server());
    // Folds the three possible results into one text for comparison: an error's message, "none"
    // for a successful call that found no version, or the fields of the version.
    std::string outcome;
    if (!got) {
      outcome = got.error().message();
      // The parser's own description follows; only the prefix is ours.
      if (outcome.starts_with("Geode's server: its answer isn't JSON: ")) {
        outcome.resize(std::string_view("Geode's server: its answer isn't JSON: ").size());
      }
    } else if (!*got) {
      outcome = "none";
    } else {
      const GeodeModVersion& m = **got;
      outcome = fmt::format("{} {} {} {} {}", m.id, m.name, m.version, m.download_link, m.hash);
      for (const auto& d : m.dependencies) {
        outcome += fmt::format(" {}@{}{}", d.id, d.version, d.required ? "!" : "");
      }
    }
    EXPECT_EQ(outcome, c.expected) << c.name;
  }
}

TEST(FetchGeodeModVersion, AsksForTheNewestOrThePinnedVersion) {
  // No answers are registered and the results are discarded, since only the requested targets
  // matter here.
  FakeHosts hosts;
  (void)fetch_geode_mod_version("a.b", std::nullopt, v("2.2"), false, hosts.server());
  (void)fetch_geode_mod_version("a.b", std::nullopt, v("2.206"), true, hosts.server());
  (void)fetch_geode_mod_version("a.b", "2.1.0+x", v("2.2"), false, hosts.server());
  // Whatever the texts hold, each stays one path segment.
  (void)fetch_geode_mod_version("a/../b", "1?x=1", v("2.2"), false, hosts.server());
  // The version goes out with three decimals, 2.2 as 2.200. A pinned version is requested without
  // the gd and platforms filters. Slashes, "?", "=" and "+" are percent-encoded, so "a/../b" can't
  // climb to another path.
  EXPECT_EQ(
      hosts.targets(),
      (std::vector<std::string>{
          "/v1/mods/a.b/versions/latest?gd=2.200&platforms=win",
          fmt::format("/v1/mods/a.b/versions/latest?gd=2.206&platforms={}", api_platform(true)),
          "/v1/mods/a.b/versions/2.1.0%2Bx",
          "/v1/mods/a%2F..%2Fb/versions/1%3Fx%3D1",
      }));
}

// The walk behaves like a stack: root puts a and b on it, b comes off first and brings d, and only
// then do a and its c follow.
TEST(InstallGeodeMod, DepthFirstWithTheRequestedModFirst) {
  FakeGeodeApi api;
  api.add("root", {{"a"}, {"b"}});
  api.add("a", {{"c"}});
  api.add("b", {{"d"}});
  api.add("c");
  api.add("d");
  TempDir game(TempDir::Where::Memory);
  auto names = api.install(game.path(), "root");
  ASSERT_TRUE(names) << names.error().message();
  // The last listed dependency is resolved first.
  EXPECT_EQ(*names, (std::vector<std::string>{"Name of root", "Name of b", "Name of d", "Name of a",
                                              "Name of c"}));
  // All five version requests come before the first download, and the downloads keep the order in
  // which the mods were resolved.
  EXPECT_EQ(
      api.requests(),
      (std::vector<std::string>{
          "root/versions/latest?gd=2.200&platforms=win", "b/versions/latest?gd=2.200&platforms=win",
          "d/versions/latest?gd=2.200&platforms=win", "a/versions/latest?gd=2.200&platforms=win",
          "c/versions/latest?gd=2.200&platforms=win", "/files/root-1.0.0.geode",
          "/files/b-1.0.0.geode", "/files/d-1.0.0.geode", "/files/a-1.0.0.geode",
          "/files/c-1.0.0.geode"}));
  std::map<std::string, std::string> expected;
  for (std::string id : {"root", "a", "b", "c", "d"}) expected[id + ".geode"] = api.archive(id);
  EXPECT_EQ(mods_folder(game.path()), expected);
}

// Skipped are optional dependencies, the loader itself, mods already in the folder and mods
// already seen in this walk. "forced" and "declined" show the boolean overriding importance in
// both directions.
TEST(InstallGeodeMod, LeavesOutWhatIsNotNeeded) {
  FakeGeodeApi api;
  api.add("root", {{"opt", "", "suggested"},
                   {"forced", "", "suggested", true},
                   {"declined", "", "required", false},
                   {"geode.loader", ">=4.0.0"},
                   {"have.file"},
                   {"have.link"},
                   {"loop"}});
  // A cycle back to root and one onto itself; without a record of the ids already seen, the walk
  // would go on until it hit the limit.
  api.add("loop", {{"root"}, {"loop"}});
  api.add("forced");
  // The mods to be skipped do have answers, so fetching one by mistake would show up as an extra
  // name and extra requests.
  for (std::string id : {"opt", "declined", "have.file", "have.link", "geode.loader"}) api.add(id);
  TempDir game(TempDir::Where::Memory);
  write_text(geode_mods_dir(game.path()) / "have.file.geode", "an older copy");
  write_text(game / "elsewhere.zip", "linked copy");
  // A symlink under the mod's name counts as installed too, just like a regular file.
  stdfs::create_symlink(game / "elsewhere.zip", geode_mods_dir(game.path()) / "have.link.geode");

  auto names = api.install(game.path(), "root");
  ASSERT_TRUE(names) << names.error().message();
  EXPECT_EQ(*names, (std::vector<std::string>{"Name of root", "Name of loop", "Name of forced"}));
  // Three version requests and three downloads, for root, loop and forced.
  EXPECT_EQ(api.requests().size(), 6u);
  EXPECT_EQ(contents(geode_mods_dir(game.path()) / "have.file.geode"), "an older copy");
}

// Only "=" followed by a single version pins. Spaces after the sign and leading v's are dropped,
// so "= v2.1.0" asks for 2.1.0 and "=vv3.0.0-rc.1+b" for 3.0.0-rc.1+b. ">=2.1.0" and "=2.1 beta",
// with a space inside, fall back to the newest version.
TEST(InstallGeodeMod, OnlyAnExactPinFetchesThatVersion) {
  FakeGeodeApi api;
  api.add("root", {{"pinned", "= v2.1.0"},
                   {"at.least", ">=2.1.0"},
                   {"spaced", "=2.1 beta"},
                   {"vv", "=vv3.0.0-rc.1+b"}});
  api.add_pinned("pinned", "2.1.0");
  api.add("at.least", {}, "2.5.0");
  api.add("spaced", {}, "2.2.0");
  api.add_pinned("vv", "3.0.0-rc.1+b");
  TempDir game(TempDir::Where::Memory);
  auto names = api.install(game.path(), "root");
  ASSERT_TRUE(names) << names.error().message();
  const auto requests = api.requests();
  // Guards the iterator arithmetic below, which would run past the end of a shorter list. The
  // requests after the first five are downloads and aren't compared.
  ASSERT_GE(requests.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 5),
            (std::vector<std::string>{
                "root/versions/latest?gd=2.200&platforms=win", "vv/versions/3.0.0-rc.1%2Bb",
                "spaced/versions/latest?gd=2.200&platforms=win",
                "at.least/versions/latest?gd=2.200&platforms=win", "pinned/versions/2.1.0"}));
}

// "root" requiring `deps` mods that require nothing.
void add_wide_tree(FakeGeodeApi& api, int deps) {
  // The tree holds deps + 1 mods, because root itself counts towards the limit.
  std::vector<FakeGeodeApi::Dep> list;
  for (int i = 0; i < deps; ++i) {
    list.push_back({fmt::format("m{}", i)});
    api.add(fmt::format("m{}", i));
  }
  api.add("root", list);
}

// The largest install allowed: 63 dependencies plus root make exactly 64.
TEST(InstallGeodeMod, SixtyFourModsInstall) {
  FakeGeodeApi api;
  add_wide_tree(api, 63);
  TempDir game(TempDir::Where::Memory);
  auto names = api.install(game.path(), "root");
  ASSERT_TRUE(names) << names.error().message();
  EXPECT_EQ(names->size(), 64u);
  EXPECT_EQ(mods_folder(game.path()).size(), 64u);
}

// Root and 63 of its dependencies use up the 64 requests; the remaining one trips the limit before
// it is looked up.
TEST(InstallGeodeMod, ASixtyFifthFailsBeforeItsRequest) {
  FakeGeodeApi api;
  add_wide_tree(api, 64);
  TempDir game(TempDir::Where::Memory);
  auto names = api.install(game.path(), "root");
  ASSERT_FALSE(names);
  EXPECT_EQ(names.error().message(), "Geode's server: more than 64 dependencies");
  // The 65th is never asked for, nothing is downloaded or written.
  EXPECT_EQ(api.requests().size(), 64u);
  EXPECT_FALSE(stdfs::exists(geode_mods_dir(game.path())));
}

// Each case breaks one stage of the install, and the missing mods folder shows that no file was
// written before the failure, not even for the mods that were fine.
TEST(InstallGeodeMod, FailuresWriteNothing) {
  struct Case {
    std::string_view name;
    std::function<void(FakeGeodeApi&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"no version for the filters",
       [](FakeGeodeApi& api) {
         api.add("root", {{"gone"}});
         // This error text is read as "no version" rather than as a server failure, and the
         // install turns it into a message naming the mod, the GD version and the platform.
         api.hosts.answer("/v1/mods/gone/versions/latest",
                          R"({"error": "Couldn't find valid mod version for given filters"})");
       },
       "no gone for GD 2.2 on this platform"},
      {"the answer names another mod",
       [](FakeGeodeApi& api) {
         api.add("root", {{"asked"}});
         // The answer for "asked" claims to be "other". Accepting it would install a mod under an
         // id that nobody requested.
         api.add("asked", {}, "1.0.0", "other");
       },
       "Geode's server: it answered other when asked for asked"},
      {"a dependency's id isn't one",
       [](FakeGeodeApi& api) {
         api.add("root", {{"ok"}, {"../../evil"}});
         api.add("ok");
       },
       "Geode's server: \"../../evil\" isn't a mod id"},
      {"one bad digest among several",
       [](FakeGeodeApi& api) {
         api.add("root", {{"a"}, {"b"}});
         api.add("a");
         api.add("b");
         // Replaces the file but not the hash in the version answer. b is resolved and downloaded
         // before a, so a good archive is already at hand when the bad one is refused, and still
         // it isn't written.
         api.hosts.answer("/files/a-1.0.0.geode", "tampered", 200, "application/octet-stream");
       },
       "checksum mismatch"},
      {"a download fails",
       [](FakeGeodeApi& api) {
         api.add("root", {{"a"}});
         api.add("a");
         api.hosts.answer("/files/a-1.0.0.geode", "gone", 404);
       },
       "couldn't reach Geode's server: http status: 404"},
  };
  for (const Case& c : cases) {
    FakeGeodeApi api;
    c.setup(api);
    TempDir game(TempDir::Where::Memory);
    auto names = api.install(game.path(), "root");
    ASSERT_FALSE(names) << c.name;
    EXPECT_EQ(names.error().message(), c.expected) << c.name;
    EXPECT_FALSE(stdfs::exists(geode_mods_dir(game.path()))) << c.name;
  }
}

// The requested id goes through the same check as a dependency's id, before any request is made or
// any folder created.
TEST(InstallGeodeMod, ARequestedIdThatIsntOneAsksNothing) {
  FakeGeodeApi api;
  TempDir game(TempDir::Where::Memory);
  for (std::string_view id : {"a..b", ".a", "a.", "a b", "caf\u00e9", "../x"}) {
    auto names = api.install(game.path(), id);
    ASSERT_FALSE(names) << id;
    EXPECT_EQ(names.error().message(), fmt::format("Geode's server: \"{}\" isn't a mod id", id));
  }
  EXPECT_TRUE(api.hosts.targets().empty());
  EXPECT_TRUE(stdfs::is_empty(game.path()));
}

TEST(WriteGeodeMods, ChecksEveryArchiveBeforeWritingAny) {
  TempDir dir;
  const stdfs::path mods = dir / "mods";
  // In both lists the first entry is good and the second bad, so code that checked and wrote one
  // archive at a time would leave a.geode behind.
  const std::vector<ModArchive> bad_id{{"a", "A", digest("A")}, {"b/c", "B", digest("B")}};
  const std::vector<ModArchive> bad_hash{{"a", "A", digest("A")}, {"b", "B", digest("b")}};
  EXPECT_EQ(write_geode_mods(mods, bad_id).error().message(),
            "Geode's server: \"b/c\" isn't a mod id");
  EXPECT_EQ(write_geode_mods(mods, bad_hash).error().message(), "checksum mismatch");
  EXPECT_FALSE(stdfs::exists(mods));
  // The digest is compared as lower-case hexadecimal, exactly.
  std::string upper = digest("A");
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(write_geode_mods(mods, {{"a", "A", upper}}).error().message(), "checksum mismatch");
  ASSERT_TRUE(write_geode_mods(mods, {{"a", "A", digest("A")}, {"b", "B", digest("B")}}));
  EXPECT_EQ(contents(mods / "a.geode"), "A");
  EXPECT_EQ(contents(mods / "b.geode"), "B");
}

TEST(WriteGeodeMod, ThroughThePartialNameOverAnOlderCopy) {
  TempDir dir;
  const stdfs::path mods = dir / "deep/mods";
  // Neither "deep" nor "mods" exists yet, so this also covers creating the folders on the way.
  ASSERT_TRUE(write_geode_mod(mods, "x.y", "old"));
  // A link planted at a temporary name an older launcher used is never written through.
  write_text(dir / "elsewhere", "not the launcher's");
  stdfs::create_symlink(dir / "elsewhere", mods / "x.y.geode.orvik-partial");
  ASSERT_TRUE(write_geode_mod(mods, "x.y", "new"));
  EXPECT_EQ(contents(mods / "x.y.geode"), "new");
  EXPECT_EQ(contents(dir / "elsewhere"), "not the launcher's");
  // Removes the link itself, not its target, so the count below covers only what write_geode_mod
  // left: the one mod file and no temporary file.
  stdfs::remove(mods / "x.y.geode.orvik-partial");
  EXPECT_EQ(std::distance(stdfs::directory_iterator(mods), {}), 1);

  // The older copy survives a failed write.
  {
    // The hook fails only the atomic write and lets other operations through with an empty error
    // code. It lasts until the end of this block, so the calls after it see normal file access
    // again.
    fs::ScopedFileHook full({.before = [](fs::FileOp op, const stdfs::path&) {
      return op == fs::FileOp::WriteAtomic ? std::make_error_code(std::errc::no_space_on_device)
                                           : std::error_code();
    }});
    auto failed = write_geode_mod(mods, "x.y", "newer");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(),
              "couldn't write the files: No space left on device (os error 28)");
  }
  EXPECT_EQ(contents(mods / "x.y.geode"), "new");

  EXPECT_EQ(write_geode_mod(mods, "../x", "bytes").error().message(),
            "Geode's server: \"../x\" isn't a mod id");
  // This is where "../x" would have landed, one level above the mods folder, had the id been
  // joined to the path unchecked.
  EXPECT_FALSE(stdfs::exists(dir / "deep/x.geode"));
}

}  // namespace
}  // namespace orvik::mods
