#include "mods/geode_index.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What a value of the answer is to the page.
enum class IndexPart : std::uint8_t {
  Answer,
  Payload,
  List,
  Mod,
  Versions,
  Version,
  Developers,
  Developer,
  Leaf,    // a text or a number the page reads
  Shell,   // a container where the page reads something else: its type alone is kept
  Unused,  // dropped
};

bool holds_members(IndexPart part) {
  switch (part) {
    case IndexPart::Answer:
    case IndexPart::Payload:
    case IndexPart::Mod:
    case IndexPart::Version:
    case IndexPart::Developer:
      return true;
    default:
      return false;
  }
}

bool holds_elements(IndexPart part) {
  return part == IndexPart::List || part == IndexPart::Versions || part == IndexPart::Developers;
}

IndexPart member_part(IndexPart object, std::string_view key) {
  struct Member {
    IndexPart object;
    std::string_view key;
    IndexPart part;
  };
  static constexpr Member kRead[] = {
      {IndexPart::Answer, "error", IndexPart::Leaf},
      {IndexPart::Answer, "payload", IndexPart::Payload},
      {IndexPart::Payload, "data", IndexPart::List},
      {IndexPart::Payload, "count", IndexPart::Leaf},
      {IndexPart::Mod, "id", IndexPart::Leaf},
      {IndexPart::Mod, "versions", IndexPart::Versions},
      {IndexPart::Mod, "developers", IndexPart::Developers},
      {IndexPart::Mod, "download_count", IndexPart::Leaf},
      {IndexPart::Version, "name", IndexPart::Leaf},
      {IndexPart::Version, "description", IndexPart::Leaf},
      {IndexPart::Version, "version", IndexPart::Leaf},
      {IndexPart::Developer, "display_name", IndexPart::Leaf},
      {IndexPart::Developer, "username", IndexPart::Leaf},
  };
  for (const Member& m : kRead) {
    if (m.object == object && m.key == key) return m.part;
  }
  return IndexPart::Unused;
}

// Keeps, while the answer is parsed, only what the page reads: the members it names, the first
// page of mods that can be read, each mod's first version and its first developers. The
// parser looks through a container's kept values each time an object in it ends, so a long
// container kept whole would take time growing with the square of its length.
class IndexAnswerFilter {
 public:
  bool keep(int at, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    const auto depth = static_cast<std::size_t>(at);
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        return open(depth, event == Event::array_start);
      case Event::key:
        if (depth == 0 || !holds_members(levels_[depth - 1].part)) return false;
        levels_[depth - 1].member =
            member_part(levels_[depth - 1].part, parsed.get_ref<const std::string&>());
        return levels_[depth - 1].member != IndexPart::Unused;
      case Event::value:
        // A member's fate was decided by its key; answering false here would leave the
        // parser's record of that key behind.
        return depth == 0 || !levels_[depth - 1].array || scalar_element(levels_[depth - 1]);
      case Event::object_end:
        if (levels_[depth].part != IndexPart::Mod) return true;
        if (!index_mod(parsed)) return false;
        ++readable_;
        return true;
      case Event::array_end:
        return true;
    }
    return true;
  }

 private:
  struct Level {
    IndexPart part = IndexPart::Unused;
    bool array = false;
    std::size_t kept = 0;                  // elements kept so far
    IndexPart member = IndexPart::Unused;  // the part of the member whose key came last
  };

  bool open(std::size_t depth, bool array) {
    IndexPart part = IndexPart::Answer;
    if (depth > 0) {
      Level& parent = levels_[depth - 1];
      part = parent.array ? element_part(parent, array) : parent.member;
      if (parent.part == IndexPart::Shell || parent.part == IndexPart::Unused) {
        part = IndexPart::Unused;
      }
    }
    if (part == IndexPart::List) readable_ = 0;
    // A container where the page expects the other kind, or a text, is kept empty.
    if (part != IndexPart::Unused && (array ? !holds_elements(part) : !holds_members(part))) {
      part = IndexPart::Shell;
    }
    levels_.resize(depth + 1);
    levels_[depth] = Level{part, array};
    return part != IndexPart::Unused;
  }

  IndexPart element_part(Level& list, bool array) {
    switch (list.part) {
      case IndexPart::List:
        // Past the page, and lists where mods belong, hold nothing the page reads.
        if (array || readable_ == kIndexPageSize) return IndexPart::Unused;
        return IndexPart::Mod;
      case IndexPart::Versions:
        if (list.kept++ > 0) return IndexPart::Unused;
        return array ? IndexPart::Shell : IndexPart::Version;
      case IndexPart::Developers:
        if (array || list.kept == kIndexDevelopersKept) return IndexPart::Unused;
        ++list.kept;
        return IndexPart::Developer;
      default:
        return IndexPart::Unused;
    }
  }

  // A text, number, flag or null in a list.
  bool scalar_element(Level& list) {
    // Only a mod's first version is read, whatever it is; a mod or a developer is an object.
    return list.part == IndexPart::Versions && list.kept++ == 0;
  }

  std::vector<Level> levels_;
  std::size_t readable_ = 0;  // mods kept in the list being read
};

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
  IndexAnswerFilter filter;
  const json::parser_callback_t keep = [&filter](int depth, json::parse_event_t event,
                                                 json& parsed) {
    return filter.keep(depth, event, parsed);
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
