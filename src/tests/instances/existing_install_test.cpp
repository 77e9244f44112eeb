/*
 * Checks how a folder picked by the user is recognized as a known game build, and the folder
 * helpers used around that. Each test writes a small made-up executable into a temporary folder
 * and calls recognize_install, which looks for a Windows exe first and a Mac app next. The exe is
 * known by the time stamp in its PE header, the app by the UUID in one of its Mach-O slices.
 * Damaged files must end in a message and not in a crash, a hang or a guess. The last tests cover
 * partial reads, folder comparison and subfolder listing.
 */
#include "instances/existing_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "../support/child_run.h"
#include "game_builds.h"
#include "gd/macho_uuid.h"
#include "instances/install_search.h"

namespace orvik::instances {
namespace {

using namespace orvik::testing;
using test_support::TempDir;
using gd::GdPlatform;

// One release has two UUIDs, since each slice of a universal executable carries its own.
constexpr std::string_view kMac2_2091Arm = "06795129-83C4-37DD-9A90-F41302886C58";
constexpr std::string_view kMac2_2091Intel = "2906A39D-2B5E-393C-ABD8-3C08F2547455";
// Lower case here, while the messages show UUIDs in upper case.
constexpr std::string_view kUnknownA = "0123abcd-0000-1111-2222-33334444aaaa";
constexpr std::string_view kUnknownB = "ffffffff-0000-1111-2222-333344445555";

gd::GdVersion v(std::string_view text) {
  return *gd::GdVersion::from_str(text);
}

// Gives the message for a folder that must not be recognized, or an empty string after recording
// the failure.
std::string error_text(const std::filesystem::path& folder) {
  auto found = recognize_install(folder);
  EXPECT_FALSE(found.has_value()) << folder;
  return found ? std::string() : found.error().message();
}

TEST(RecognizeWindows, ByThePeTimeStamp) {
  TempDir dir;
  write_bytes(dir / "GeometryDash.exe", pe_file(1731376950));
  auto found = recognize_install(dir.path());
  ASSERT_TRUE(found.has_value()) << found.error().message();
  // A recognized install is linked and points at the folder itself.
  EXPECT_EQ(*found, (InstanceConfig{v("2.2074"), dir.path(), GdPlatform::Windows, true}));

  // 2.011 and 2.020 share one executable; the first row wins.
  write_bytes(dir / "GeometryDash.exe", pe_file(1443077847));
  EXPECT_EQ(recognize_install(dir.path())->version, v("2.011"));

  // The header may end exactly at the 4096-byte window.
  write_bytes(dir / "GeometryDash.exe", pe_file(1419173053, 4096 - 12, 8192));
  // From the PE signature to the end of the time stamp is 4 + 2 + 2 + 4 = 12 bytes, so 4084 is the
  // last offset that fits the window.
  EXPECT_EQ(recognize_install(dir.path())->version, v("1.9"));
}

TEST(RecognizeWindows, RejectsWhatIsNotAKnownPeFile) {
  TempDir dir;
  auto exe = dir / "GeometryDash.exe";
  struct Case {
    Bytes bytes;
    std::string_view message;
  };
  Bytes not_pe_signature = pe_file(1443077847);
  // Spoils the second letter of the PE signature, which starts at 0x80 here.
  not_pe_signature[0x81] = 'X';
  Bytes huge_offset = pe_file(1443077847);
  // Bytes 60 to 63 of a PE file hold the offset of its header. Adding the 12 bytes needed to
  // 0xFFFFFFF8 in 32 bits wraps round to 4, which would look like an offset within the window.
  put_le32(huge_offset, 60, 0xFFFFFFF8);
  // A sound file with an unlisted stamp gets a message of its own that shows the stamp. 63 bytes
  // is one less than the DOS header. The offset 4096 - 11 lets the time stamp end one byte past
  // the window, and 5000 lies beyond it although the file is long enough.
  for (const Case& c : {
           Case{pe_file(12345), "unknown build (timestamp 12345)"},
           Case{Bytes{'h', 'e', 'l', 'l', 'o'}, "GeometryDash.exe isn't a windows program"},
           Case{Bytes(63, 'M'), "GeometryDash.exe isn't a windows program"},
           Case{Bytes{}, "GeometryDash.exe isn't a windows program"},
           Case{pe_file(1443077847, 4096 - 11, 8192), "GeometryDash.exe isn't a windows program"},
           Case{pe_file(1443077847, 5000, 8192), "GeometryDash.exe isn't a windows program"},
           Case{not_pe_signature, "GeometryDash.exe isn't a windows program"},
           Case{huge_offset, "GeometryDash.exe isn't a windows program"},
       }) {
    write_bytes(exe, c.bytes);
    EXPECT_EQ(error_text(dir.path()), c.message);
  }
}

TEST(RecognizeWindows, TheExeIsLookedAtBeforeTheApp) {
  TempDir dir;
  write_bytes(dir / "GeometryDash.exe", Bytes{'t', 'x', 't'});
  UuidBytes known = uuid_of(kMac2_2091Arm);
  write_bytes(mac_exe(dir.path()), macho_slice(&known));
  // The app beside it is a known build, but an exe that is there decides alone, even when it is
  // broken.
  EXPECT_EQ(error_text(dir.path()), "GeometryDash.exe isn't a windows program");
}

TEST(RecognizeMac, ThinAndUniversalExecutables) {
  TempDir dir;
  UuidBytes arm = uuid_of(kMac2_2091Arm), intel = uuid_of(kMac2_2091Intel);
  UuidBytes unknown_a = uuid_of(kUnknownA);
  UuidBytes old = uuid_of("7D7A5372-349C-38A6-B108-032666E979F2");
  struct Case {
    Bytes bytes;
    std::string_view version;
  };
  // One known UUID is enough: a first slice with an unknown UUID, or with none, doesn't stop the
  // search. The true in the last case makes the slice entries 64-bit.
  for (const Case& c : {
           Case{macho_slice(&old), "1.9"},
           Case{fat_file({macho_slice(&arm), macho_slice(&intel)}), "2.2091"},
           Case{fat_file({macho_slice(&unknown_a), macho_slice(&intel)}), "2.2091"},
           Case{fat_file({macho_slice(nullptr), macho_slice(&arm)}, true), "2.2091"},
       }) {
    write_bytes(mac_exe(dir.path()), c.bytes);
    auto found = recognize_install(dir.path());
    ASSERT_TRUE(found.has_value()) << found.error().message();
    EXPECT_EQ(*found, (InstanceConfig{v(c.version), dir.path(), GdPlatform::MacOs, true}));
  }
}

TEST(RecognizeMac, PickingTheBundleItselfMeansItsFolder) {
  TempDir dir;
  UuidBytes arm = uuid_of(kMac2_2091Arm);
  write_bytes(mac_exe(dir.path()), macho_slice(&arm));
  // With the slash at the end the path's last component is empty, so taking the parent just once
  // would give the bundle and not the folder that holds it.
  for (auto picked : {dir / "Geometry Dash.app", dir / "Geometry Dash.app/"}) {
    auto found = recognize_install(picked);
    ASSERT_TRUE(found.has_value()) << picked;
    EXPECT_EQ(found->game_folder, dir.path());
  }
}

TEST(RecognizeMac, RejectsUnknownAndBrokenExecutables) {
  TempDir dir;
  UuidBytes unknown_a = uuid_of(kUnknownA), unknown_b = uuid_of(kUnknownB);
  UuidBytes known = uuid_of(kMac2_2091Arm);
  Bytes truncated_fat = fat_file({macho_slice(&known), macho_slice(&known)});
  // The universal header takes 8 bytes and each 32-bit slice entry 20.
  truncated_fat.resize(8 + 20);  // says two slices, holds one entry
  Bytes many_slices = fat_file({macho_slice(&known)});
  // Bytes 4 to 7 hold the number of slices. The file is refused although its one real slice is a
  // known build.
  put_be32(many_slices, 4, 0xFFFFFFFF);
  Bytes zero_size_command = macho_slice(&known);
  // A Mach-O header of 64-bit kind is 32 bytes, so the first command's size lies at 36. A walk
  // that advances by a size of 0 would stay on the same command for ever.
  put_le32(zero_size_command, 36, 0);
  Bytes endless_commands = macho_slice(nullptr);
  // Offset 16 holds the number of commands. This slice has no UUID to end the search early, so the
  // walk has to stop where the data ends.
  put_le32(endless_commands, 16, 0xFFFFFFFF);
  Bytes uuid_cut_short = macho_slice(&known);
  uuid_cut_short.resize(uuid_cut_short.size() - 1);
  Bytes no_commands = macho_slice(&known);
  // The UUID's bytes are still there, but with a count of 0 they belong to no command and must not
  // be found.
  put_le32(no_commands, 16, 0);
  struct Case {
    Bytes bytes;
    std::string_view message;
  };
  // When no slice is known, the message shows the UUID of the first one. 0xFEEDFACE marks a 32-bit
  // Mach-O file, which is refused even with a known UUID. The bytes CA FE are just the first half
  // of the universal magic number.
  for (const Case& c : {
           Case{fat_file({macho_slice(&unknown_a), macho_slice(&unknown_b)}),
                "unknown mac build (uuid 0123ABCD-0000-1111-2222-33334444AAAA)"},
           Case{macho_slice(&known, 0xFEEDFACE), "Geometry Dash.app isn't a mac program"},
           Case{Bytes{0xCA, 0xFE}, "Geometry Dash.app isn't a mac program"},
           Case{truncated_fat, "Geometry Dash.app isn't a mac program"},
           Case{many_slices, "Geometry Dash.app isn't a mac program"},
           Case{zero_size_command, "Geometry Dash.app isn't a mac program"},
           Case{endless_commands, "Geometry Dash.app isn't a mac program"},
           Case{uuid_cut_short, "Geometry Dash.app isn't a mac program"},
           Case{no_commands, "Geometry Dash.app isn't a mac program"},
           Case{fat_file({macho_slice(nullptr)}), "Geometry Dash.app isn't a mac program"},
       }) {
    write_bytes(mac_exe(dir.path()), c.bytes);
    EXPECT_EQ(error_text(dir.path()), c.message);
  }
}

TEST(RecognizeMac, SliceOffsetsAreNotTrusted) {
  TempDir dir;
  UuidBytes known = uuid_of(kMac2_2091Arm);
  // 64-bit entries have an eight-byte offset, which can hold the huge values written below. It
  // sits after the 8-byte file header and the entry's two 4-byte CPU fields.
  Bytes far = fat_file({macho_slice(&known)}, true);
  put_be64(far, 8 + 8, 1ull << 40);  // past the end: nothing to read, no UUID
  write_bytes(mac_exe(dir.path()), far);
  EXPECT_EQ(error_text(dir.path()), "Geometry Dash.app isn't a mac program");

  put_be64(far, 8 + 8, ~0ull);  // beyond any seek
  write_bytes(mac_exe(dir.path()), far);
  // As a signed file offset this value is negative, which the system refuses. A failed read is
  // reported with its path, unlike a read past the end, which just finds no UUID.
  EXPECT_EQ(error_text(dir.path()), fmt::format("couldn't read {}: Invalid argument (os error 22)",
                                                mac_exe(dir.path()).string()));
}

TEST(Recognize, NothingHere) {
  TempDir dir;
  EXPECT_EQ(error_text(dir.path()), "no GeometryDash.exe or Geometry Dash.app here");
  std::filesystem::create_directories(dir / "GeometryDash.exe");  // a folder is not the exe
  EXPECT_EQ(error_text(dir.path()), "no GeometryDash.exe or Geometry Dash.app here");
  // A folder that doesn't exist gets the same message as an empty one.
  EXPECT_EQ(error_text(dir / "missing"), "no GeometryDash.exe or Geometry Dash.app here");
}

// The exe is there but its bytes can't be had. A file without permissions stops only other
// users than root; this process's memory file fails the read at offset 0, where nothing is ever
// mapped, for root too. Read in a child under a deadline, so that a read that tried it again
// and again fails the test.
TEST(Recognize, UnreadableExeNamesItsPath) {
  TempDir dir;
  const std::filesystem::path exe = dir / "GeometryDash.exe";
  // /proc/self is resolved when the link is opened, so it means the child that does the reading.
  std::filesystem::create_symlink("/proc/self/mem", exe);
  // testing is orvik::testing here: lookup reaches it in the enclosing orvik before GoogleTest's
  // global namespace.
  const testing::ChildRun run = testing::run_in_child(
      [] {}, [&] { return error_text(dir.path()); }, testing::kSpecialFileDeadline);
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.result,
            fmt::format("couldn't read {}: Input/output error (os error 5)", exe.string()));

  if (::geteuid() == 0) return;
  TempDir locked;
  write_bytes(locked / "GeometryDash.exe", pe_file(1443077847));
  std::filesystem::permissions(locked / "GeometryDash.exe", std::filesystem::perms::none);
  EXPECT_EQ(error_text(locked.path()),
            fmt::format("couldn't read {}: Permission denied (os error 13)",
                        (locked / "GeometryDash.exe").string()));
}

TEST(ReadPart, ReadsAtMostTheWindow) {
  TempDir dir;
  write_bytes(dir / "f", Bytes(10000, 7));
  EXPECT_EQ(read_part(dir / "f", 0, 4096)->size(), 4096u);
  // Of the 10000 bytes, 1000 are left after offset 9000. A start past the end gives an empty
  // result and no error, which the test of slice offsets above counts on.
  EXPECT_EQ(read_part(dir / "f", 9000, 4096)->size(), 1000u);
  EXPECT_EQ(read_part(dir / "f", 20000, 4096)->size(), 0u);
  auto missing = read_part(dir / "nope", 0, 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(),
            fmt::format("couldn't read {}: No such file or directory (os error 2)",
                        (dir / "nope").string()));
}

TEST(UuidText, UpperCaseGroups) {
  EXPECT_EQ(gd::uuid_text(uuid_of(kUnknownA)), "0123ABCD-0000-1111-2222-33334444AAAA");
}

TEST(SameFolder, ResolvesLinksElseComparesComponents) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  EXPECT_TRUE(same_folder(dir / "real", dir / "link"));
  EXPECT_TRUE(same_folder(dir / "real/", dir / "real/../real"));
  EXPECT_FALSE(same_folder(dir / "real", dir.path()));
  // Folders that don't exist can't be resolved, so their components are compared. Doubled slashes,
  // a slash at the end and a dot in the middle make no difference.
  EXPECT_TRUE(same_folder("/no/such//place/", "/no/such/place"));
  EXPECT_FALSE(same_folder("/no/such/place", "/no/such/other"));
  // The .. isn't cancelled against place: were place a link, its parent would be somewhere else.
  EXPECT_FALSE(same_folder("/no/such/place/..", "/no/such"));
  EXPECT_TRUE(same_folder("/no/./such", "/no/such"));
  EXPECT_FALSE(same_folder("no/such", "/no/such"));
  // A dot at the start of a relative path does count as a component.
  EXPECT_FALSE(same_folder("./no-such", "no-such"));
}

TEST(Subfolders, FoldersAndLinksToFoldersOnly) {
  TempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  write_text(dir / "file", "x");
  std::filesystem::create_directory_symlink(dir / "a", dir / "link");
  // A link whose target is gone leads to no folder and is left out.
  std::filesystem::create_directory_symlink(dir / "gone", dir / "broken");
  auto found = subfolders(dir.path());
  // Directory entries come in no set order, so they are sorted before the comparison.
  std::ranges::sort(found);
  // The link is listed under its own path, not its target's.
  EXPECT_EQ(found, (std::vector<std::filesystem::path>{dir / "a", dir / "b", dir / "link"}));
  EXPECT_TRUE(subfolders(dir / "missing").empty());
}

}  // namespace
}  // namespace orvik::instances
