// download_checked of 256 MiB from a loopback HTTPS server, against the floor of doing its two
// jobs apart in the same run: the bare transfer into a null sink, plus `openssl dgst -sha256`
// of the same bytes on disk. Ours streams, hashes and writes in one pass.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "../src/tests/support/https_server.h"
#include "bench_report.h"
#include "fmt/format.h"
#include "launch/wine/distribution.h"
#include "mods/geode_install.h"
#include "net/request.h"
#include "net/sha256.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 256u << 20;
constexpr int kRuns = 3;

// Wall time from the steady clock, so a change of the system time during a run can't distort it.
double seconds_of(auto&& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  // Shared so that the server's handler captures a pointer and not another 256 MiB.
  auto body = std::make_shared<std::string>(kSize, '\0');
  // The fixed seed gives the same bytes, and so the same digest, on each start of the benchmark.
  std::mt19937_64 rng(11);
  // Fills eight bytes at a time. A shorter tail would stay zero, but kSize is a multiple of 8, so
  // there is none.
  for (std::size_t i = 0; i + 8 <= body->size(); i += 8) {
    std::uint64_t v = rng();
    std::memcpy(body->data() + i, &v, 8);
  }
  std::string digest = orvik::net::hex(orvik::net::sha256(*body));

  orvik::testing::HttpsServer server;
  server.http().Get("/wine.tar.xz", [body](const httplib::Request&, httplib::Response& res) {
    res.set_content(*body, "application/octet-stream");
  });
  server.start();
  orvik::testing::TrustServer trust(server.ca_file());

  fs::path dir = fs::temp_directory_path() / "orvik-wine-download-bench";
  fs::create_directories(dir);
  fs::path archive = dir / "wine.tar.xz.part";
  fs::path copy = dir / "same-bytes";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(copy, std::ios::binary).write(body->data(), static_cast<std::streamsize>(kSize));

  orvik::launch::wine::WineArchive source{.address = server.url("/wine.tar.xz"), .sha256 = digest};
  // Both start far above any real time, so the first run replaces them; after that the fastest run
  // counts.
  double ours = 1e9;
  double floor = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    ours = std::min(ours, seconds_of([&] {
                      auto done = orvik::launch::wine::download_checked(source, archive, {});
                      if (!done)
                        std::fprintf(stderr, "download failed: %s\n", done.error().c_str());
                    }));
    // The sink accepts each piece and drops it, leaving only the cost of the transfer, with the
    // same address and cap as the checked download.
    double transfer = seconds_of([&] {
      orvik::net::Request request = orvik::net::download_request(source.address, source.cap);
      auto done = orvik::net::read_pieces(
          request,
          [](std::string_view, std::optional<std::uint64_t>) -> std::expected<void, orvik::net::NetError> {
            return {};
          });
      if (!done) std::fprintf(stderr, "transfer failed: %s\n", done.error().text.c_str());
    });
    // This time includes starting the openssl process, which must be installed for the floor to
    // mean anything.
    double hashing = seconds_of([&] {
      orvik::platform::Command dgst;
      dgst.program = "openssl";
      dgst.args = {"dgst", "-sha256", copy.native()};
      auto done = orvik::platform::run_output(dgst);
      if (!done || !done->status.success()) std::fprintf(stderr, "openssl failed\n");
    });
    // The smallest sum of one run is kept, not the sum of the two smallest parts. Transfers of 1.0
    // and 1.2 s with hashing of 0.9 and 0.5 s give 1.7, not 1.5.
    floor = std::min(floor, transfer + hashing);
    // Each run begins without the archive left by the one before.
    fs::remove(archive);
  }
  bench::report("download_checked 256 MiB", ours, floor, "s");
  fs::remove_all(dir);
}
