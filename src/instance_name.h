#pragma once

#include <fmt/format.h>

#include <compare>
#include <expected>
#include <string>
#include <string_view>

namespace orvik {

// An instance's name, which is also its folder's name: safe as a file name on every system a
// game folder may end up on, Windows included. Holding one is proof that it passed the rules.
class InstanceName {
 public:
  // The error is the message shown to the user. Nothing is trimmed or normalised.
  static std::expected<InstanceName, std::string> from_str(std::string_view text);

  const std::string& as_str() const { return text_; }

  friend bool operator==(const InstanceName&, const InstanceName&) = default;
  friend std::strong_ordering operator<=>(const InstanceName&, const InstanceName&) = default;

 private:
  explicit InstanceName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace orvik

template <>
struct fmt::formatter<orvik::InstanceName> : fmt::formatter<std::string_view> {
  auto format(const orvik::InstanceName& n, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(n.as_str(), ctx);
  }
};
