// The carried web-helper DLL: its export table as the mingw objdump reads it, and its
// behaviour when a real Wine loads it into a small host program.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "build_paths.h"
#include "../../platform/stand_in.h"
#include "../../support/wine_prefix.h"
#include "test_support/temp_dir.h"
#include "fmt/format.h"
#include "launch/wine/compatibility.h"
#include "launch/wine/distribution.h"
#include "platform/process.h"

namespace orvik::launch::wine {
namespace {

namespace fs = std::filesystem;

const char* const kExports[] = {
    "CreateAppContainerProfile",
    "CreateEnvironmentBlock",
    "DestroyEnvironmentBlock",
    "EnterCriticalPolicySection",
    "ExpandEnvironmentStringsForUserA",
    "ExpandEnvironmentStringsForUserW",
    "GetAllUsersProfileDirectoryA",
    "GetAllUsersProfileDirectoryW",
    "GetAppliedGPOListW",
    "GetDefaultUserProfileDirectoryA",
    "GetDefaultUserProfileDirectoryW",
    "GetProfilesDirectoryA",
    "GetProfilesDirectoryW",
    "GetProfileType",
    "GetUserProfileDirectoryA",
    "GetUserProfileDirectoryW",
    "LeaveCriticalPolicySection",
    "LoadUserProfileA",
    "LoadUserProfileW",
    "RegisterGPNotification",
    "UnloadUserProfile",
    "UnregisterGPNotification",
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(WebHelperDll, ExportsForwardEveryNameToWinesCopy) {
  platform::Command objdump;
  objdump.program = ORVIK_MINGW64_OBJDUMP;
  objdump.args = {"-p", ORVIK_WEB_HELPER_DLL};
  auto out = platform::run_output(objdump);
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_TRUE(out->status.success()) << out->err;
  std::vector<std::string> lines = lines_of(out->out);

  auto find = [&](std::string_view start) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.starts_with(start); });
  };
  auto name = find("Name ");
  ASSERT_NE(name, lines.end());
  EXPECT_TRUE(name->ends_with(" userenv.dll")) << *name;
  auto base = find("Ordinal Base");
  ASSERT_NE(base, lines.end());
  EXPECT_TRUE(base->ends_with("\t139")) << *base;

  // The address table, in ordinal order: "[   0] +base[ 139] 8110 Forwarder RVA -- userenv_orig.X".
  auto table = find("Export Address Table -- Ordinal Base 139");
  ASSERT_NE(table, lines.end());
  std::vector<std::string> rows(table + 1, lines.end());
  rows.erase(std::find(rows.begin(), rows.end(), std::string()), rows.end());
  ASSERT_EQ(rows.size(), std::size(kExports));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_NE(rows[i].find(fmt::format("+base[ {}]", 139 + i)), std::string::npos);
    EXPECT_TRUE(rows[i].ends_with(fmt::format("Forwarder RVA -- userenv_orig.{}", kExports[i])));
  }
}

// One Wine prefix for the whole run: making it is the slow part.
class WebHelperUnderWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wine_ = std::make_unique<orvik::testing::WinePrefix>(); }
  static void TearDownTestSuite() { wine_.reset(); }

  static fs::path app() { return wine_->dir() / "app"; }

  void SetUp() override {
    ASSERT_EQ(wine_->problem(), "");
    fs::create_directories(app());
    std::optional<fs::path> own = wine_userenv(wine_->wine());
    ASSERT_TRUE(own) << "no userenv.dll for " << wine_->wine();
    fs::copy_file(ORVIK_WEB_HELPER_HOST, app() / "steamwebhelper.exe",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(ORVIK_WEB_HELPER_DLL, app() / "userenv.dll",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(*own, app() / "userenv_orig.dll", fs::copy_options::overwrite_existing);
  }

  // What the host reports about itself when started with args.
  static std::vector<std::string> run_host(std::vector<std::string> args) {
    args.insert(args.begin(), (app() / "steamwebhelper.exe").native());
    fs::path report = app() / "report.txt";
    fs::remove(report);
    platform::Command c = wine_->command(std::move(args), "userenv=n,b");
    c.dir = app();
    if (!orvik::testing::WinePrefix::run(c)) return {"the host failed"};
    return lines_of(orvik::testing::read_text(report));
  }

  static inline std::unique_ptr<orvik::testing::WinePrefix> wine_;
};

// One test: each test of its own would make a prefix of its own under CTest.
TEST_F(WebHelperUnderWine, AppendsInProcessGpuToTheMainProcessOnly) {
  std::vector<std::string> lines = run_host({"--first", "two words", "third"});
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].ends_with(" --first \"two words\" third --in-process-gpu")) << lines[0];
  EXPECT_EQ(lines[1], lines[0]) << "GetCommandLineW";
  // A forwarded call answers as Wine's own library does.
  EXPECT_NE(lines[3], "-");
  EXPECT_NE(lines[2], "failed");
  EXPECT_EQ(lines[2], lines[3]);

  // Children of the web helper, and a line that has the flag already, stay as they are.
  for (std::vector<std::string> args : {std::vector<std::string>{"--type=renderer", "x"},
                                        std::vector<std::string>{"a", "--in-process-gpu", "b"}}) {
    lines = run_host(args);
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    std::string tail;
    for (const auto& a : args) tail += " " + a;
    EXPECT_TRUE(lines[0].ends_with(tail)) << lines[0];
    EXPECT_EQ(lines[1], lines[0]);
  }
}

}  // namespace
}  // namespace orvik::launch::wine
