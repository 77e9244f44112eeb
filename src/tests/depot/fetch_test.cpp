#include "depot/fetch.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../mods/package_writer.h"
#include "../support/child_run.h"
#include "../support/https_server.h"
#include "../support/zip_writer.h"
#include "test_support/temp_dir.h"

namespace orvik::depot {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using testing::HttpsServer;
using testing::TrustServer;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Stored, so that a test can damage an entry's bytes in place.
std::string make_zip(const std::vector<testing::ZipEntry>& entries) {
  return testing::make_zip(entries, testing::ZipStorage::Stored);
}

const std::string program = "#!/bin/sh\necho 'the real DepotDownloader'\n";

class FetchDepotTest : public ::testing::Test {
 protected:
  FetchDepotTest() : trust_(server_.ca_file()) {
    // The code host answers the release path with a redirect to where the file lives.
    server_.http().Get(depot_download_path(*depot_asset_name()),
                       [this](const httplib::Request&, httplib::Response& res) {
                         res.set_redirect(server_.url("/files/release.zip"));
                       });
    server_.http().Get("/files/release.zip",
                       [this](const httplib::Request&, httplib::Response& res) {
                         if (missing_) {
                           res.status = 404;
                           res.set_content("Not Found", "text/plain");
                         } else if (oversized_) {
                           res.set_content_provider(104857600 + 1, "application/zip",
                                                    [](size_t, size_t, httplib::DataSink& sink) {
                                                      std::string piece(65536, 'P');
                                                      return sink.write(piece.data(), piece.size());
                                                    });
                         } else {
                           res.set_content(archive_, "application/zip");
                         }
                       });
    server_.start();
    source_.host = server_.url("");
    source_.log = [this](const std::string& line) { log_.push_back(line); };
  }

  std::expected<fs::path, FetchError> fetch() { return fetch_depot(tools_, source_); }

  HttpsServer server_;
  TrustServer trust_;
  TempDir root_;
  fs::path tools_ = root_ / "data" / "tools";
  DepotSource source_;
  std::vector<std::string> log_;
  std::string archive_;
  bool missing_ = false;
  bool oversized_ = false;
};

TEST_F(FetchDepotTest, InstallsOnlyTheNamedEntryAndSaysWhereItCameFrom) {
  archive_ = make_zip({{"README.md", "read me"},
                       {"bin/", ""},
                       {"bin/DepotDownloader", "not this one"},
                       {"DepotDownloader", program},
                       {"../escape", "nor this"}});
  fs::create_directories(tools_);
  std::ofstream(tools_ / "DepotDownloader") << "an older one";

  auto installed = fetch();
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(*installed, tools_ / "DepotDownloader");
  EXPECT_EQ(read_file(*installed), program);
  EXPECT_EQ(fs::status(*installed).permissions(), fs::perms(0755));
  // The tools folder holds the program and nothing else from the archive.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tools_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"DepotDownloader"});
  EXPECT_FALSE(fs::exists(root_ / "data" / "escape"));

  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "Got DepotDownloader 3.4.0 from " + server_.url("/files/release.zip"));
}

TEST_F(FetchDepotTest, FailuresWriteNothing) {
  std::string damaged = make_zip({{"DepotDownloader", program}});
  damaged[damaged.find("real")] = 'R';  // stored bytes no longer match the entry's CRC

  struct Case {
    const char* what;
    std::string archive;
    bool missing = false;
    bool oversized = false;
    std::string host;
    std::string error;  // exact, or a prefix when it ends with "…"
  };
  const std::string absent = "its zip is broken: there's no DepotDownloader in it";
  const Case cases[] = {
      {"not found", "", true, false, "", "couldn't download it: http status: 404"},
      {"over 100 MiB", "", false, true, "",
       "couldn't download it: the response body is larger than request limit: 104857600"},
      {"plain http", "", false, false, "http://127.0.0.1:" + std::to_string(server_.port()),
       "couldn't download it: …"},
      {"not a zip", "<html>rate limited</html>", false, false, "", "its zip is broken: …"},
      {"empty body", "", false, false, "", absent},
      {"in a subfolder", make_zip({{"DepotDownloader-linux/DepotDownloader", program}}), false,
       false, "", absent},
      {"other case", make_zip({{"depotdownloader", program}}), false, false, "", absent},
      {"other name", make_zip({{"DepotDownloader.exe", program}}), false, false, "", absent},
      {"a folder of that name", make_zip({{"DepotDownloader/", ""}}), false, false, "", absent},
      {"damaged entry", damaged, false, false, "", "its zip is broken: …"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    archive_ = c.archive;
    missing_ = c.missing;
    oversized_ = c.oversized;
    source_.host = c.host.empty() ? server_.url("") : c.host;

    auto installed = fetch();
    ASSERT_FALSE(installed);
    const std::string message = installed.error().message();
    if (c.error.ends_with("…")) {
      const std::string prefix = c.error.substr(0, c.error.size() - std::string("…").size());
      EXPECT_TRUE(message.starts_with(prefix)) << message;
      EXPECT_GT(message.size(), prefix.size()) << message;
    } else {
      EXPECT_EQ(message, c.error);
    }
    // Nothing at all, not even a temporary file.
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(tools_) || fs::is_empty(tools_, ec));
  }
}

TEST_F(FetchDepotTest, AFailedRenameKeepsTheOlderProgram) {
  archive_ = make_zip({{"DepotDownloader", program}});
  // A folder in the way: no rename can replace it, whoever runs the test.
  fs::create_directories(tools_ / "DepotDownloader");
  std::ofstream(tools_ / "DepotDownloader" / "keep") << "kept";

  auto installed = fetch();
  ASSERT_FALSE(installed);
  ASSERT_TRUE(std::holds_alternative<FetchError::SaveFailed>(installed.error().kind));
  EXPECT_TRUE(installed.error().message().starts_with("couldn't save it: "));
  EXPECT_NE(installed.error().message().find("(os error "), std::string::npos);
  EXPECT_EQ(read_file(tools_ / "DepotDownloader" / "keep"), "kept");
  EXPECT_FALSE(fs::exists(tools_ / "DepotDownloader.part"));
}

TEST_F(FetchDepotTest, AToolsFolderThatCannotBeMadeIsASaveFailure) {
  archive_ = make_zip({{"DepotDownloader", program}});
  fs::create_directories(root_ / "data");
  std::ofstream(root_ / "data" / "tools") << "a file where the folder should be";

  auto installed = fetch();
  ASSERT_FALSE(installed);
  EXPECT_TRUE(std::holds_alternative<FetchError::SaveFailed>(installed.error().kind));
}

// A few MiB of archive whose entry inflates to 1 GiB: refused, with no more than a piece of
// it ever in memory and nothing of it left on disk. One that says how large it is is refused
// before anything is written: its tools folder could not even be made. The child may write no
// file larger than the small cap and add little memory, so that a refusal that fails to come
// fails the test at once.
TEST(InstallDepotArchive, ZipBombsAreRefusedWithoutTheirWeight) {
  const std::string piece(1 << 20, '\0');
  struct Case {
    const char* what;
    std::uint64_t declared;
    std::optional<std::uint64_t> cap;  // none: the one every install gets
    bool writable;
    std::string error;
  };
  const Case cases[] = {
      {"says how large it is", 1ull << 30, std::nullopt, false,
       "its zip is broken: its DepotDownloader is too large: it says 1073741824 bytes, more than "
       "268435456"},
      // Counted as it unpacks; a small cap keeps the test quick.
      {"lies about its size", 1000, 8ull << 20, true,
       "its zip is broken: it unpacks to more than 8388608 bytes"},
  };
  const std::string bomb_of_size = testing::bomb_zip("DepotDownloader", piece, 1024, 0);
  EXPECT_LT(bomb_of_size.size(), 8u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bomb = testing::bomb_zip("DepotDownloader", piece, 1024, c.declared);
    TempDir root;
    // A file where the data folder would be: making the tools folder fails at once.
    if (!c.writable) std::ofstream(root / "data") << "in the way";
    const fs::path tools = root / "data" / "tools";
    const testing::ChildRun run = testing::run_in_child(
        [] { testing::bound_child({.file_bytes = 16 << 20, .memory_bytes = 256 << 20}); },
        [&] {
          auto installed = c.cap ? install_depot_archive(tools, bomb, *c.cap)
                                 : install_depot_archive(tools, bomb);
          return installed ? std::string("installed") : installed.error().message();
        });
    testing::expect_light(run, std::string("DepotDownloader archive that ") + c.what);
    EXPECT_EQ(run.result, c.error);
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(tools) || fs::is_empty(tools, ec));
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root.path()), {}),
              fs::exists(tools) ? 2 : (c.writable ? 0 : 1));
  }
}

TEST(FetchError, Texts) {
  EXPECT_EQ(FetchError{FetchError::NoBuild{}}.message(),
            "no DepotDownloader build for this platform");
  EXPECT_EQ(FetchError{FetchError::DownloadFailed{"http status: 503"}}.message(),
            "couldn't download it: http status: 503");
  EXPECT_EQ(FetchError{FetchError::BrokenZip{"Not a zip archive"}}.message(),
            "its zip is broken: Not a zip archive");
  EXPECT_EQ(FetchError{FetchError::SaveFailed{std::make_error_code(std::errc::permission_denied)}}
                .message(),
            "couldn't save it: Permission denied (os error 13)");
}

TEST(DepotAsset, NameAndPathForThisBuild) {
  auto asset = depot_asset_name();
  ASSERT_TRUE(asset);
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(*asset, "DepotDownloader-linux-x64.zip");
  EXPECT_EQ(depot_download_path(*asset),
            "/SteamRE/DepotDownloader/releases/download/DepotDownloader_3.4.0/"
            "DepotDownloader-linux-x64.zip");
#endif
}

}  // namespace
}  // namespace orvik::depot
