/*
 * Gathers text, style, variant and level in a move-only builder that the label's text node code
 * later reads. The destructor builds the heading if it is bound.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/label.h"

namespace tovu_ui::widget {

// A title with a heading level for accessibility; wraps like a label.
class Heading : public BoundBuilder<Heading> {
 public:
  // Copies the text, so the caller's view need not outlive this call.
  explicit Heading(std::string_view text) : text(text) {}
  Heading(Heading&&) noexcept = default;
  Heading& operator=(Heading&&) noexcept = default;
  ~Heading() { build_if_bound(); }

  Heading&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  Heading&& level(std::uint8_t l) && {
    heading_level = l;
    return std::move(*this);
  }
  template <class F>
  Heading&& style(F&& make) && {
    // The style moves through `make` and its result replaces it, so `make` must return the style
    // it was given to keep earlier settings.
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response commit(ui::Ui under);

  style::Style own_style;
  std::string text;
  std::optional<style::Variant> variant;
  std::uint8_t heading_level = 1;
};

}  // namespace tovu_ui::widget
