#include "update/apply.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../mods/package_writer.h"
#include "../support/child_run.h"
#include "../support/zip_writer.h"
#include "format/format.h"
#include "fs/files.h"
#include "mods/geode_install.h"
#include "net/sha256.h"
#include "test_support/temp_dir.h"

namespace orvik::update {
namespace {

namespace stdfs = std::filesystem;

struct Entry {
  std::string name;
  std::string bytes;
  std::uint8_t system = ZIP_OPSYS_UNIX;
  std::uint32_t attributes = 0100644u << 16;
};

Entry link(std::string name, std::string target) {
  return Entry{std::move(name), std::move(target), ZIP_OPSYS_UNIX, 0120777u << 16};
}

std::string make_archive(const std::vector<Entry>& entries) {
  std::vector<testing::ZipEntry> zipped;
  for (const Entry& e : entries) {
    zipped.push_back({e.name, e.bytes, testing::ZipAttributes{e.system, e.attributes}});
  }
  return testing::make_zip(zipped);
}

Release release_of(std::string_view archive) {
  return Release{{0, 1, 2}, "https://unused", net::hex(net::sha256(archive)), archive.size()};
}

unsigned mode_of(const stdfs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

class Install : public ::testing::Test {
 protected:
  Install() {
    stdfs::create_directories(dir());
    EXPECT_TRUE(fs::write_durable(exe(), "old program", static_cast<stdfs::perms>(0755)));
  }
  stdfs::path dir() const { return temp_.path() / "bin"; }
  stdfs::path exe() const { return dir() / "orvik"; }
  std::expected<stdfs::path, UpdateError> run(const std::vector<Entry>& entries) {
    std::string archive = make_archive(entries);
    return install_archive(release_of(archive), archive, exe());
  }
  void expect_untouched() {
    EXPECT_EQ(*fs::read_file(exe()), "old program");
    // A refused archive leaves nothing of itself behind.
    EXPECT_FALSE(stdfs::exists(dir() / ".orvik-update"));
    EXPECT_FALSE(stdfs::exists(temp_.path() / "evil"));
    EXPECT_FALSE(stdfs::exists(temp_.path() / "x"));
    EXPECT_FALSE(stdfs::exists(dir() / "x"));
  }
  test_support::TempDir temp_;
};

TEST_F(Install, ReplacesTheExecutableAndKeepsModes) {
  auto done = run({{"orvik", "new program", ZIP_OPSYS_UNIX, 0100700u << 16},
                   {"a/../b", "b"},
                   {"./c", "c", ZIP_OPSYS_DOS, 0x01},
                   {"d", "d", ZIP_OPSYS_UNIX, 0100750u << 16},
                   {"sub/", ""},
                   link("sub/current", "d")});
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_EQ(*done, exe());
  EXPECT_EQ(*fs::read_file(exe()), "new program");
  EXPECT_EQ(mode_of(exe()), 0755u);
  EXPECT_FALSE(stdfs::exists(dir() / ".orvik-update"));
}

TEST_F(Install, ModesAsUnpacked) {
  // Seen as the program is about to be renamed into place: the staging folder goes after.
  const stdfs::path s = dir() / ".orvik-update";
  unsigned c = 0;
  unsigned d = 0;
  stdfs::path e;
  fs::ScopedFileHook hook({.before = [&](fs::FileOp op, const stdfs::path& path) {
    if (op == fs::FileOp::Rename && path == s / "orvik") {
      c = mode_of(s / "c");
      d = mode_of(s / "d");
      e = stdfs::read_symlink(s / "e");
    }
    return std::error_code();
  }});
  auto done = run({{"c", "c", ZIP_OPSYS_DOS, 0x01},
                   {"d", "d", ZIP_OPSYS_UNIX, 0100750u << 16},
                   link("e", "d"),
                   {"orvik", "new program"}});
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_EQ(c, 0444u);
  EXPECT_EQ(d, 0750u);
  EXPECT_EQ(e, "d");
  EXPECT_FALSE(stdfs::exists(s));
}

// A few MiB of archive whose program inflates to 1 GiB: refused, digest and all, with no more
// than a piece of it ever in memory and no staging folder left. The child may write no file
// larger than either cap here and add little memory, so that an archive the budget lets through
// fails the test at once.
TEST_F(Install, ZipBombsAreRefusedWithoutTheirWeight) {
  const std::string piece(1 << 20, '\0');
  struct Case {
    const char* what;
    std::uint64_t declared;
    std::uint64_t cap;
    std::string error;
  };
  const Case cases[] = {
      {"says how large it is", 1ull << 30, kUnpackedCap,
       "the download is broken: it unpacks to more than 536870912 bytes"},
      // Counted as it unpacks; a small cap keeps the test quick.
      {"lies about its size", 1000, 8ull << 20,
       "the download is broken: it unpacks to more than 8388608 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bomb = testing::bomb_zip("orvik", piece, 1024, c.declared);
    const testing::ChildRun run = testing::run_in_child(
        [] { testing::bound_child({.file_bytes = 16 << 20, .memory_bytes = 256 << 20}); },
        [&] {
          auto installed = install_archive(release_of(bomb), bomb, exe(), c.cap);
          return installed ? std::string("installed") : installed.error().message();
        });
    testing::expect_light(run, std::string("update archive that ") + c.what);
    EXPECT_EQ(run.result, c.error);
    expect_untouched();
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir()), {}), 1);
  }
}

TEST_F(Install, RefusesEscapes) {
  struct Case {
    std::vector<Entry> entries;
    std::string want;
  };
  const std::string bad = "the download is broken: ";
  const Case cases[] = {
      {{{"../evil", "x"}}, bad + "bad path in zip: ../evil"},
      {{{"/etc/x", "x"}}, bad + "bad path in zip: /etc/x"},
      {{{"a/../../x", "x"}}, bad + "bad path in zip: a/../../x"},
      {{link("l", "/usr/lib")}, bad + "bad link in zip: /usr/lib"},
      {{link("l", "../x")}, bad + "bad link in zip: ../x"},
      {{link("l", "a/../../x")}, bad + "bad link in zip: a/../../x"},
      // A link to the staging folder itself must not let a later entry land beside it.
      {{link("d", "."), {"d/../x", "x"}, {"orvik", "new"}}, bad + "bad path in zip: d/../x"},
      {{link("d", "."), link("d/../x", "y"), {"orvik", "new"}}, bad + "bad path in zip: d/../x"},
      {{{"d/../x", "x"}, link("d", "."), {"orvik", "new"}}, bad + "bad path in zip: d"},
      {{{"orvik/", ""}}, bad + "it has no orvik"},
      {{link("orvik", "real"), {"real", "new"}}, bad + "it has no orvik"},
  };
  for (const Case& c : cases) {
    auto done = run(c.entries);
    ASSERT_FALSE(done.has_value()) << c.want;
    EXPECT_EQ(done.error().message(), c.want);
    expect_untouched();
  }
}

TEST_F(Install, ChecksumAndArchiveFailures) {
  std::string archive = make_archive({{"orvik", "new"}});
  Release wrong_size = release_of(archive);
  wrong_size.size += 1;
  EXPECT_EQ(install_archive(wrong_size, archive, exe()).error().message(),
            "the download doesn't match its checksum");
  Release any_size = release_of(archive);
  any_size.size = 0;
  EXPECT_TRUE(install_archive(any_size, archive, exe()).has_value());
  ASSERT_TRUE(fs::write_durable(exe(), "old program"));

  std::string garbage = "not a zip";
  auto broken = install_archive(release_of(garbage), garbage, exe());
  EXPECT_TRUE(broken.error().message().starts_with("the download is broken: "));
  expect_untouched();
}

// Where the program should be there is a folder of the user's: the update names it and
// leaves it whole.
TEST_F(Install, AFolderAtTheProgramsNameIsLeftWhole) {
  ASSERT_TRUE(fs::remove(exe()));
  ASSERT_TRUE(fs::make_dirs(exe()));
  ASSERT_TRUE(fs::write_durable(exe() / "notes.txt", "mine"));
  auto done = run({{"orvik", "new program"}});
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message(),
            format::home_relative(exe()) + " is a folder, move it away first");
  EXPECT_EQ(*fs::read_file(exe() / "notes.txt"), "mine");
  EXPECT_FALSE(stdfs::exists(dir() / ".orvik-update"));
}

TEST(CleanUp, RemovesLeftoversOnly) {
  test_support::TempDir temp;
  const stdfs::path exe = temp.path() / "orvik";
  for (const char* name : {"orvik", "orvik.old", "orvik.new", "orvik.keep"}) {
    ASSERT_TRUE(fs::write_durable(temp.path() / name, "x"));
  }
  ASSERT_TRUE(fs::make_dirs(temp.path() / ".orvik-update" / "a"));
  clean_up_old_files(exe);
  EXPECT_TRUE(stdfs::exists(exe));
  EXPECT_TRUE(stdfs::exists(temp.path() / "orvik.keep"));
  EXPECT_FALSE(stdfs::exists(temp.path() / "orvik.old"));
  EXPECT_FALSE(stdfs::exists(temp.path() / "orvik.new"));
  EXPECT_FALSE(stdfs::exists(temp.path() / ".orvik-update"));
  clean_up_old_files(exe);  // nothing left: no error
}

}  // namespace
}  // namespace orvik::update
