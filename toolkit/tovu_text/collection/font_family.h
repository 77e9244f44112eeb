#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tovu_text::collection {

// The four generic family kinds, in this order.
enum class GenericFamily : std::uint8_t { SansSerif, Serif, Monospace, SystemUi };

// A named family or a generic kind. Named families compare by their bytes; the collection
// matches them without regard to case.
class FontFamily {
 public:
  FontFamily() : value_(GenericFamily::SansSerif) {}
  FontFamily(GenericFamily kind) : value_(kind) {}  // NOLINT: a kind is a family
  static FontFamily named(std::string_view name) {
    FontFamily f;
    f.value_ = std::make_shared<const std::string>(name);
    return f;
  }

  bool is_generic() const { return std::holds_alternative<GenericFamily>(value_); }
  GenericFamily generic() const { return std::get<GenericFamily>(value_); }
  // The name of a named family; empty for a generic kind.
  std::string_view name() const {
    if (auto* n = std::get_if<std::shared_ptr<const std::string>>(&value_)) return **n;
    return {};
  }

  friend bool operator==(const FontFamily& a, const FontFamily& b) {
    if (a.is_generic() || b.is_generic()) {
      return a.is_generic() && b.is_generic() && a.generic() == b.generic();
    }
    return a.name() == b.name();
  }

 private:
  std::variant<GenericFamily, std::shared_ptr<const std::string>> value_;
};

}  // namespace tovu_text::collection
