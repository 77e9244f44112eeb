/*
 * Tests putting Geode into a game folder and taking it out again, both from a zip already in
 * memory and through a download from FakeHosts. What the folder holds picks the route: with a
 * Geometry Dash.app bundle the download is read as an installer package, otherwise as a flat zip.
 * Most tests compare a snapshot of the whole folder, so a stray or half-written file fails them
 * just as a missing one does. Refused archives and failed downloads must leave that snapshot
 * unchanged.
 */
#include "mods/geode_install.h"

#include <gtest/gtest.h>

#include <map>

#include "../support/files.h"
#include "fake_hosts.h"
#include "net/sha256.h"
#include "package_writer.h"
#include "test_support/temp_dir.h"

namespace orvik::mods {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using testing::bomb_zip;
using testing::contents;
using testing::FakeHosts;
using testing::make_zip;
using testing::write_text;

// Every file under a folder with its content, links as "-> target": a whole-tree snapshot.
std::map<std::string, std::string> tree(const fs::path& root) {
  // Keys are relative to root and sorted by the map, so snapshots compare equal whatever the
  // temporary folder's path or the order in which the file system lists entries.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise be recorded as a copy of that file.
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      out[rel] = contents(it->path());
    } else {
      out[rel + "/"] = "";
    }
  }
  return out;
}

std::string digest(std::string_view bytes) {
  return net::hex(net::sha256(bytes));
}

// The steps build on one folder. Until the bundle exists geode_dir is the game folder itself and
// Geode.dll marks an install; from then on it is the bundle's Contents, and the mark is
// Frameworks/Geode.dylib inside it.
TEST(GeodeDir, FollowsTheBundle) {
  TempDir dir;
  EXPECT_FALSE(has_geode(dir / "missing"));
  EXPECT_EQ(geode_dir(dir.path()), dir.path());
  write_text(dir / "Geode.dll", "x");
  EXPECT_TRUE(has_geode(dir.path()));
  fs::create_directories(dir / "Geometry Dash.app/Contents/Frameworks");
  EXPECT_EQ(geode_dir(dir.path()), dir / "Geometry Dash.app/Contents");
  fs::remove(dir / "Geode.dll");
  EXPECT_FALSE(has_geode(dir.path()));
  write_text(dir / "Geometry Dash.app/Contents/Frameworks/Geode.dylib", "x");
  EXPECT_TRUE(has_geode(dir.path()));
}

using Tree = std::map<std::string, std::string>;

// Files named in the zip replace those of the same name, and everything else in the folder stays.
TEST(InstallGeodeZip, FlatZipOverAnOlderInstall) {
  TempDir game;
  write_text(game / "Geode.dll", "old geode");
  write_text(game / "GeometryDash.exe", "the game");
  const std::string zip = make_zip(
      {{"Geode.dll", "new geode"}, {"GeodeUpdater.exe", "updater"}, {"XInput1_4.dll", "xinput"}});
  ASSERT_TRUE(install_geode_zip(game.path(), zip));
  EXPECT_EQ(tree(game.path()), (Tree{{"Geode.dll", "new geode"},
                                     {"GeodeUpdater.exe", "updater"},
                                     {"GeometryDash.exe", "the game"},
                                     {"XInput1_4.dll", "xinput"}}));
}

// In the zip cases a good Geode.dll comes before the refused name, so an installer that wrote
// entries while reading them would leave it behind. All names have to pass before the first write.
// "resources/" itself is let through; the file inside it is what gets refused.
TEST(InstallGeodeZip, RefusedArchivesWriteNothing) {
  struct Case {
    std::string_view name;
    std::string zip;
    std::string error;
  };
  const Case cases[] = {
      {"a folder with a file in it",
       make_zip({{"Geode.dll", "g"}, {"resources/", ""}, {"resources/a.png", "png"}}),
       "the download can't be unpacked: bad path in zip: resources/a.png"},
      {"a dot-name", make_zip({{"Geode.dll", "g"}, {".hidden", "x"}}),
       "the download can't be unpacked: bad path in zip: .hidden"},
      {"a parent name", make_zip({{"Geode.dll", "g"}, {"..", "x"}}),
       "the download can't be unpacked: bad path in zip: .."},
      {"a backslash", make_zip({{"Geode.dll", "g"}, {"a\\b.dll", "x"}}),
       "the download can't be unpacked: bad path in zip: a\\b.dll"},
      {"not a zip", "just text", "the download can't be unpacked: Not a zip archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir game;
    write_text(game / "GeometryDash.exe", "the game");
    auto r = install_geode_zip(game.path(), c.zip);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_EQ(tree(game.path()), (Tree{{"GeometryDash.exe", "the game"}}));
  }
}

// The cap covers all files of an archive together: under a cap of 3,145,728 bytes, one of
// 3,145,718 and one of 10 just fit.
TEST(InstallGeodeZip, ZipBombsFailBeforeAnythingIsWritten) {
  const std::string piece(1 << 20, '\0');
  {
    // Sizes as declared: refused before inflating anything.
    TempDir game;
    // 201 MiB is 210,763,776 bytes, one MiB over the default cap of 209,715,200.
    auto r = install_geode_zip(game.path(), bomb_zip("Geode.dll", piece, 201, 201ull << 20));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "the download can't be unpacked: it unpacks to more than 209715200 bytes");
    EXPECT_TRUE(tree(game.path()).empty());
  }
  // A declared size that lies is caught by counting (a small cap keeps the test quick).
  const std::uint64_t cap = 3ull << 20;
  TempDir game;
  // Four pieces inflate to 4,194,304 bytes although the entry declares 1000, so only counting the
  // output can stop it at 3,145,728.
  auto r = install_geode_zip(game.path(), bomb_zip("Geode.dll", piece, 4, 1000), cap);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "the download can't be unpacked: it unpacks to more than 3145728 bytes");
  EXPECT_TRUE(tree(game.path()).empty());
  // Exactly the cap in all is fine.
  ASSERT_TRUE(install_geode_zip(
      game.path(), make_zip({{"a.dll", std::string(cap - 10, 'a')}, {"b.dll", "0123456789"}}),
      cap));
}

// Files go by exact name, so Geode.dll.bak stays, and so do the mods under geode/. A file that is
// already gone is no error, which lets a second removal succeed.
TEST(RemoveGeode, OnlyTheFiveFiles) {
  TempDir game;
  for (std::string_view f :
       {"Geode.dll", "Geode.lib", "Geode.pdb", "GeodeUpdater.exe", "XInput1_4.dll",
        "GeometryDash.exe", "geode/mods/a.b.geode", "Geode.dll.bak"}) {
    write_text(game / f, "x");
  }
  ASSERT_TRUE(remove_geode(game.path()));
  EXPECT_EQ(tree(game.path()), (Tree{{"Geode.dll.bak", "x"},
                                     {"GeometryDash.exe", "x"},
                                     {"geode/", ""},
                                     {"geode/mods/", ""},
                                     {"geode/mods/a.b.geode", "x"}}));
  ASSERT_TRUE(remove_geode(game.path()));  // nothing left to remove
}

class InstallGeodeTest : public ::testing::Test {
 protected:
  // Serves the bytes and returns a release whose hash matches them. Tests that need a mismatch
  // alter the hash afterwards; another call with the same path replaces what is served there.
  GeodeRelease release(std::string_view path, std::string_view bytes) {
    hosts_.answer(std::string(path), std::string(bytes), 200, "application/octet-stream");
    return {"4.1.0", hosts_.url(path), digest(bytes), false};
  }
  FakeHosts hosts_;
};

TEST_F(InstallGeodeTest, DownloadsChecksAndPicksTheRoute) {
  const std::string zip = make_zip({{"Geode.dll", "geode"}});
  {
    TempDir game;
    ASSERT_TRUE(install_geode(game.path(), release("/files/win.zip", zip)));
    EXPECT_EQ(contents(game / "Geode.dll"), "geode");
  }
  {
    // A digest that differs changes nothing.
    TempDir game;
    write_text(game / "Geode.dll", "old");
    GeodeRelease bad = release("/files/win.zip", zip);
    // Picks a digit that differs from the present one, so the hash is wrong whatever the digest
    // was.
    bad.hash[0] = bad.hash[0] == '0' ? '1' : '0';
    auto r = install_geode(game.path(), bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "checksum mismatch");
    EXPECT_EQ(tree(game.path()), (Tree{{"Geode.dll", "old"}}));
    // The right digest in upper case never passes: readers lower-case it.
    bad = release("/files/win.zip", zip);
    // Relies on the digest holding at least one letter, since digits have no upper case. The cast
    // to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : bad.hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(install_geode(game.path(), bad));
  }
  {
    // A bundle folder means the macOS route, even beside a Geode.dll.
    TempDir game;
    write_text(game / "Geode.dll", "stray");
    write_text(game / "Geometry Dash.app/Contents/Frameworks/libfmod.dylib", "game fmod");
    ASSERT_TRUE(install_geode(
        game.path(), release("/files/mac.pkg", testing::installer(testing::loader_entries()))));
    EXPECT_EQ(contents(game / "Geometry Dash.app/Contents/Frameworks/Geode.dylib"), "geode");
    EXPECT_EQ(contents(game / "Geode.dll"), "stray");
    // Removal takes the same route as the install: it works inside the bundle, puts the game's
    // FMOD back and leaves the Geode.dll beside it alone.
    ASSERT_TRUE(remove_geode(game.path()));
    EXPECT_EQ(contents(game / "Geode.dll"), "stray");
    EXPECT_EQ(contents(game / "Geometry Dash.app/Contents/Frameworks/libfmod.dylib"), "game fmod");
  }
}

TEST_F(InstallGeodeTest, DownloadFailures) {
  TempDir game;
  write_text(game / "GeometryDash.exe", "the game");
  const Tree before = tree(game.path());
  {
    // FakeHosts answers 404 for a path nobody registered. The hash "00" plays no part, as nothing
    // arrives to be checked.
    auto r = install_geode(game.path(), {"4.1.0", hosts_.url("/files/none.zip"), "00", false});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "couldn't reach Geode's server: http status: 404");
  }
  {
    // An address from an answer keeps the request layer's https-only rule.
    testing::PlainServer plain;
    plain.http().Get("/win.zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(make_zip({{"Geode.dll", "geode"}}), "application/zip");
    });
    plain.start();
    // The plain server would hand out a good zip, so it is the address that gets refused. Had the
    // zip been fetched, the hash "00" would have given a checksum mismatch instead of Unreachable.
    auto r = install_geode(game.path(), {"4.1.0", plain.url("/win.zip"), "00", false});
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<GeodeError::Unreachable>(r.error().kind))
        << r.error().message();
  }
  EXPECT_EQ(tree(game.path()), before);
}

}  // namespace
}  // namespace orvik::mods
