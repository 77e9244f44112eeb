#include "update/apply.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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
    std::optional<std::uint64_t> cap;  // none: the one every update gets
    std::string error;
  };
  const Case cases[] = {
      {"says how large it is", 1ull << 30, std::nullopt,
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
          auto installed = c.cap ? install_archive(release_of(bomb), bomb, exe(), *c.cap)
                                 : install_archive(release_of(bomb), bomb, exe());
          return installed ? std::string("installed") : installed.error().message();
        });
    testing::expect_light(run, std::string("update archive that ") + c.what);
    EXPECT_EQ(run.result, c.error);
    expect_untouched();
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir()), {}), 1);
  }
}

// The cap is what all the entries together may unpack to: exactly that installs, a byte more
// is refused, whether the archive says its sizes or only counting as it unpacks finds them.
TEST_F(Install, AnArchiveOfExactlyTheCapInstallsAndOneByteMoreDoesNot) {
  const std::string program = "new program";
  const std::string said = make_archive({{"orvik", program}, {"data/", ""}, {"data/a", "12345"}});
  const std::uint64_t said_size = program.size() + 5;
  // Its one entry says it is 1 byte.
  const std::string piece(1000, 'x');
  const std::string lying = testing::bomb_zip("orvik", piece, 4, 1);
  struct Case {
    const char* what;
    const std::string& archive;
    std::uint64_t cap;
    bool installs;
  };
  const Case cases[] = {
      {"says its sizes, exactly the cap", said, said_size, true},
      {"says its sizes, a byte over", said, said_size - 1, false},
      {"lies about its size, a byte over", lying, 4 * piece.size() - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fs::write_durable(exe(), "old program", static_cast<stdfs::perms>(0755)));
    auto installed = install_archive(release_of(c.archive), c.archive, exe(), c.cap);
    if (c.installs) {
      ASSERT_TRUE(installed.has_value()) << installed.error().message();
      EXPECT_EQ(*fs::read_file(exe()), program);
      EXPECT_FALSE(stdfs::exists(dir() / ".orvik-update"));
    } else {
      ASSERT_FALSE(installed.has_value());
      EXPECT_EQ(installed.error().message(),
                fmt::format("the download is broken: it unpacks to more than {} bytes", c.cap));
      expect_untouched();
    }
  }
}

// The bound the bomb tests rely on: in a child bound to 1 MiB files, a file grows to 1 MiB and
// no further, and the child can't lift the bound.
TEST(BoundChild, WritesNoFileLargerThanItsBound) {
  test_support::TempDir temp;
  const testing::ChildRun run = testing::run_in_child(
      [] { testing::bound_child({.file_bytes = 1 << 20}); },
      [&] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        std::string said = fmt::format("bound {} {}", limit.rlim_cur, limit.rlim_max);
        for (const std::size_t size : {1048576u, 1048577u}) {
          const std::string path = (temp / std::to_string(size)).string();
          const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          if (fd < 0) return said + "; can't create " + path;
          const std::string bytes(size, 'x');
          std::size_t written = 0;
          int error = 0;
          while (written < size) {
            const ssize_t n = ::write(fd, bytes.data() + written, size - written);
            if (n <= 0) {
              error = errno;
              break;
            }
            written += static_cast<std::size_t>(n);
          }
          ::close(fd);
          said += fmt::format("; {}: {}{}", size, written, error == EFBIG ? " EFBIG" : "");
        }
        return said;
      });
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.result, "bound 1048576 1048576; 1048576: 1048576; 1048577: 1048576 EFBIG");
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
// leaves it whole. Found there at the start, it is refused before anything is unpacked; made
// there while the archive unpacks, it is refused by the last rename.
TEST_F(Install, AFolderAtTheProgramsNameIsLeftWhole) {
  const std::string archive = make_archive({{"orvik", "new program"}});
  for (const bool during : {false, true}) {
    SCOPED_TRACE(during ? "made during the update" : "there from the start");
    stdfs::remove_all(exe());
    const auto plant = [&] {
      stdfs::create_directories(exe());
      std::ofstream(exe() / "notes.txt") << "mine";
    };
    if (during) {
      ASSERT_TRUE(fs::write_durable(exe(), "old program"));
    } else {
      plant();
    }
    std::vector<fs::FileOp> ops;
    std::expected<stdfs::path, UpdateError> done;
    {
      fs::ScopedFileHook hook({.before = [&](fs::FileOp op, const stdfs::path& path) {
        ops.push_back(op);
        if (during && op == fs::FileOp::Rename && path == dir() / ".orvik-update" / "orvik") {
          std::error_code ec;
          stdfs::remove(exe(), ec);
          plant();
        }
        return std::error_code();
      }});
      done = install_archive(release_of(archive), archive, exe());
    }
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message(),
              format::home_relative(exe()) + " is a folder, move it away first");
    EXPECT_EQ(*fs::read_file(exe() / "notes.txt"), "mine");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(exe()), {}), 1);
    EXPECT_FALSE(stdfs::exists(dir() / ".orvik-update"));
    if (!during) {
      EXPECT_TRUE(ops.empty());
    }
  }
}

// An address no request could fetch is the feed's fault: the message says so instead of
// blaming the site's host, and nothing is fetched or replaced.
TEST_F(Install, ABadDownloadAddressIsTheFeedsFault) {
  for (std::string_view url :
       {"http://127.0.0.1:1/orvik.zip", "ftp://127.0.0.1:1/orvik.zip", "orvik.zip", "", "https://",
        "https:///orvik.zip", "https://?orvik.zip", "https://#orvik.zip",
        "https://127.0.0.1:1/a b.zip", "https://127.0.0.1:1/\n", "https://127.0.0.1:1/\x7f"}) {
    SCOPED_TRACE(url);
    Release release = release_of("x");
    release.url = url;
    auto installed = install(release, exe(), "feed.example");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(), "the release feed gives a bad download address");
    expect_untouched();
  }
  // An https address with a host is tried, whatever case its scheme is written in; nothing
  // listens at port 1.
  for (std::string_view url : {"https://127.0.0.1:1/orvik.zip", "HTTPS://127.0.0.1:1/orvik.zip"}) {
    SCOPED_TRACE(url);
    Release release = release_of("x");
    release.url = url;
    auto installed = install(release, exe(), "feed.example");
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().message().starts_with("couldn't reach feed.example: "))
        << installed.error().message();
    expect_untouched();
  }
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
