/*
 * Runs the mod listing, the switch file saved.json, the about text and the manifest reader against
 * real files in a temporary folder. A typical test lays out a game and a save folder with Folders,
 * fills them with archives from mod_archive, calls one function and compares plain strings from
 * describe() or ids(). GeodeModsReader remembers archives between list calls, so the cache test
 * keeps a single reader, while table cases take a fresh reader and fresh folders so that nothing
 * leaks from one case into the next. The tests of the setters compare saved.json byte for byte,
 * because a refused or failed change must leave it as it was.
 */
#include "mods/geode_mods.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../support/child_run.h"
#include "../support/files.h"
#include "mod_archives.h"
#include "mods/geode_mod_install.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace stdfs = std::filesystem;
using test_support::TempDir;
using testing::contents;
using testing::make_zip;
using testing::write_text;

using testing::mod_archive;

// One line per listed mod with every field, so a table can say exactly what a listing shows.
std::string describe(const GeodeMod& m) {
  std::vector<std::string> deps;
  // A dependency without a usable version prints as "c.mod@", which shows that the entry was kept
  // and only its version is empty.
  for (const auto& d : m.info.dependencies) deps.push_back(d.id + "@" + d.version);
  std::vector<std::string> links;
  for (const auto& l : m.info.links) links.push_back(l.key + "=" + l.text);
  // A missing optional prints as "-", which tells it apart from a text that is present but empty.
  // The switches appear only when they differ from the defaults, so an enabled, unpinned mod ends
  // right after links[...].
  return fmt::format("{} '{}' v'{}' dev[{}] desc {} tags[{}] geode {} gd {} deps[{}] links[{}]{}{}",
                     m.info.id, m.info.name, m.info.version, fmt::join(m.info.developers, ","),
                     m.info.description.value_or("-"), fmt::join(m.info.tags, ","),
                     m.info.geode.value_or("-"), m.info.gd.value_or("-"), fmt::join(deps, ","),
                     fmt::join(links, ","), m.enabled ? "" : " off", m.pinned ? " pinned" : "");
}

std::vector<std::string> describe(const std::vector<GeodeMod>& mods) {
  std::vector<std::string> out;
  for (const auto& m : mods) out.push_back(describe(m));
  return out;
}

// Keeps the listing's order, so comparing the result checks the sorting as well as which mods are
// there.
std::vector<std::string> ids(const std::vector<GeodeMod>& mods) {
  std::vector<std::string> out;
  for (const auto& m : mods) out.push_back(m.info.id);
  return out;
}

// dir comes first because game and save are built from it, and members are initialised in order of
// declaration. mods() asks geode_mods_dir on each call instead of storing the path, since the
// answer depends on what already lies in the game folder: it moves into the bundle once Geometry
// Dash.app exists. None of these paths is created here, and some tests rely on that.
struct Folders {
  TempDir dir;
  stdfs::path game = dir / "game";
  stdfs::path save = dir / "save";
  stdfs::path mods() const { return geode_mods_dir(game); }
  stdfs::path saved() const { return save / "geode/mods/geode.loader/saved.json"; }
};

// Covers good, odd and unreadable manifests in one table. A bad archive must only drop its own
// mod: list still succeeds, so the ASSERT on the result holds for the broken cases too.
TEST(GeodeModsList, ReadsEachManifestByItsRules) {
  struct Case {
    std::string_view name;
    std::string archive;
    std::string expected;  // empty: not listed
  };
  // The filler alone is 1,048,576 bytes and the JSON around it adds 36, so the manifest is just
  // over 1 MiB. It is otherwise valid, so the size is what keeps it out of the list.
  const std::string big_manifest =
      R"({"id": "big.mod", "description": ")" + std::string(1 << 20, 'x') + R"("})";
  // Values of the wrong type are passed over one at a time: developers ["A", 3, "B"] plus
  // developer "C" gives A,B,C, and a numeric link disappears. A missing or unusable name falls
  // back to the id, but an unusable id drops the whole mod. Dependencies given as an object come
  // out in key order and keep a member whose version is unusable (c.mod@). Given as an array they
  // keep their own order, and entries without an id, or that are no objects, are left out.
  const Case cases[] = {
      {"only an id", mod_archive(R"({"id": "only.id"})"),
       "only.id 'only.id' v'' dev[] desc - tags[] geode - gd - deps[] links[]"},
      {"every field", mod_archive(R"({"id": "full.mod", "name": "Full", "version": "v1.2.0",
           "developers": ["A", 3, "B"], "developer": "C", "description": "Does things",
           "tags": ["ui", 1, "fun"], "geode": "4.0.0", "gd": "2.206",
           "links": {"source": "https://src", "home": 5, "community": "https://c"}})"),
       "full.mod 'Full' v'v1.2.0' dev[A,B,C] desc Does things tags[ui,fun] geode 4.0.0 gd 2.206 "
       "deps[] links[community=https://c,source=https://src]"},
      {"dependencies as an object", mod_archive(R"({"id": "obj.deps", "dependencies":
           {"b.mod": "1.0", "a.mod": {"version": "2.0"}, "c.mod": 5}})"),
       "obj.deps 'obj.deps' v'' dev[] desc - tags[] geode - gd - deps[a.mod@2.0,b.mod@1.0,c.mod@] "
       "links[]"},
      {"dependencies as an array", mod_archive(R"({"id": "arr.deps", "dependencies":
           [{"id": "x.y", "version": 1}, {"version": "1.0"}, "z.z", {"id": "w.w", "version": ">=1"}]})"),
       "arr.deps 'arr.deps' v'' dev[] desc - tags[] geode - gd - deps[x.y@,w.w@>=1] links[]"},
      {"a gd object names the Windows version",
       mod_archive(
           R"({"id": "gd.obj", "gd": {"win": "2.206", "mac": "2.207", "android": "2.205"}})"),
       "gd.obj 'gd.obj' v'' dev[] desc - tags[] geode - gd 2.206 deps[] links[]"},
      {"a gd object without the platform",
       mod_archive(R"({"id": "gd.mac", "gd": {"mac": "2.207"}})"),
       "gd.mac 'gd.mac' v'' dev[] desc - tags[] geode - gd - deps[] links[]"},
      {"wrong types count as missing",
       mod_archive(R"({"id": "types.mod", "name": 1, "version": [], "developers": "A",
           "developer": ["B"], "description": {}, "tags": "t", "geode": 4, "gd": 2.2,
           "dependencies": "x", "links": ["a"]})"),
       "types.mod 'types.mod' v'' dev[] desc - tags[] geode - gd - deps[] links[]"},
      {"a manifest over 1 MiB", mod_archive(big_manifest), ""},
      {"not JSON", mod_archive("{\"id\": \"broken\""), ""},
      {"a number as id", mod_archive(R"({"id": 5, "name": "Five"})"), ""},
      {"an array manifest", mod_archive(R"(["id"])"), ""},
      {"not UTF-8", mod_archive("{\"id\": \"bad\xff\"}"), ""},
      {"no mod.json", make_zip({{"about.md", "hi"}}), ""},
      {"not a zip", "PK but not really a zip archive", ""},
  };
  for (const Case& c : cases) {
    Folders f;
    write_text(f.mods() / "mod.geode", c.archive);
    GeodeModsReader reader;
    auto mods = reader.list(f.game, f.save);
    ASSERT_TRUE(mods) << c.name;
    // An empty expectation means the listing worked and shows nothing, which is different from
    // list returning an error.
    if (c.expected.empty()) {
      EXPECT_TRUE(mods->empty()) << c.name;
    } else {
      ASSERT_EQ(mods->size(), 1u) << c.name;
      EXPECT_EQ(describe(mods->front()), c.expected) << c.name;
      // The size is that of the whole archive on disk, not of the manifest inside it.
      EXPECT_EQ(mods->front().size, c.archive.size()) << c.name;
      EXPECT_TRUE(mods->front().modified) << c.name;
    }
  }
}

// The platform whose gd entry counts follows from the game folder, not from the system the test
// runs on: a folder holding the app bundle is read as a Mac install.
TEST(GeodeModsList, MacBundleReadsTheMacVersionFromTheBundlesContents) {
  Folders f;
  // The bundle has to exist before the first call of f.mods(), or the archives would land in a
  // folder that list does not look at afterwards.
  stdfs::create_directories(f.game / "Geometry Dash.app/Contents/Frameworks");
  ASSERT_EQ(f.mods(), f.game / "Geometry Dash.app/Contents/geode/mods");
  write_text(f.mods() / "a.geode", mod_archive(R"({"id": "a", "gd": {"win": "2.206"}})"));
  write_text(f.mods() / "b.geode", mod_archive(R"({"id": "b", "gd": {"mac": "2.207"}})"));
  write_text(f.mods() / "c.geode", mod_archive(R"({"id": "c", "gd": "2.2"})"));
  GeodeModsReader reader;
  auto mods = reader.list(f.game, f.save);
  ASSERT_TRUE(mods);
  ASSERT_EQ(mods->size(), 3u);
  // No manifest here has a name, so the ids stand in and give the order a, b, c that the indexes
  // rely on. The object with only "win" has nothing for the Mac, while the plain text "2.2" holds
  // for either platform.
  EXPECT_EQ((*mods)[0].info.gd, std::nullopt);
  EXPECT_EQ((*mods)[1].info.gd, "2.207");
  EXPECT_EQ((*mods)[2].info.gd, "2.2");
}

// Expects the names to be compared lower-cased and byte by byte, with the id deciding ties: "Same"
// and "same" are equal, so same.a comes before same.b. Names starting with "á" follow "zeta"
// because their first UTF-8 byte is greater than that of "z".
TEST(GeodeModsList, SortsByLowerCasedNameThenIdAndSkipsOtherFiles) {
  Folders f;
  const std::pair<std::string_view, std::string_view> mods[] = {
      {"z.id", "Zeta"},   {"beta", "beta"}, {"alpha", "Alpha"}, {"same.b", "Same"},
      {"same.a", "same"}, {"upper", "Ábz"}, {"lower", "ába"},
  };
  for (auto [id, name] : mods) {
    write_text(f.mods() / fmt::format("{}.geode", id),
               mod_archive(fmt::format(R"({{"id": "{}", "name": "{}"}})", id, name)));
  }
  const std::string other = mod_archive(R"({"id": "other"})");
  // Each of these files holds a valid archive, so only its name can keep it out. The ending is
  // matched in its exact case, something must stand before it, and a leftover partial file is not
  // a mod.
  for (std::string_view skipped :
       {"x.GEODE", "x.zip", ".geode", "x.geode.orvik-partial", "geode"}) {
    write_text(f.mods() / skipped, other);
  }
  GeodeModsReader reader;
  auto listed = reader.list(f.game, f.save);
  ASSERT_TRUE(listed);
  // "ába" < "ábz" only once "Ábz" is lower-cased: raw bytes put "Á" before "á".
  EXPECT_EQ(ids(*listed), (std::vector<std::string>{"alpha", "beta", "same.a", "same.b", "z.id",
                                                    "lower", "upper"}));
}

TEST(GeodeModsList, FolderProblems) {
  Folders f;
  GeodeModsReader reader;
  // A mods folder that doesn't exist yet is an ordinary state and gives an empty list, not an
  // error.
  auto none = reader.list(f.game, f.save);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // A mods "folder" that is a file can't be listed: that is an error, not an empty list.
  write_text(f.mods(), "not a folder");
  auto error = reader.list(f.game, f.save);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().code, std::errc::not_a_directory);

  // A link to nothing is skipped; a link to an archive is listed under the link's name.
  stdfs::remove(f.mods());
  write_text(f.dir / "elsewhere.zip", mod_archive(R"({"id": "linked"})"));
  stdfs::create_directories(f.mods());
  stdfs::create_symlink(f.dir / "elsewhere.zip", f.mods() / "linked.geode");
  stdfs::create_symlink(f.dir / "nothing", f.mods() / "dangling.geode");
  auto linked = reader.list(f.game, f.save);
  ASSERT_TRUE(linked);
  EXPECT_EQ(ids(*linked), std::vector<std::string>{"linked"});
}

// Sets access and modification time to the nanosecond, so a test can decide whether a rewritten
// file looks unchanged. The ASSERT leaves only this helper: a failure is recorded, but the calling
// test runs on.
void set_mtime(const stdfs::path& path, timespec when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The reader recognises an archive by its size and modification time and opens it again only when
// one of them differs. archives_opened() counts over the reader's whole life, so each check
// compares with the running total.
TEST(GeodeModsList, UnchangedArchivesAreNotReopened) {
  Folders f;
  const stdfs::path a = f.mods() / "a.geode";
  const std::string first = mod_archive(R"({"id": "a", "name": "First"})");
  const std::string second = mod_archive(R"({"id": "a", "name": "Other"})");
  // The sizes must match, or the later reread could be explained by the size and would prove
  // nothing about the time.
  ASSERT_EQ(first.size(), second.size());
  write_text(a, first);
  write_text(f.mods() / "b.geode", mod_archive(R"({"id": "b"})"));
  set_mtime(a, {1'700'000'000, 100});

  GeodeModsReader reader;
  ASSERT_TRUE(reader.list(f.game, f.save));
  EXPECT_EQ(reader.archives_opened(), 2u);
  auto again = reader.list(f.game, f.save);
  ASSERT_TRUE(again);
  EXPECT_EQ(reader.archives_opened(), 2u);

  // Same size, same time: the cache answers, so even garbage in the file goes unseen.
  write_text(a, std::string(first.size(), '?'));
  set_mtime(a, {1'700'000'000, 100});
  auto cached = reader.list(f.game, f.save);
  ASSERT_TRUE(cached);
  EXPECT_EQ(describe(*cached), describe(*again));
  EXPECT_EQ(reader.archives_opened(), 2u);

  // Another archive of the same size, one nanosecond later: read again.
  write_text(a, second);
  set_mtime(a, {1'700'000'000, 101});
  auto fresh = reader.list(f.game, f.save);
  ASSERT_TRUE(fresh);
  // The new name also moves the mod: "b" has no name and sorts by its id, which comes before
  // "other".
  ASSERT_EQ(ids(*fresh), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(fresh->back().info.name, "Other");
  EXPECT_EQ(fresh->back().modified, (ModTime{1'700'000'000, 101}));
  // The total grows by one, from 2 to 3, because only a.geode is opened again and b.geode still
  // comes from the cache.
  EXPECT_EQ(reader.archives_opened(), 3u);

  // A broken replacement drops the mod, and it stays dropped until the file changes again.
  write_text(a, "broken");
  // The text "broken" has another length than the archive, so the change is noticed without
  // setting the time.
  EXPECT_EQ(ids(*reader.list(f.game, f.save)), std::vector<std::string>{"b"});
  EXPECT_EQ(ids(*reader.list(f.game, f.save)), std::vector<std::string>{"b"});
}

// A mod is enabled and unpinned unless saved.json holds a real boolean that says otherwise. A file
// that can't be used as an object counts as if it were not there, so listing never fails in these
// cases.
TEST(GeodeModsList, OnlyBooleansSwitch) {
  struct Case {
    std::string_view name;
    std::string saved;  // empty: no file
    std::vector<std::string> expected;
  };
  // In the second case only two members count: should-load-a is false and turns a off, and
  // is-pinned-b is true. The text "false", the number 0, the text "true" and the number 1 leave
  // the defaults of b, c and d as they are.
  const Case cases[] = {
      {"no state file", "", {"a", "b", "c", "d"}},
      {"booleans and look-alikes",
       R"({"should-load-a": false, "should-load-b": "false", "should-load-c": 0,
           "is-pinned-b": true, "is-pinned-c": "true", "is-pinned-d": 1, "other": [1]})",
       {"a off", "b pinned", "c", "d"}},
      {"an array", R"([{"should-load-a": false}])", {"a", "b", "c", "d"}},
      {"not JSON", R"({"should-load-a": false)", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    Folders f;
    for (std::string_view id : {"a", "b", "c", "d"}) {
      write_text(f.mods() / fmt::format("{}.geode", id),
                 mod_archive(fmt::format(R"({{"id": "{}"}})", id)));
    }
    // The file is left out altogether here, because an existing empty file is a different case,
    // which the setters refuse.
    if (!c.saved.empty()) write_text(f.saved(), c.saved);
    GeodeModsReader reader;
    auto mods = reader.list(f.game, f.save);
    ASSERT_TRUE(mods) << c.name;
    std::vector<std::string> got;
    for (const auto& m : *mods) {
      got.push_back(m.info.id + (m.enabled ? "" : " off") + (m.pinned ? " pinned" : ""));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Switching a mod before the loader has ever saved anything must work: neither the save folder's
// inner folders nor the file exist yet, and a missing file counts as an empty object.
TEST(SetSavedBool, CreatesTheFileAndItsFolders) {
  Folders f;
  ASSERT_TRUE(set_geode_mod_enabled(f.save, "x.y", false));
  EXPECT_EQ(contents(f.saved()), R"({"should-load-x.y":false})");
  // The partial file beside saved.json must be gone once the write has succeeded.
  EXPECT_FALSE(stdfs::exists(f.saved().string() + ".orvik-partial"));
}

// The setters read the whole object, change one member and write everything back, so members they
// don't know must survive. Only layout and order may change: whitespace goes, and keys sort by
// byte, which puts "B" before "a".
TEST(SetSavedBool, KeepsEveryOtherMemberCompactInByteOrder) {
  Folders f;
  write_text(f.saved(), R"({
    "z": [1, 2.5, null], "is-pinned-x": false, "B": {"k": "v"}, "should-load-x": true,
    "a": "ü"
  })");
  // Two calls in a row, each with its own read and write, show that the second keeps what the
  // first one stored.
  ASSERT_TRUE(set_geode_mod_pinned(f.save, "x", true));
  ASSERT_TRUE(set_geode_mod_enabled(f.save, "x", false));
  EXPECT_EQ(contents(f.saved()),
            R"({"B":{"k":"v"},"a":"ü","is-pinned-x":true,"should-load-x":false,"z":[1,2.5,null]})");
}

// Listing falls back to defaults on such files, but a write would wipe out whatever the loader had
// there, so the setter refuses. The cases are valid JSON that is no object, a cut-off object and
// an existing file of zero bytes.
TEST(SetSavedBool, ALoaderFileItCantReadStaysByteForByte) {
  for (std::string_view text : {"[1, 2]", "{\"a\": ", "\"text\"", ""}) {
    Folders f;
    write_text(f.saved(), text);
    auto result = set_geode_mod_enabled(f.save, "x", false);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().message(), "can't read " + f.saved().string()) << text;
    EXPECT_EQ(contents(f.saved()), text);
  }
}

// A switch file nested 100,000 levels deep: turning a mod off says the file nests too deep and
// leaves it byte for byte, the list shows the defaults, and none of it costs much memory.
TEST(SetSavedBool, ADeeplyNestedFileIsLeftAloneLightly) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The object case repeats should-load-x on each level with true at the bottom, so the key being
  // switched really occurs in the nested text. Both texts are balanced, which leaves the depth as
  // the reason for the refusal.
  const Case cases[] = {
      {"arrays", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"objects",
       [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "{\"should-load-x\":";
         return s + "true" + std::string(100000, '}');
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folders f;
    write_text(f.saved(), c.text);
    write_text(f.mods() / "x.geode", mod_archive(R"({"id": "x"})"));
    // Listing and switching both run inside the child, and their outcomes come back as one text
    // joined by "|". The first half is "on" only if exactly one mod is listed and it is enabled.
    const testing::ChildRun run = testing::run_in_child([&] {
      auto listed = GeodeModsReader().list(f.game, f.save);
      std::string out = listed && listed->size() == 1 && listed->front().enabled ? "on" : "?";
      auto result = set_geode_mod_enabled(f.save, "x", false);
      return out + "|" + (result ? std::string("written") : result.error().message());
    });
    testing::expect_light(run, std::string("switch file of nested ") + c.what);
    EXPECT_EQ(run.result,
              "on|can't read " + f.saved().string() + ": it nests more than 64 levels deep");
    EXPECT_EQ(contents(f.saved()), c.text);
  }
}

// The file may nest 64 levels deep, its outer object the first; brackets inside its texts,
// after an escaped quote too, are no levels.
TEST(SetSavedBool, NestsAtMost64LevelsDeep) {
  struct Case {
    const char* what;
    std::string text;
    bool written;
  };
  // The outer object is level 1, so 63 arrays inside it make 64 levels and pass, while 64 arrays
  // make 65 and fail. In the last case the second text starts with an escaped quote: a depth check
  // that took it for the end of the text would go on to count 100 opening braces.
  const Case cases[] = {
      {"64 levels", "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}", true},
      {"65 levels", "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}", false},
      {"65 levels of objects",
       [] {
         std::string s;
         for (int i = 0; i < 65; ++i) s += "{\"a\":";
         return s + "1" + std::string(65, '}');
       }(),
       false},
      {"brackets in texts",
       "{\"a\":\"" + std::string(100, '[') + "\",\"b\":\"\\\"" + std::string(100, '{') + "\"}",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folders f;
    write_text(f.saved(), c.text);
    auto result = set_geode_mod_enabled(f.save, "x", false);
    if (c.written) {
      ASSERT_TRUE(result) << result.error().message();
      EXPECT_NE(contents(f.saved()).find(R"("should-load-x":false)"), std::string::npos);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(),
                "can't read " + f.saved().string() + ": it nests more than 64 levels deep");
      EXPECT_EQ(contents(f.saved()), c.text);
    }
  }
}

TEST(SetSavedBool, WritesThroughItsPartialSibling) {
  Folders f;
  write_text(f.saved(), R"({"should-load-x":true})");
  // The old file survives a failed write.
  {
    // An error code returned from the before hook makes that operation fail as if the disk were
    // full. The hook lasts only to the end of this block, so the write further down goes through.
    fs::ScopedFileHook full({.before = [](fs::FileOp op, const stdfs::path&) {
      return op == fs::FileOp::WriteAtomic ? std::make_error_code(std::errc::no_space_on_device)
                                           : std::error_code();
    }});
    auto result = set_geode_mod_enabled(f.save, "x", false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "No space left on device (os error 28)");
  }
  EXPECT_EQ(contents(f.saved()), R"({"should-load-x":true})");

  // The steps, in order: the folder, then one atomic replace of saved.json.
  std::vector<std::string> ops;
  // Paths are recorded relative to the save folder, so the expected steps don't depend on the
  // temporary folder's name. The folder step is reported even though the folder already exists.
  fs::ScopedFileHook hook({.after = [&](fs::FileOp op, const stdfs::path& path) {
    ops.push_back(
        fmt::format("{} {}", static_cast<int>(op), stdfs::relative(path, f.save).string()));
  }});
  ASSERT_TRUE(set_geode_mod_enabled(f.save, "x", false));
  EXPECT_EQ(ops,
            (std::vector<std::string>{
                fmt::format("{} geode/mods/geode.loader", static_cast<int>(fs::FileOp::MakeDirs)),
                fmt::format("{} geode/mods/geode.loader/saved.json",
                            static_cast<int>(fs::FileOp::WriteAtomic))}));
  EXPECT_EQ(contents(f.saved()), R"({"should-load-x":false})");
}

// The archive is found by its file name, the id followed by ".geode". No about text, a text that
// is not UTF-8 ("caf\xe9") and a missing archive all give nullopt, while a text that is too long
// is cut to kAboutCap bytes instead of being refused.
TEST(ReadAbout, ReadsTheArchiveNamedByTheId) {
  Folders f;
  write_text(f.mods() / "a.b.geode", mod_archive(R"({"id": "a.b"})", "# About\nText"));
  write_text(f.mods() / "plain.geode", mod_archive(R"({"id": "plain"})"));
  write_text(f.mods() / "latin1.geode", mod_archive(R"({"id": "latin1"})", "caf\xe9"));
  write_text(f.mods() / "long.geode", mod_archive(R"({"id": "long"})", std::string(300'000, 'a')));
  EXPECT_EQ(read_about(f.game, "a.b"), "# About\nText");
  EXPECT_EQ(read_about(f.game, "plain"), std::nullopt);
  EXPECT_EQ(read_about(f.game, "latin1"), std::nullopt);
  EXPECT_EQ(read_about(f.game, "missing"), std::nullopt);
  EXPECT_EQ(read_about(f.game, "long"), std::string(kAboutCap, 'a'));
}

TEST(ReadAbout, AnIdThatIsntOneReadsNothingOutsideTheMods) {
  Folders f;
  // The archive sits where "../../x.geode" from the mods folder points.
  write_text(f.game / "geode/x.geode", mod_archive(R"({"id": "x"})", "outside"));
  write_text(f.mods() / "y.geode", mod_archive(R"({"id": "y"})", "inside"));
  // An id with a path step in it gives nothing. Reading "y" from the same game folder shows that
  // the setup itself works, so the empty answer is due to the id.
  EXPECT_EQ(read_about(f.game, "../x"), std::nullopt);
  EXPECT_EQ(read_about(f.game, "y"), "inside");
}

// mod_json takes the archive's bytes instead of a path. Bytes that are no zip, an empty input
// included, give nullopt, and gd_for gives nullopt for a platform the manifest doesn't name.
TEST(ModJson, ReadsArchivesInMemory) {
  auto manifest = mod_json(mod_archive(R"({"id": "a", "gd": {"win": "2.2"}})"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(gd_for(*manifest, "win"), "2.2");
  EXPECT_EQ(gd_for(*manifest, "mac"), std::nullopt);
  EXPECT_EQ(mod_json("not a zip"), std::nullopt);
  EXPECT_EQ(mod_json(""), std::nullopt);
}

}  // namespace
}  // namespace orvik::mods
