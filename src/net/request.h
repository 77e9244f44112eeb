#pragma once

// The launcher's one way onto the network: blocking HTTPS GET requests, each with a client of
// its own. Only worker threads call these.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/net_error.h"

namespace orvik::net {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::uint64_t kTextCap = 10ull * 1024 * 1024;
inline constexpr std::uint64_t kDownloadCap = 200ull * 1024 * 1024;
inline constexpr std::chrono::milliseconds kTextTimeout = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds kDownloadTimeout = std::chrono::seconds(300);
inline constexpr int kMaxRedirects = 10;

// The settings of one request. Build it with text_request or download_request and adjust
// what a caller's own table says differently.
struct Request {
  std::string address;  // a complete https address
  QueryPairs query;     // appended in order, each key and value percent-encoded
  std::chrono::milliseconds timeout = kTextTimeout;  // the whole exchange, not per read
  bool error_statuses_fail = false;                  // 400 to 599 fail before the body
  std::uint64_t cap = kTextCap;                      // largest body accepted, in bytes
};

// 30 seconds, error statuses are answers, at most 10 MiB.
Request text_request(std::string address, QueryPairs query = {});
// 300 seconds, error statuses fail, at most `cap` bytes.
Request download_request(std::string address, std::uint64_t cap = kDownloadCap);

struct Answer {
  long status = 0;
  std::string address;  // where the body really came from, after redirects
  std::string body;     // text for read_text, raw bytes for read_bytes, empty for read_pieces
};

// The body whole, as UTF-8 text (invalid bytes replaced).
std::expected<Answer, NetError> read_text(const Request& request);
// The body whole, as bytes.
std::expected<Answer, NetError> read_bytes(const Request& request);

// Called for every piece of the body in order, with the announced length when there is one.
// An error stops the transfer and becomes the request's failure.
using PieceSink = std::function<std::expected<void, NetError>(
    std::string_view piece, std::optional<std::uint64_t> total)>;
// The body in pieces, for bodies too large to hold in memory.
std::expected<Answer, NetError> read_pieces(const Request& request, const PieceSink& sink);

// The failure text of a body over the cap.
std::string over_cap_text(std::uint64_t cap);

// The certificate authorities every request trusts: the system's, unless a CA file is set
// here. Tests hand over the CA of their loopback server; nothing else calls it.
void set_trust_store(std::optional<std::filesystem::path> ca_file);

}  // namespace orvik::net
