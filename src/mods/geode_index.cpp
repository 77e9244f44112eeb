#include "mods/geode_index.h"

#include "common/try.h"
#include "format/text.h"
#include "mods/geode_mod_install.h"
#include "net/json_answer.h"

namespace orvik::mods {
namespace {

using json = nlohmann::json;

GeodeError server_error(std::string text) {
  return {GeodeError::Server{std::move(text)}};
}

// A count only as a non-negative JSON integer; anything else is 0.
std::uint64_t count_of(const json* value) {
  return value != nullptr && value->is_number_unsigned() ? value->get<std::uint64_t>() : 0;
}

}  // namespace

std::expected<IndexPage, GeodeError> search_geode_index(const gd::GdVersion& gd, bool mac,
                                                        std::string_view query, std::uint32_t page,
                                                        const GeodeServer& server) {
  net::QueryPairs pairs{{"gd", server_gd(gd)},
                        {"platforms", std::string(api_platform(mac))},
                        {"page", std::to_string(page)},
                        {"per_page", std::to_string(kIndexPageSize)},
                        {"sort", "downloads"}};
  if (auto text = format::trim_white_space(query); !text.empty()) {
    pairs.emplace_back("query", std::string(text));
  }
  const std::string body = TRY(get_text(server.api + "/mods", std::move(pairs)));
  // A page holds what was asked for and no more, however long the list that came back: the
  // mods past the page are dropped as they are read, so a huge answer is never held parsed.
  std::string keys[3];  // the member being read at each of the first levels
  std::size_t readable = 0;
  const json::parser_callback_t keep = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth < 3) {
      keys[depth] = parsed.get<std::string>();
      return true;
    }
    const bool listed_mod =
        depth == 3 && keys[1] == "payload" && keys[2] == "data" &&
        (event == json::parse_event_t::object_end || event == json::parse_event_t::array_end ||
         event == json::parse_event_t::value);
    if (!listed_mod) return true;
    if (readable == kIndexPageSize || !index_mod(parsed)) return false;
    ++readable;
    return true;
  };
  const json answer =
      TRY(net::parse_answer(body, keep), [](net::NetError e) { return server_error(e.message()); });
  if (auto error = net::text_member(answer, {"error"}); error && !error->empty()) {
    return std::unexpected(server_error(std::move(*error)));
  }
  const json* data = net::member(answer, {"payload", "data"});
  if (data == nullptr || !data->is_array()) {
    return std::unexpected(server_error("its answer has no list of mods"));
  }
  IndexPage out;
  for (const json& element : *data) {
    if (out.mods.size() == kIndexPageSize) break;
    if (auto mod = index_mod(element)) out.mods.push_back(std::move(*mod));
  }
  out.total = count_of(net::member(answer, {"payload", "count"}));
  return out;
}

std::optional<IndexMod> index_mod(const json& element) {
  const json* versions = net::member(element, {"versions"});
  if (versions == nullptr || !versions->is_array() || versions->empty()) return std::nullopt;
  const json& first = versions->front();

  IndexMod out;
  if (const json* developers = net::member(element, {"developers"});
      developers != nullptr && developers->is_array()) {
    for (const json& developer : *developers) {
      auto name = net::text_member(developer, {"display_name"});
      if (!name) name = net::text_member(developer, {"username"});
      if (name) out.developers.push_back(std::move(*name));
    }
  }
  auto id = net::text_member(element, {"id"});
  if (!id) return std::nullopt;
  out.id = std::move(*id);
  out.name = net::text_member(first, {"name"}).value_or(out.id);
  // Blank means none; otherwise the text stays as the author wrote it.
  if (auto description = net::text_member(first, {"description"});
      description && !format::trim_white_space(*description).empty()) {
    out.description = std::move(description);
  }
  auto version = net::text_member(first, {"version"});
  if (!version) return std::nullopt;
  out.version = std::move(*version);
  out.download_count = count_of(net::member(element, {"download_count"}));
  return out;
}

}  // namespace orvik::mods
