#pragma once

// Reading a web answer as JSON, leniently: a member of the wrong type counts as absent.

#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "net/net_error.h"

namespace orvik::net {

// The whole body as one JSON value, or "{whose} answer isn't JSON: {}" with the parser's
// description of the fault.
std::expected<nlohmann::json, NetError> parse_answer(std::string_view body,
                                                        std::string_view whose = "its");
// As parse_answer, with the parser's callback deciding which values are kept: a long answer
// need not be held whole to read a part of it.
std::expected<nlohmann::json, NetError> parse_answer(std::string_view body,
                                                     const nlohmann::json::parser_callback_t& keep,
                                                     std::string_view whose = "its");

// The value reached by looking the names up in turn, or null when a step is missing or is
// not an object.
const nlohmann::json* member(const nlohmann::json& value,
                             std::initializer_list<std::string_view> path);
// The text at the path; absent when missing or not a text.
std::optional<std::string> text_member(const nlohmann::json& value,
                                       std::initializer_list<std::string_view> path);
// The flag at the path; false when missing or not a boolean.
bool flag_member(const nlohmann::json& value, std::initializer_list<std::string_view> path);

// "its answer has no {}": a required text is absent.
std::string missing_text(std::string_view field);

}  // namespace orvik::net
