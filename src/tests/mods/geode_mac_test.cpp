/*
 * Tests the macOS route: finding the Payload in a xar package, unpacking its gzip and cpio layers,
 * and placing the libraries and resources in the application bundle. The tests take the layers one
 * at a time, with pkg_payload joining payload_location and cpio_files, and then install into a
 * small made-up bundle. Packages are mostly built in memory by the helpers of package_writer.h,
 * whole or broken in one spot. The last test checks reader and helpers against bsdtar and bsdcpio,
 * which must be on the PATH.
 */
#include "mods/geode_mac.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "../support/files.h"
#include "test_support/temp_dir.h"
#include "package_writer.h"

// POSIX leaves it to the program to declare this; posix_spawnp below passes it on to the tools.
extern char** environ;

namespace orvik::mods {
namespace {

namespace fs = std::filesystem;
using namespace orvik::testing;
using test_support::TempDir;
using Files = std::vector<PayloadFile>;

// The number as width bytes, highest first, as xar stores its header fields: be(28, 2) is the
// bytes 00 1c.
std::string be(std::uint64_t v, int width) {
  std::string out;
  put_be(out, v, width);
  return out;
}

// A xar header with the given sizes, followed by rest.
std::string xar_header(std::uint64_t header_size, std::uint64_t toc_size, std::string_view rest) {
  // The fields add up to 4 + 2 + 2 + 8 + 8 + 4 = 28 bytes, so 28 is the honest header_size; other
  // values make the header lie about where the table starts. The table's inflated size is written
  // as 0 throughout.
  return "xar!" + be(header_size, 2) + be(1, 2) + be(toc_size, 8) + be(0, 8) + be(0, 4) +
         std::string(rest);
}

// Folds success and failure into one text, so a package that unexpectedly unpacks shows up as "1
// files" where a message was due.
std::string unpack_message(const std::expected<Files, GeodeError>& r) {
  if (r) return fmt::format("{} files", r->size());
  return r.error().message();
}

TEST(PkgPayload, BrokenPackages) {
  // The good package has five bytes, "<pkg>", in front of its payload, hence the offset 5. Most
  // cases below reuse these parts and spoil a single one.
  const std::string payload = gzip(cpio_odc({{"./a", "A"}}));
  const std::string toc = installer_toc("5", std::to_string(payload.size()));
  const std::string good = xar(toc, "<pkg>" + payload);
  const std::string compressed_toc = zlib_stream(toc);
  auto with_toc = [&](std::string_view xml, std::string_view heap) { return xar(xml, heap); };
  struct Case {
    std::string_view name;
    std::string package;
    std::string fault;  // inside "the installer {}"; a trailing '*' matches any rest
  };
  // The cases follow the reader inwards: magic, header, table of contents, location, gzip, cpio.
  // Sizes near 2^64 are there for sums that wrap: 28 + (2^64 - 1) gives 27 and 5 + (2^64 - 1)
  // gives 4, which would pass a plain comparison with the package's end. Cutting 12 bytes off the
  // gzip removes its 8-byte trailer and the last 4 bytes of compressed data.
  const Case cases[] = {
      {"the good one", good, ""},
      {"3 bytes", "xar", "isn't a xar archive"},
      {"16 bytes of something else", std::string(16, 'x'), "isn't a xar archive"},
      {"10 bytes with the magic", "xar!" + std::string(6, '\0'), "is cut short"},
      {"table past the end", xar_header(28, 1000, compressed_toc), "is cut short"},
      {"header size past the end", xar_header(60000, compressed_toc.size(), compressed_toc),
       "is cut short"},
      {"sizes that overflow", xar_header(28, ~0ull, compressed_toc), "is cut short"},
      {"table not zlib", xar_header(28, 4, "abcd"), "has a broken file list: *"},
      {"table cut short", xar_header(28, 4, compressed_toc.substr(0, 4)),
       "has a broken file list: *"},
      {"table not UTF-8", with_toc("<name>Payload</name>\xff", ""),
       "has a broken file list: it isn't UTF-8 text"},
      {"no Payload",
       with_toc("<file><name>Other</name><offset>0</offset><length>1</length></file>",
                "<pkg>" + payload),
       "has no Payload"},
      {"a negative offset", with_toc(installer_toc("-5", "10"), "<pkg>" + payload),
       "has no Payload"},
      {"a letter after the digits", with_toc(installer_toc("5x", "10"), "<pkg>" + payload),
       "has no Payload"},
      {"an offset that overflows",
       with_toc(installer_toc("18446744073709551616", "10"), "<pkg>" + payload), "has no Payload"},
      {"Payload past the end",
       with_toc(installer_toc("5", std::to_string(payload.size() + 1)), "<pkg>" + payload),
       "is cut short"},
      {"Payload offset and length that overflow together",
       with_toc(installer_toc("5", "18446744073709551615"), "<pkg>" + payload), "is cut short"},
      {"Payload not gzip", with_toc(installer_toc("0", "5"), "<pkg>"), "has a broken Payload: *"},
      {"Payload gzip cut short",
       with_toc(installer_toc("0", std::to_string(payload.size() - 12)), payload),
       "has a broken Payload: *"},
      {"Payload without a trailer",
       xar(installer_toc("0", std::to_string(gzip(cpio_odc({{"./a", "A"}}, false)).size())),
           gzip(cpio_odc({{"./a", "A"}}, false))),
       "has a broken Payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = unpack_message(pkg_payload(c.package));
    if (c.fault.empty()) {
      EXPECT_EQ(got, "1 files");
    } else if (c.fault.ends_with('*')) {
      const std::string prefix = fmt::format("the download can't be unpacked: the installer {}",
                                             c.fault.substr(0, c.fault.size() - 1));
      EXPECT_TRUE(got.starts_with(prefix)) << got;
      // There must be some detail after the colon; its wording belongs to the library that reports
      // it, so it isn't compared.
      EXPECT_GT(got.size(), prefix.size()) << got;
    } else {
      EXPECT_EQ(got, fmt::format("the download can't be unpacked: the installer {}", c.fault));
    }
  }
}

TEST(PkgPayload, ThePayloadLiesAtTheHeapStartPlusItsOffset) {
  const std::string payload = gzip(cpio_odc({{"./Geode.dylib", "g"}, {"./dir", "", 040755}}));
  // Junk on both sides shows that exactly the stated range is read: an offset wrong by one byte
  // would miss the gzip magic. The offset is written with spaces around it, which are trimmed, and
  // the folder entry yields no file.
  const std::string heap = std::string(20, 'z') + payload + "tail";
  auto files = pkg_payload(xar(installer_toc(" 20 ", std::to_string(payload.size())), heap));
  ASSERT_TRUE(files) << files.error().message();
  EXPECT_EQ(*files, (Files{{"Geode.dylib", "g"}}));
}

TEST(PkgPayload, BoundedTableAndPayload) {
  // A table of contents that inflates past 16 MiB is refused, whatever it holds.
  Deflater deflater(15);
  deflater.add(installer_toc("0", "1"));
  const std::string spaces(1 << 20, ' ');
  // Adds 16 pieces of 1 MiB. With the valid table in front of them the total lies just over
  // 16,777,216 bytes, so size is the one thing wrong with it.
  for (std::uint64_t i = 0; i < kTocCap >> 20; ++i) deflater.add(spaces);
  const std::string big_toc = deflater.finish();
  EXPECT_EQ(unpack_message(pkg_payload(xar_header(28, big_toc.size(), big_toc + "x"))),
            "the download can't be unpacked: the installer has a broken file list: it inflates "
            "to more than 16777216 bytes");

  // Inflating stops at the cap: an archive whose trailer lies beyond it is broken, one that
  // ends within it is read.
  const std::uint64_t cap = 1 << 20;
  const std::string piece(1 << 16, '\0');
  auto package_of = [&](int pieces) {
    const std::string header = cpio_entry({"./big", ""}).substr(0, 76);
    // The name size 4 counts the zero byte that ends "big", and the name is given with an explicit
    // length so that this byte isn't lost.
    const std::string big_header =
        cpio_header(0100644, 4, piece.size() * static_cast<std::uint64_t>(pieces));
    const std::string gz = gzip_member(
        repeated_deflate(big_header + std::string("big\0", 4), piece, pieces, cpio_trailer()));
    return xar(installer_toc("0", std::to_string(gz.size())), gz);
  };
  // 16 pieces of 65,536 bytes fill the 1 MiB cap by themselves. With the header in front, the end
  // of the file and the trailer are cut off, and the archive reads as broken.
  EXPECT_EQ(unpack_message(pkg_payload(package_of(16), cap)),
            "the download can't be unpacked: the installer has a broken Payload");
  // 15 pieces are 983,040 bytes, which leaves room under the cap for the header, the name and the
  // trailer.
  auto fits = pkg_payload(package_of(15), cap);
  ASSERT_TRUE(fits) << fits.error().message();
  EXPECT_EQ(fits->at(0).bytes.size(), 15u << 16);
}

// The name Payload leads to the file element around it, and both tags of that element must be
// there. Offset and length may stand before the name as well as after it. A number may have white
// space around it and one plus in front; "-0" is refused although its value is zero, and 2^64 - 1
// still fits.
TEST(PayloadLocation, TextSearchOfTheTable) {
  struct Case {
    std::string_view name;
    std::string toc;
    std::optional<PayloadLocation> expected;
  };
  const Case cases[] = {
      {"first offset and length of the element", installer_toc("20", "1000"),
       PayloadLocation{20, 1000}},
      {"white space and a plus", installer_toc(" \t+20\n", " 1000 "), PayloadLocation{20, 1000}},
      {"the largest value", installer_toc("18446744073709551615", "0"), PayloadLocation{~0ull, 0}},
      {"empty", installer_toc("", "1000"), std::nullopt},
      {"a lone plus", installer_toc("+", "1000"), std::nullopt},
      {"minus", installer_toc("-0", "1000"), std::nullopt},
      {"no length", "<file><name>Payload</name><data><offset>1</offset></data></file>",
       std::nullopt},
      {"no closing file",
       "<file><data><length>1</length><offset>1</offset></data><name>Payload</name>", std::nullopt},
      {"no opening file",
       "<data><length>1</length><offset>1</offset></data><name>Payload</name></file>",
       std::nullopt},
      {"a tag value without an end", "<file><name>Payload</name><offset>1", std::nullopt},
      {"the first Payload name wins",
       "<file><offset>1</offset><length>2</length><name>Payload</name></file>"
       "<file><offset>3</offset><length>4</length><name>Payload</name></file>",
       PayloadLocation{1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(payload_location(c.toc), c.expected);
  }
}

// The result is all or nothing: a fault after a complete file, such as a missing trailer, gives
// nullopt and not the files read so far.
TEST(CpioFiles, OdcArchives) {
  // Overwrites header bytes by position, keeping the length, so the rest of the archive stays
  // aligned. In this format the magic is at 0, the mode at 18, the name size at 59 and the file
  // size at 65; the header ends at 76.
  auto with_field = [](std::size_t at, std::string_view field) {
    std::string a = cpio_odc({{"./a", "A"}});
    a.replace(at, field.size(), field);
    return a;
  };
  const std::string entry = cpio_entry({"a", "AB"});
  struct Case {
    std::string_view name;
    std::string archive;
    std::optional<Files> expected;
  };
  // Folders and links are dropped by the type bits of their mode, and a name that isn't UTF-8 is
  // kept with U+FFFD in place of the bad byte. Number fields are octal with at most one plus in
  // front, so an 8, a space or a zero byte breaks the archive. The huge size is eleven octal
  // sevens, 8,589,934,591, the most the field can hold. The last case stops one byte short of a
  // 76-byte header.
  const Case cases[] = {
      {"regular files only, leading ./ removed",
       cpio_odc({{".", "", 040755},
                 {"././Geode.dylib", "G"},
                 {"./link", "Geode.dylib", 0120777},
                 {"./resources/a.png", "png"},
                 {"bad\xff", "x"},
                 {"./empty", ""}}),
       Files{{"Geode.dylib", "G"}, {"resources/a.png", "png"}, {"bad\uFFFD", "x"}, {"empty", ""}}},
      {"the trailer's data is not looked at",
       cpio_odc({{"a", "A"}}, false) + cpio_header(0100644, 11, 99) + "TRAILER!!!",
       Files{{"a", "A"}}},
      {"a plus before the digits", with_field(65, "+0000000001"), Files{{"a", "A"}}},
      {"no trailer", cpio_odc({{"a", "A"}}, false), std::nullopt},
      {"shorter than a header", "070707", std::nullopt},
      {"wrong magic", with_field(0, "070701"), std::nullopt},
      {"a space in a field", with_field(65, " 0000000001"), std::nullopt},
      {"a minus", with_field(65, "-0000000001"), std::nullopt},
      {"a lone plus", with_field(59, "+     "), std::nullopt},
      {"a digit 8", with_field(18, "100648"), std::nullopt},
      {"a zero byte", with_field(18, std::string("10064\0", 6)), std::nullopt},
      {"name size 0", cpio_header(0100644, 0, 0) + cpio_trailer(), std::nullopt},
      {"name past the end", cpio_header(0100644, 200, 0) + "a", std::nullopt},
      {"data past the end", cpio_header(0100644, 2, 77777) + "a" + '\0' + cpio_trailer(),
       std::nullopt},
      {"a huge file size", cpio_header(0100644, 2, 077777777777) + "a" + '\0' + cpio_trailer(),
       std::nullopt},
      {"cut inside the next header", entry + cpio_trailer().substr(0, 75), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cpio_files(c.archive), c.expected);
  }
}

// [SECTION] The application bundle

using Tree = std::map<std::string, std::string>;

Tree tree(const fs::path& root) {
  Tree out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_regular_file()) {
      out[rel] = contents(it->path());
    } else {
      // The slash gives folders keys of their own, so an empty folder left behind shows up as a
      // difference.
      out[rel + "/"] = "";
    }
  }
  return out;
}

// Permission bits without the file type. A file that is missing gives 0, which fails the
// comparison with 0755.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A game bundle before Geode: the game's own FMOD, its executable and one installed mod. It lies
// one level below dir_, and the snapshots start at dir_, so a file that slipped out of the bundle
// into the folders above it would be seen too.
class BundleTest : public ::testing::Test {
 protected:
  BundleTest() {
    write_text(app() / "Contents/Frameworks/libfmod.dylib", "game fmod");
    write_text(app() / "Contents/MacOS/Geometry Dash", "game");
    write_text(app() / "Contents/geode/mods/a.b.geode", "mod");
  }
  fs::path app() const { return dir_ / "game/Geometry Dash.app"; }
  fs::path frameworks() const { return app() / "Contents/Frameworks"; }
  fs::path resources() const { return app() / "Contents/geode/resources/geode.loader"; }
  TempDir dir_;
};

// Three steps on one bundle: install, install again, remove. Each starts from the state the one
// before it left, so their order matters.
TEST_F(BundleTest, InstallSwapsFmodOnceAndPlacesOnlyTopLevelResources) {
  std::vector<CpioEntry> entries = loader_entries();
  // Only a.png may arrive. The others are nested deeper, hidden, absolute, climbing out with "..",
  // or named like the game's executable, and they are skipped without failing the install. The
  // name with a zero byte gets its length of 18 spelled out, because a plain literal would end at
  // that byte.
  for (CpioEntry e : std::vector<CpioEntry>{{"./resources/a.png", "png"},
                                            {"./resources/fonts/b.ttf", "font"},
                                            {"./resources/.hidden", "h"},
                                            {"./resources/../escape", "e"},
                                            {"resources/..", "e"},
                                            {"../escape", "e"},
                                            {"/abs/escape", "e"},
                                            {"/resources/abs", "e"},
                                            {std::string("resources/nul\0.png", 18), "n"},
                                            {"./Contents/MacOS/Geometry Dash", "replaced!"}}) {
    entries.push_back(e);
  }
  const Tree before = tree(dir_.path());
  ASSERT_TRUE(install_mac_geode(app(), installer(entries)));
  // Built on the earlier snapshot, so the comparison also proves that the executable and the mod
  // were left alone.
  Tree expected = before;
  expected["game/Geometry Dash.app/Contents/Frameworks/restore_fmod.dylib"] = "game fmod";
  expected["game/Geometry Dash.app/Contents/Frameworks/libfmod.dylib"] = "geode's fmod";
  expected["game/Geometry Dash.app/Contents/Frameworks/Geode.dylib"] = "geode";
  expected["game/Geometry Dash.app/Contents/Frameworks/GeodeBootstrapper.dylib"] = "bootstrapper";
  expected["game/Geometry Dash.app/Contents/geode/resources/"] = "";
  expected["game/Geometry Dash.app/Contents/geode/resources/geode.loader/"] = "";
  expected["game/Geometry Dash.app/Contents/geode/resources/geode.loader/a.png"] = "png";
  EXPECT_EQ(tree(dir_.path()), expected);
  for (std::string_view lib : {"Geode.dylib", "GeodeBootstrapper.dylib", "libfmod.dylib"}) {
    EXPECT_EQ(mode_of(frameworks() / lib), 0755u) << lib;
  }

  // Again: the saved FMOD stays the game's, the libraries are replaced.
  auto again = loader_entries();
  // The first of the loader's entries is Geode.dylib, as the check below confirms.
  again[0].data = "geode 2";
  ASSERT_TRUE(install_mac_geode(app(), installer(again)));
  // By now libfmod.dylib is Geode's. Saving it once more would overwrite the last copy of the
  // game's own, and removal would have nothing to restore.
  EXPECT_EQ(contents(frameworks() / "restore_fmod.dylib"), "game fmod");
  EXPECT_EQ(contents(frameworks() / "Geode.dylib"), "geode 2");

  // Removal restores the game's FMOD and drops the resources; mods stay.
  ASSERT_TRUE(remove_mac_geode(app()));
  Tree removed = before;
  // Removal takes geode.loader away but leaves its parent folder, which is why one empty folder
  // remains compared with the start.
  removed["game/Geometry Dash.app/Contents/geode/resources/"] = "";
  EXPECT_EQ(tree(dir_.path()), removed);
}

// A package lacking one library still carries the others, so everything needed must be found
// before the first file is written.
TEST_F(BundleTest, FailuresLeaveTheBundleAsItWas) {
  auto without = [](std::string_view name) {
    auto entries = loader_entries();
    // The loader's entries are named with a leading "./", so the bare name has to be completed
    // before comparing.
    std::erase_if(entries, [&](const CpioEntry& e) { return e.name == "./" + std::string(name); });
    return installer(entries);
  };
  struct Case {
    std::string_view name;
    std::string package;
    std::string error;
  };
  const Case cases[] = {
      {"no bootstrapper", without("GeodeBootstrapper.dylib"),
       "the download can't be unpacked: the installer has no GeodeBootstrapper.dylib"},
      {"no Geode", without("Geode.dylib"),
       "the download can't be unpacked: the installer has no Geode.dylib"},
      {"not a package", "PK\x03\x04",
       "the download can't be unpacked: the installer isn't a xar archive"},
  };
  const Tree before = tree(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = install_mac_geode(app(), c.package);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_EQ(tree(dir_.path()), before);
  }
  // With neither libfmod.dylib nor a saved restore_fmod.dylib, the install is refused before it
  // places anything.
  fs::remove(frameworks() / "libfmod.dylib");
  const Tree no_fmod = tree(dir_.path());
  auto r = install_mac_geode(app(), installer(loader_entries()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "the download can't be unpacked: Geometry Dash.app has no libfmod.dylib");
  EXPECT_EQ(tree(dir_.path()), no_fmod);
}

TEST_F(BundleTest, PartialStatesAndOutsideInstalls) {
  // Geode placed by something else: removal changes nothing.
  write_text(frameworks() / "Geode.dylib", "other");
  const Tree outside = tree(dir_.path());
  // There is no restore_fmod.dylib here, so no FMOD to put back. The call still reports success.
  ASSERT_TRUE(remove_mac_geode(app()));
  EXPECT_EQ(tree(dir_.path()), outside);

  // A partly removed install (only the saved FMOD left) installs normally.
  fs::rename(frameworks() / "libfmod.dylib", frameworks() / "restore_fmod.dylib");
  // The game's FMOD is already under its saved name and libfmod.dylib is missing. Unlike a bundle
  // with neither file, this one is accepted, and the saved copy stays as it is.
  ASSERT_TRUE(install_mac_geode(app(), installer(loader_entries())));
  EXPECT_EQ(contents(frameworks() / "restore_fmod.dylib"), "game fmod");
  EXPECT_EQ(contents(frameworks() / "libfmod.dylib"), "geode's fmod");
}

// [SECTION] Cross-check with libarchive's tools

// Runs a tool with an argument vector in a folder, its standard input and output connected to
// files; true on exit code 0.
bool run(std::vector<std::string> args, const fs::path& dir, const fs::path& in = "/dev/null",
         const fs::path& out = "/dev/null") {
  // The pointers lead into the strings of args, which is taken by value so that they are writable
  // and live until the tool has started. The list must end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they were added, so a relative in or out would be looked up in
  // dir, not in the test's own folder.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // Searches the PATH for the tool and returns an error number directly instead of setting errno.
  const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  // A tool ended by a signal counts as failed too: its exit code means something only when
  // WIFEXITED holds.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// bsdtar's listing of an archive, one name per line.
std::string listing(const fs::path& archive, const TempDir& dir) {
  // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value. The
  // output file is truncated on each run, so a second listing doesn't mix with the first.
  EXPECT_TRUE(run({"bsdtar", "-tf", archive.string()}, dir.path(), "/dev/null", dir / "listing"));
  return contents(dir / "listing");
}

// Reader and helpers could share one mistake about a format and still agree with each other;
// independent tools would expose it.
TEST(ArchiveTools, OurReaderReadsWhatTheyWriteAndTheyListWhatWeWrite) {
  TempDir dir;
  const Files files = {{"Geode.dylib", "geode"},
                       {"GeodeBootstrapper.dylib", "bootstrapper"},
                       {"libfmod.dylib", std::string(100000, 'f')},
                       {"resources/a.png", "png"}};
  for (const auto& f : files) write_text(dir / "root" / f.name, f.bytes);
  // bsdcpio archives the names in the order they are read, and this is the order of files, because
  // the vectors are compared position by position. The resources folder is listed as well, to have
  // a real folder entry that must be dropped.
  write_text(dir / "list",
             "./Geode.dylib\n./GeodeBootstrapper.dylib\n./libfmod.dylib\n"
             "./resources\n./resources/a.png\n");
  ASSERT_TRUE(
      run({"bsdcpio", "-o", "--quiet", "--format", "odc", "-O", (dir / "payload.cpio").string()},
          dir / "root", dir / "list"));
  EXPECT_EQ(cpio_files(contents(dir / "payload.cpio")), files);

  // The Payload member stored as is, like a real installer package.
  write_text(dir / "pkg/Payload", gzip(contents(dir / "payload.cpio")));
  write_text(dir / "pkg/Distribution", "<installer-gui-script/>");
  // By default the xar writer compresses members itself, and the bytes at Payload's offset would
  // then no longer be the gzip stream.
  ASSERT_TRUE(run({"bsdtar", "--format", "xar", "--options", "xar:compression=none", "-cf",
                   (dir / "theirs.pkg").string(), "Distribution", "Payload"},
                  dir / "pkg"));
  auto read = pkg_payload(contents(dir / "theirs.pkg"));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, files);

  // And the other way round.
  std::vector<CpioEntry> entries;
  // The names get the "./" that the reader strips again.
  for (const auto& f : files) entries.push_back({"./" + f.name, f.bytes});
  write_text(dir / "ours.pkg", installer(entries));
  EXPECT_EQ(listing(dir / "ours.pkg", dir), "Distribution\nPayload\n");
  write_text(dir / "ours.cpio.gz", gzip(cpio_odc(entries)));
  // bsdtar works out the gzip and cpio layers by itself. No folder is listed this time, because
  // the entries were made from the files alone.
  EXPECT_EQ(listing(dir / "ours.cpio.gz", dir),
            "./Geode.dylib\n./GeodeBootstrapper.dylib\n./libfmod.dylib\n./resources/a.png\n");
}

}  // namespace
}  // namespace orvik::mods
