// Reading the Geode installer package's Payload (gzip inflate and the cpio walk) beside
// `gzip -dc` of the same bytes and a bare zlib inflate loop that keeps nothing (the floor), and
// checking a 200 MiB download's digest beside `openssl dgst -sha256`, all in one run.

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "mods/geode_install.h"
#include "mods/geode_mac.h"
#include "net/sha256.h"
#include "update/apply.h"

// POSIX leaves this declaration to the program. run_tool hands it to the child, which so gets the
// same environment as the bench.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;

// Library-like bytes: runs of random words from a small vocabulary between stretches of noise,
// so the Payload compresses about as well as real binaries do.
std::string library_bytes(std::size_t size, std::mt19937_64& rng) {
  std::string out;
  out.reserve(size);
  std::vector<std::string> words;
  // The vocabulary: 512 words of 4 to 15 random bytes. Repeats of these words are what deflate can
  // find.
  for (int i = 0; i < 512; ++i) {
    std::string w(4 + rng() % 12, '\0');
    for (char& c : w) c = static_cast<char>(rng());
    words.push_back(std::move(w));
  }
  while (out.size() < size) {
    // About one step in four adds 16 bytes of noise, and the others add a word from the
    // vocabulary.
    if (rng() % 4 == 0) {
      for (int i = 0; i < 16; ++i) out += static_cast<char>(rng());
    } else {
      out += words[rng() % words.size()];
    }
  }
  // The last piece can run past the end by up to 15 bytes; this cuts the result to the exact size.
  out.resize(size);
  return out;
}

// One entry in the old portable cpio format: a 76-byte header of octal digits, the name with its
// NUL, then the data, with no padding between them. The name size counts the NUL, so
// "./resources", 11 characters, is stored as 12, or 000014 in octal.
std::string cpio_entry(std::string_view name, std::string_view data, unsigned mode) {
  return fmt::format("070707{:06o}{:06o}{:06o}{:06o}{:06o}{:06o}{:06o}{:011o}{:06o}{:011o}", 0, 0,
                     mode, 0, 0, 1, 0, 0, name.size() + 1, data.size()) +
         std::string(name) + '\0' + std::string(data);
}

// Compresses in one call. window_bits also picks the wrapper: 15 gives a zlib stream, as the table
// of contents needs, and 31 (15 + 16) gives a gzip member, as the Payload needs.
std::string deflate_all(std::string_view in, int window_bits) {
  z_stream s{};
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is the upper limit for this input, so the single deflate call with Z_FINISH has
  // room to finish. The unused tail is cut off afterwards using total_out.
  std::string out(deflateBound(&s, in.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Appends the low `width` bytes of v, highest first: 28 in 2 bytes becomes 00 1c.
void put_be(std::string& out, std::uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xff);
}

// Builds a minimal xar archive: header, zlib-compressed table of contents, then the heap. The
// Payload is the only file, so its offset, counted from the start of the heap, is 0.
std::string package_of(std::string_view gz) {
  const std::string toc = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xar><toc><file id=\"1\"><data>"
      "<length>{}</length><offset>0</offset></data><name>Payload</name></file></toc></xar>",
      gz.size());
  const std::string compressed = deflate_all(toc, 15);
  std::string out = "xar!";
  // The header's own size: 4 bytes of magic, 2 + 2 for size and version, 8 + 8 for the two table
  // lengths and 4 for the checksum kind make 28. It must change if a field is added.
  put_be(out, 28, 2);
  put_be(out, 1, 2);
  put_be(out, compressed.size(), 8);
  put_be(out, toc.size(), 8);
  // Checksum kind 0 means none, so no digest is stored in the heap ahead of the Payload.
  put_be(out, 0, 4);
  return out + compressed + std::string(gz);
}

// A tool as a child process with an argument vector, its output thrown away.
bool run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order matters: pid is waited for only if the spawn succeeded, and status is read only once
  // waitpid has filled it. Any exit code but 0, or death by a signal, counts as failure.
  return started == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Returns the shortest of kRuns runs, which is the one least disturbed by other load. fn must
// return true; a failed run ends the program, so its time is never reported.
template <class Fn>
double best_seconds(Fn fn) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!fn()) {
      std::fprintf(stderr, "geode_package_bench: a run failed\n");
      std::exit(1);
    }
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Inflates the whole gzip member into one reused buffer: the least any reader must do.
bool bare_inflate(std::string_view gz) {
  // Static, so its 256 KiB are allocated once and not in every run.
  static std::string buffer(1 << 18, '\0');
  z_stream s{};
  inflateInit2(&s, 31);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  s.avail_in = static_cast<uInt>(gz.size());
  int code = Z_OK;
  // inflate returns Z_OK while there is more to do. Each round starts at the front of the buffer
  // again and overwrites the last output. Truncated or damaged input leaves the loop with another
  // code, and the function returns false.
  while (code == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(buffer.data());
    s.avail_out = static_cast<uInt>(buffer.size());
    code = inflate(&s, Z_NO_FLUSH);
  }
  inflateEnd(&s);
  return code == Z_STREAM_END;
}

}  // namespace

int main() {
  // The process id keeps two benches running at once out of each other's files.
  const fs::path root = fs::temp_directory_path() / fmt::format("orvik-geode-bench-{}", ::getpid());
  fs::create_directories(root);
  std::mt19937_64 rng(3104);

  // A Payload of about 100 MiB: the three libraries and a few hundred resources.
  std::string cpio;
  // Modes are octal and carry the file type: 040755 is a directory, 0100755 an executable file and
  // 0100644 a plain one.
  cpio += cpio_entry(".", "", 040755);
  cpio += cpio_entry("./Geode.dylib", library_bytes(40 << 20, rng), 0100755);
  cpio += cpio_entry("./GeodeBootstrapper.dylib", library_bytes(4 << 20, rng), 0100755);
  cpio += cpio_entry("./libfmod.dylib", library_bytes(16 << 20, rng), 0100755);
  cpio += cpio_entry("./resources", "", 040755);
  for (int i = 0; i < 400; ++i) {
    cpio += cpio_entry(fmt::format("./resources/sprite{}.png", i), library_bytes(100 << 10, rng),
                       0100644);
  }
  // An entry with this name marks the end of a cpio archive.
  cpio += cpio_entry("TRAILER!!!", "", 0);
  const std::string gz = [&] {
    std::string raw = deflate_all(cpio, 31);
    return raw;
  }();
  const std::string package = package_of(gz);
  // The temporary stream closes at the end of the statement, so the file is complete before gzip
  // opens it.
  std::ofstream(root / "Payload.gz", std::ios::binary) << gz;
  const double mib = static_cast<double>(cpio.size()) / (1 << 20);

  const double ours = best_seconds([&] {
    auto files = orvik::mods::pkg_payload(package);
    // 403 is the 3 libraries plus the 400 sprites; the two directories and the trailer aren't
    // counted. Change it along with the entries above.
    return files && files->size() == 403;
  });
  // This time includes starting the process and reading the file, while pkg_payload works on bytes
  // already in memory.
  const double gzip_dc = best_seconds([&] {
    return run_tool({"gzip", "-dc", (root / "Payload.gz").string()});
  });
  const double floor = best_seconds([&] { return bare_inflate(gz); });
  bench::report(fmt::format("installer Payload {:.0f} MiB vs gzip -dc", mib), ours * 1e3,
                gzip_dc * 1e3, "ms");
  bench::report(fmt::format("installer Payload {:.0f} MiB vs bare inflate", mib), ours * 1e3,
                floor * 1e3, "ms");

  // A 200 MiB download checked against its digest.
  const std::string download = library_bytes(200 << 20, rng);
  // Computed outside the timing, so the runs below measure only verify, which must accept this
  // digest for the bench to go on.
  const std::string digest = orvik::net::hex(orvik::net::sha256(download));
  std::ofstream(root / "download.bin", std::ios::binary) << download;
  const double verify = best_seconds([&] { return orvik::update::verify(download, digest); });
  const double openssl = best_seconds([&] {
    return run_tool({"openssl", "dgst", "-sha256", (root / "download.bin").string()});
  });
  bench::report("verify 200 MiB vs openssl dgst -sha256", verify * 1e3, openssl * 1e3, "ms");

  // With an error code, a failed cleanup doesn't throw and the bench still ends normally.
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
