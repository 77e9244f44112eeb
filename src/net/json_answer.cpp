/*
 * Turns a response body into a JSON value and looks up members in it, reporting a bad body as a
 * NetError. The short parse_answer forwards to the long one, which checks the nesting depth first
 * and then parses. text_member and flag_member both walk their path through member and test the
 * type at its end, so a missing step and a wrong type look the same to the caller.
 */
#include "net/json_answer.h"

#include <fmt/format.h>

#include "format/json_depth.h"

namespace orvik::net {
namespace {

// nlohmann prefixes its messages with an id in brackets, meaningless to a user.
std::string parser_description(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with('[')) {
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace

std::expected<nlohmann::json, NetError> parse_answer(std::string_view body,
                                                     std::string_view whose) {
  // The null callback becomes an empty std::function, with which the parser keeps every value.
  return parse_answer(body, nullptr, whose);
}

std::expected<nlohmann::json, NetError> parse_answer(std::string_view body,
                                                     const nlohmann::json::parser_callback_t& keep,
                                                     std::string_view whose) {
  if (!format::json_nests_within(body)) {
    return std::unexpected(
        NetError{fmt::format("{} answer isn't JSON: it nests more than {} levels deep", whose,
                             format::kJsonDepthLimit)});
  }
  try {
    return nlohmann::json::parse(body, keep);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(
        NetError{fmt::format("{} answer isn't JSON: {}", whose, parser_description(e))});
  }
}

const nlohmann::json* member(const nlohmann::json& value,
                             std::initializer_list<std::string_view> path) {
  // The result points into `value` itself, so it lasts only as long as that value stays alive and
  // unchanged. An empty path gives `value` back.
  const nlohmann::json* at = &value;
  for (std::string_view name : path) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(name);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

std::optional<std::string> text_member(const nlohmann::json& value,
                                       std::initializer_list<std::string_view> path) {
  const nlohmann::json* at = member(value, path);
  if (at == nullptr || !at->is_string()) return std::nullopt;
  return at->get<std::string>();
}

bool flag_member(const nlohmann::json& value, std::initializer_list<std::string_view> path) {
  const nlohmann::json* at = member(value, path);
  // The type test has to come before get, which throws on another type.
  return at != nullptr && at->is_boolean() && at->get<bool>();
}

std::string missing_text(std::string_view field) {
  return fmt::format("its answer has no {}", field);
}

}  // namespace orvik::net
