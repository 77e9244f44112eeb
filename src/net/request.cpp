/*
 * Runs blocking HTTPS GET requests through libcurl and hands the body on piece by piece. read_text
 * and read_bytes go through read_whole, whose sink gathers the pieces in a string, while
 * read_pieces gives the caller's sink straight to perform. During the transfer curl calls on_body,
 * which checks status and size and notes in a Transfer why it stopped; perform then turns that
 * note into the request's error. The CA file override is the only changeable state that requests
 * share, and a mutex guards it.
 */
#include "net/request.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "format/text.h"
#include "net/libraries.h"

namespace orvik::net {
namespace {

constexpr const char* user_agent = "orvik";

// Never destroyed: a worker's request may still read it while the process exits.
struct TrustOverride {
  std::mutex mutex;
  std::optional<std::filesystem::path> ca_file;
};
TrustOverride& trust_override() {
  static auto* const state = new TrustOverride;
  return *state;
}

// Returns a copy made under the lock, so a request can go on using its path while set_trust_store
// replaces the shared one.
std::optional<std::filesystem::path> trust_store() {
  TrustOverride& trust = trust_override();
  std::lock_guard lock(trust.mutex);
  return trust.ca_file;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

std::string escape(CURL* curl, std::string_view text) {
  // Curl takes a length of 0 to mean "measure with strlen", so even an empty view must point at
  // terminated text, as the std::string keys and values passed here do. The result is curl's
  // memory and goes back through curl_free.
  char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

std::string full_address(CURL* curl, const Request& request) {
  std::string address = request.address;
  // /list with q = "a b" and n = "2" becomes /list?q=a%20b&n=2. An address that already holds a
  // '?' gets '&' from the first pair on.
  char separator = address.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [key, value] : request.query) {
    address += separator;
    address += escape(curl, key);
    address += '=';
    address += escape(curl, value);
    separator = '&';
  }
  return address;
}

// Every request passes through here once: it sets the launcher's one header. The client
// sends it again on every redirect and never adds a second one.
void with_user_agent(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
}

bool is_error_status(long status) {
  return status >= 400 && status <= 599;
}

// What on_body knows about one request. The pointers are borrowed from perform, which keeps their
// targets alive during the transfer. failed_status, over_cap and sink_error are the reasons for
// stopping; on_body sets one and ends the transfer at once.
struct Transfer {
  CURL* curl = nullptr;
  const Request* request = nullptr;
  const PieceSink* sink = nullptr;
  bool started = false;
  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  bool over_cap = false;
  std::optional<long> failed_status;
  std::optional<NetError> sink_error;
};

// Only the final answer's body reaches this: the bodies of followed redirects are skipped.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // The headers are complete when the first piece arrives, so the status and the announced length
  // are judged here, once, before the sink sees a byte.
  if (!t.started) {
    t.started = true;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (t.request->error_statuses_fail && is_error_status(status)) {
      t.failed_status = status;
      // Taking fewer bytes than offered makes curl abort with a write error; the reason noted
      // above tells perform what really happened.
      return 0;
    }
    // Curl reports -1 for an unknown length, which leaves `total` empty.
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) t.total = static_cast<std::uint64_t>(length);
    if (t.total && *t.total > t.request->cap) {
      t.over_cap = true;
      return 0;
    }
  }
  // Counted as it streams: an absent or wrong length announces nothing we rely on.
  if (n > t.request->cap - t.received) {
    t.over_cap = true;
    return 0;
  }
  // `received` never passes the cap, so the subtraction above can't wrap around. With a cap of 100
  // and 90 received, a piece of 10 still fits and one of 11 is refused.
  t.received += n;
  if (auto taken = (*t.sink)(std::string_view(data, n), t.total); !taken) {
    t.sink_error = std::move(taken.error());
    return 0;
  }
  return n;
}

std::expected<Answer, NetError> perform(const Request& request, const PieceSink& sink) {
  // Has to come before curl_easy_init, which would otherwise do curl's global set-up itself.
  init_libraries();
  CurlHandle handle(curl_easy_init());
  if (!handle) return std::unexpected(NetError{"couldn't start the HTTP client"});
  CURL* curl = handle.get();

  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.curl = curl;
  transfer.request = &request;
  transfer.sink = &sink;
  const std::string address = full_address(curl, request);
  const auto ca_file = trust_store();

  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // Keeps curl from using signals for its timeouts, since signals act on the whole process and
  // requests run on worker threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Outside addresses are https only, redirects included.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The file takes the place of the default bundle, and the null path drops the default
  // certificate directory, so the system's authorities don't count beside it.
  if (ca_file) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file->c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  // Zero would mean no limit at all to the client.
  const long timeout_ms = std::max<long>(1, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  with_user_agent(curl);

  // Blocks until the exchange ends. on_body runs inside this call on the same thread, so
  // `transfer` needs no lock.
  const CURLcode code = curl_easy_perform(curl);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The reasons noted by on_body are looked at before `code`: each of them also makes curl return
  // a write error, whose general wording would hide the cause.
  if (transfer.failed_status) {
    return std::unexpected(NetError{fmt::format("http status: {}", *transfer.failed_status)});
  }
  if (transfer.over_cap) return std::unexpected(NetError{over_cap_text(request.cap)});
  if (transfer.sink_error) return std::unexpected(std::move(*transfer.sink_error));
  if (code != CURLE_OK) {
    if (error_buffer[0] != '\0') return std::unexpected(NetError{error_buffer});
    return std::unexpected(NetError{curl_easy_strerror(code)});
  }
  // An error status with an empty body never reached on_body.
  if (request.error_statuses_fail && is_error_status(status)) {
    return std::unexpected(NetError{fmt::format("http status: {}", status)});
  }

  Answer answer;
  answer.status = status;
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  // Curl owns the text behind `effective` and frees it with the handle, so it is copied into the
  // answer here.
  answer.address = effective != nullptr ? effective : address;
  return answer;
}

std::expected<Answer, NetError> read_whole(const Request& request) {
  std::string body;
  auto answer = perform(request,
                        [&](std::string_view piece,
                            std::optional<std::uint64_t> total) -> std::expected<void, NetError> {
                          // Reserves once, before the first append. on_body has already refused a
                          // length above the cap, so an announced length can't reserve more than
                          // that.
                          if (body.empty() && total) body.reserve(*total);
                          body.append(piece);
                          return {};
                        });
  if (answer) answer->body = std::move(body);
  return answer;
}

}  // namespace

// A 404 comes back as an Answer with its status and body, so callers have to look at the status
// themselves.
Request text_request(std::string address, QueryPairs query) {
  return Request{.address = std::move(address),
                 .query = std::move(query),
                 .timeout = kTextTimeout,
                 .error_statuses_fail = false,
                 .cap = kTextCap};
}

Request download_request(std::string address, std::uint64_t cap) {
  return Request{.address = std::move(address),
                 .query = {},
                 .timeout = kDownloadTimeout,
                 .error_statuses_fail = true,
                 .cap = cap};
}

std::expected<Answer, NetError> read_text(const Request& request) {
  auto answer = read_whole(request);
  // Checked on the whole body, because a character of several bytes may be split between two
  // pieces. Valid text is left as it is.
  if (answer && !format::is_utf8(answer->body)) answer->body = format::lossy_utf8(answer->body);
  return answer;
}

std::expected<Answer, NetError> read_bytes(const Request& request) {
  return read_whole(request);
}

std::expected<Answer, NetError> read_pieces(const Request& request, const PieceSink& sink) {
  return perform(request, sink);
}

std::string over_cap_text(std::uint64_t cap) {
  return fmt::format("the response body is larger than request limit: {}", cap);
}

// Affects requests that start afterwards; a running one keeps the copy it took. An empty value
// brings back the default authorities.
void set_trust_store(std::optional<std::filesystem::path> ca_file) {
  TrustOverride& trust = trust_override();
  std::lock_guard lock(trust.mutex);
  trust.ca_file = std::move(ca_file);
}

}  // namespace orvik::net
