// The carried loader DLL: the 32-bit build's export table as the mingw objdump reads it, and
// the 64-bit build of the same sources loaded for real by Wine into a small host program that
// plays the game's part.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "build_paths.h"
#include "../support/files.h"
#include "../support/wine_prefix.h"
#include "fmt/format.h"
#include "launch/dll_overrides.h"
#include "mods/orvik_loader.h"
#include "platform/process.h"

namespace orvik::mods {
namespace {

namespace sfs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string objdump(std::vector<std::string> args) {
  platform::Command c;
  c.program = ORVIK_MINGW32_OBJDUMP;
  c.args = std::move(args);
  c.args.push_back(ORVIK_LOADER_DLL);
  auto out = platform::run_output(c);
  if (!out || !out->status.success()) return {};
  return out->out;
}

// The text after `start` on the first line that begins with it, white space trimmed.
std::string field(const std::vector<std::string>& lines, std::string_view start) {
  for (const std::string& line : lines) {
    if (!line.starts_with(start)) continue;
    std::string_view rest = std::string_view(line).substr(start.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return std::string(rest);
  }
  return "<missing>";
}

TEST(LoaderDll, CarriedBuildIsTheI386DllWithItsExports) {
  // The launcher carries exactly what the build made.
  EXPECT_EQ(orvik_loader_dll(), orvik::testing::contents(ORVIK_LOADER_DLL));
  EXPECT_NE(objdump({"-f"}).find("file format pei-i386"), std::string::npos);

  const std::vector<std::string> p = lines_of(objdump({"-p"}));
  // "Name \t\t\t\t0000805a XInput9_1_0.dll": the module name the export directory gives.
  EXPECT_TRUE(field(p, "Name ").ends_with(" XInput9_1_0.dll")) << field(p, "Name ");
  EXPECT_EQ(field(p, "Ordinal Base"), "1");

  // "[   4] +base[   5] 5240 Export RVA": one row per ordinal, in order.
  std::vector<unsigned long> rvas;
  auto table = std::find(p.begin(), p.end(), "Export Address Table -- Ordinal Base 1");
  ASSERT_NE(table, p.end());
  for (auto row = table + 1; row != p.end() && !row->empty(); ++row) {
    unsigned index = 0, ordinal = 0;
    unsigned long rva = 0;
    ASSERT_EQ(std::sscanf(row->c_str(), " [ %u] +base[ %u] %lx Export RVA", &index, &ordinal, &rva),
              3)
        << *row;
    EXPECT_EQ(ordinal, index + 1);
    rvas.push_back(rva);
  }
  ASSERT_EQ(rvas.size(), 5u);
  // "[   2] XInputGetState": the names by their ordinal, less the base.
  std::vector<std::string> names;
  auto pointers = std::find(p.begin(), p.end(), "[Ordinal/Name Pointer] Table");
  ASSERT_NE(pointers, p.end());
  for (auto row = pointers + 1; row != p.end() && !row->empty(); ++row) {
    unsigned index = 0;
    char name[64] = "";
    ASSERT_EQ(std::sscanf(row->c_str(), " [ %u] %63s", &index, name), 2) << *row;
    EXPECT_EQ(index, names.size());
    names.push_back(name);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"XInputGetCapabilities", "XInputGetDSoundAudioDeviceGuids",
                                      "XInputGetState", "XInputSetState", "orvik_loader"}));

  // Ordinal 5 is data: 16 bytes outside the code.
  const unsigned long address = std::stoul(field(p, "ImageBase"), nullptr, 16) + rvas[4];
  const std::vector<std::string> dump =
      lines_of(objdump({"-s", fmt::format("--start-address=0x{:x}", address),
                        fmt::format("--stop-address=0x{:x}", address + 16)}));
  std::string section;
  std::string bytes;
  for (const std::string& line : dump) {
    if (line.starts_with("Contents of section ")) section = line.substr(20, line.size() - 21);
    if (!line.starts_with(' ')) continue;
    // " 64285240 4f727669 6b4c6f61 64657220 32000000  OrvikLoader 2..."
    std::istringstream words(line.substr(0, line.find("  ", 1)));
    std::string word;
    words >> word;  // the address
    while (words >> word) {
      for (std::size_t i = 0; i + 1 < word.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(word.substr(i, 2), nullptr, 16));
      }
    }
  }
  EXPECT_EQ(bytes, std::string("OrvikLoader 2\0\0\0", 16));
  // "  2 .rdata  000003c4 ..." then its flags on the next line: read-only data.
  const std::vector<std::string> headers = lines_of(objdump({"-h"}));
  auto header = std::find_if(headers.begin(), headers.end(), [&](const std::string& line) {
    return line.find(" " + section + " ") != std::string::npos;
  });
  ASSERT_TRUE(header != headers.end() && header + 1 != headers.end()) << section;
  EXPECT_NE(header[1].find("READONLY, DATA"), std::string::npos) << header[1];
}

// One Wine prefix for every case: making it is the slow part.
class LoaderUnderWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wine_ = std::make_unique<orvik::testing::WinePrefix>(); }
  static void TearDownTestSuite() { wine_.reset(); }

  // The prefix's own XInput, whatever letter case Wine gave its file.
  static sfs::path system_xinput() {
    const sfs::path system = wine_->prefix() / "drive_c/windows/system32";
    for (const auto& e : sfs::directory_iterator(system)) {
      std::string name = e.path().filename();
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      if (name == "xinput9_1_0.dll") return e.path();
    }
    return system / "xinput9_1_0.dll";
  }

  void SetUp() override { ASSERT_EQ(wine_->problem(), ""); }

  static inline std::unique_ptr<orvik::testing::WinePrefix> wine_;
};

enum class Kind { Probe, ProbeForEcho, Text, Folder };

struct File {
  std::string path;  // in the game folder
  Kind kind = Kind::Probe;
};

void make(const sfs::path& path, Kind kind) {
  sfs::create_directories(path.parent_path());
  switch (kind) {
    case Kind::Folder:
      sfs::create_directories(path);
      return;
    case Kind::Text:
      orvik::testing::write_text(path, "not a DLL");
      return;
    case Kind::Probe:
    case Kind::ProbeForEcho: {
      std::string bytes = orvik::testing::contents(ORVIK_LOADER_PROBE);
      // Trailing bytes don't stop a DLL from loading: a foreign loader that loads Echo itself.
      if (kind == Kind::ProbeForEcho) bytes += "echo_auto_loader";
      orvik::testing::write_text(path, bytes);
      return;
    }
  }
}

// One game folder per case. Nothing in this test depends on how fast the loader's thread is:
// the host waits for it to end before it reports.
TEST_F(LoaderUnderWine, LoadsTheBackupEchoAndModsAndLogsThem) {
  struct Case {
    std::string name;
    bool system_get_state;               // the stand-in system XInput exports XInputGetState
    std::vector<File> files;             // besides the host and the loader
    std::vector<std::string> preloaded;  // from "pre": modules the game already has
    std::vector<std::string> log;        // "orvik-loader.log", without the CR LF
    std::vector<std::string> modules;    // "name=1" loaded, "name=0" not
  };
  const Case cases[] = {
      {"everything",
       true,
       {{"XInput9_1_0.dll.orvik-backup"},
        {".echo/Echo v1.2.9.dll"},
        {".echo/Echo v1.2.10.dll"},
        {".echo/Echo v1.2.1234567.dll"},
        {".echo/Echo vbeta.dll"},
        {".echo/echo v9.dll"},
        {"orvik-mods/skipme.dll"},
        {"orvik-mods/broken.dll", Kind::Text},
        {"orvik-mods/B.dll"},
        {"orvik-mods/a.dll"},
        {"orvik-mods/\xC3\xA9t\xC3\xA9.DLL"},
        {"orvik-mods/dir.dll", Kind::Folder},
        {"orvik-mods/c.dll.disabled"},
        {"pre/skipme.dll"}},
       {"skipme.dll"},
       {"Loaded Echo v1.2.10.dll", "Loaded a.dll", "Loaded B.dll",
        "Couldn't load broken.dll: error 193", "Skipped skipme.dll: already loaded",
        "Loaded \xC3\xA9t\xC3\xA9.DLL"},
       {"XInput9_1_0.dll.orvik-backup=1", "Echo v1.2.10.dll=1", "Echo v1.2.9.dll=0",
        "Echo v1.2.1234567.dll=0", "c.dll.disabled=0", "a.dll=1"}},
      {"a backup that loads Echo itself",
       false,
       {{"XInput9_1_0.dll.orvik-backup", Kind::ProbeForEcho},
        {".echo/Echo v1.dll"},
        {"orvik-mods/readme.txt", Kind::Text}},
       {},
       {"No mods to load"},
       {"XInput9_1_0.dll.orvik-backup=1", "Echo v1.dll=0"}},
      {"no backup, no mods folder yet",
       false,
       {{".echo/Echo v1.2.dll"}, {".echo/Echo v1.2.0.dll"}},
       {},
       {"Loaded Echo v1.2.0.dll", "No mods to load"},
       {"XInput9_1_0.dll.orvik-backup=0", "Echo v1.2.0.dll=1", "Echo v1.2.dll=0"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sfs::path game = wine_->dir() / fmt::format("game{}", n++);
    sfs::create_directories(game);
    sfs::copy_file(ORVIK_LOADER_HOST, game / "GeometryDash.exe");
    sfs::copy_file(ORVIK_LOADER_DLL64, game / "XInput9_1_0.dll");
    for (const File& f : c.files) make(game / f.path, f.kind);
    sfs::copy_file(c.system_get_state ? ORVIK_LOADER_SYSTEM_STAND_IN : ORVIK_LOADER_PROBE,
                   system_xinput(), sfs::copy_options::overwrite_existing);

    std::vector<std::string> args = {(game / "GeometryDash.exe").native()};
    args.insert(args.end(), c.preloaded.begin(), c.preloaded.end());
    args.push_back("--");
    for (const std::string& m : c.modules) args.push_back(m.substr(0, m.find('=')));
    platform::Command host = wine_->command(std::move(args), launch::dll_overrides(game));
    host.dir = game;
    ASSERT_TRUE(orvik::testing::WinePrefix::run(host)) << "the host failed";

    const std::vector<std::string> report = lines_of(orvik::testing::contents(game / "report.txt"));
    ASSERT_FALSE(report.empty());
    // XInputGetState by ordinal 3 reaches the system's, or says no controller is connected.
    EXPECT_EQ(report[0], c.system_get_state ? "4242" : "1167");
    EXPECT_EQ(std::vector<std::string>(report.begin() + 1, report.end()), c.modules);

    // UTF-8 without a byte-order mark, every line ending in CR LF.
    std::string expected;
    for (const std::string& line : c.log) expected += line + "\r\n";
    EXPECT_EQ(orvik::testing::contents(game / "orvik-mods/orvik-loader.log"), expected);
  }
}

}  // namespace
}  // namespace orvik::mods
