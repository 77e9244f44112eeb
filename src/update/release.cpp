/*
 * Fetches the feed and turns its entry for this build's archive into a Release. fetch_latest sorts
 * failures into two kinds: Unreachable when no answer came, BadFeed when the server answered with
 * something unusable. parse_release works on parsed JSON alone and reports plain text, which
 * fetch_latest wraps as BadFeed.
 */
#include "update/release.h"

#include <algorithm>
#include <cctype>

#include "common/try.h"
#include "fmt/format.h"
#include "format/text.h"
#include "net/json_answer.h"
#include "net/request.h"

namespace orvik::update {

namespace {

// Accepts either case; parse_release lower-cases the digest afterwards, as verify compares exact
// text.
bool is_digest(std::string_view text) {
  return text.size() == 64 &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

std::expected<Release, std::string> parse_release(const nlohmann::json& feed) {
  const std::string_view n = kArchiveName;
  // The entry is looked up under "files" by the archive's full name, so a release lacking this
  // build's archive is an error even if it has others.
  const nlohmann::json* entry = net::member(feed, {"files", n});
  if (entry == nullptr || entry->is_null())
    return std::unexpected(fmt::format("the release has no {}", n));
  auto no = [&](std::string_view field) { return fmt::format("{} has no {}", n, field); };

  std::optional<std::string> version_text = net::text_member(*entry, {"version"});
  if (!version_text) return std::unexpected(no("version"));
  const Version version = TRY(Version::from_str(*version_text), [&](const std::string& error) {
    return fmt::format("{}'s version: {}", n, error);
  });

  std::optional<std::string> digest = net::text_member(*entry, {"sha256"});
  if (!digest) return std::unexpected(no("sha256"));
  if (!is_digest(*digest)) return std::unexpected(fmt::format("{} has a bad checksum", n));

  std::optional<std::string> url = net::text_member(*entry, {"url"});
  if (!url) return std::unexpected(no("url"));

  std::ranges::transform(*digest, digest->begin(), format::ascii_lower);
  // The size is optional: a missing, negative, fractional or textual one leaves 0, which turns off
  // the length check in install_archive. The unsigned test comes first because a value above the
  // signed range could look negative when read as int64.
  std::uint64_t size = 0;
  if (const nlohmann::json* given = net::member(*entry, {"size"});
      given != nullptr && given->is_number_integer() &&
      (given->is_number_unsigned() || given->get<std::int64_t>() >= 0)) {
    size = given->get<std::uint64_t>();
  }
  return Release{version, std::move(*url), std::move(*digest), size};
}

std::expected<Release, UpdateError> fetch_latest(std::string_view host) {
  auto unreachable = [&](std::string text) {
    return UpdateError{UpdateError::Unreachable{std::string(host), std::move(text)}};
  };
  auto bad = [](std::string text) { return UpdateError{UpdateError::BadFeed{std::move(text)}}; };
  net::Request request = net::text_request(fmt::format("https://{}/download/latest.json", host));
  // An error status ends the exchange before its body is read.
  request.error_statuses_fail = true;
  auto answer = net::read_text(request);
  if (!answer) {
    // Status failures are told from connection failures by this prefix alone, so it must match the
    // network layer's wording; otherwise they would be reported as Unreachable. "http status: 503"
    // becomes "status 503".
    constexpr std::string_view kStatus = "http status: ";
    const std::string& text = answer.error().text;
    if (text == fmt::format("{}404", kStatus)) {
      return std::unexpected(bad(fmt::format("{} has no Orvik release", host)));
    }
    if (text.starts_with(kStatus)) {
      return std::unexpected(bad(fmt::format("status {}", text.substr(kStatus.size()))));
    }
    return std::unexpected(unreachable(text));
  }
  // Error statuses were handled above; this catches the others, such as 204, which carry no feed.
  if (answer->status != 200) return std::unexpected(bad(fmt::format("status {}", answer->status)));
  const nlohmann::json feed = TRY(net::parse_answer(answer->body),
                                  [&](net::NetError error) { return bad(std::move(error.text)); });
  return TRY(parse_release(feed), bad);
}

}  // namespace orvik::update
