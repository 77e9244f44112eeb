#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// A run of text, shown when the statement that made it ends.
class Label : public BoundBuilder<Label> {
 public:
  // Unbound: builds nothing until bound (ui.add).
  explicit Label(std::string_view text) : text(text) {}
  // Shows `text` without copying it: it must live until the label is built.
  static Label borrowing(std::string_view text) {
    Label label{std::string_view()};
    label.borrowed_text = text;
    return label;
  }
  Label(Label&&) noexcept = default;
  Label& operator=(Label&&) noexcept = default;
  ~Label() { build_if_bound(); }

  Label&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  Label&& tooltip(std::string_view t) && {
    attachment.tooltip.emplace(t);
    return std::move(*this);
  }
  // The same without a copy: the text is read when the label is committed and must live until
  // then. Also on a named label, which a screen styles field by field.
  Label& tooltip_kept(std::string_view t) & {
    attachment.tooltip.reset();
    attachment.tooltip_view = t;
    return *this;
  }
  Label&& tooltip_kept(std::string_view t) && { return std::move(tooltip_kept(t)); }
  Label&& font_size(std::int32_t px) && {
    own_style.font_size = static_cast<float>(px);
    return std::move(*this);
  }
  Label&& muted() && {
    variant.emplace("muted");
    return std::move(*this);
  }
  // One line, cut with an ellipsis; also on a named label.
  Label& truncate() & {
    wrap = false;
    own_style.max_lines = 1;
    own_style.ellipsis = true;
    return *this;
  }
  Label&& truncate() && { return std::move(truncate()); }
  // At most `count` lines, the last cut with an ellipsis; the wrap setting stays. A count of 0
  // is the layout's "no limit": the whole text shows.
  Label&& max_lines(std::uint64_t count) && {
    own_style.max_lines = count;
    own_style.ellipsis = true;
    return std::move(*this);
  }
  template <class F>
  Label&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response commit(ui::Ui under);

  style::Style own_style;
  std::string text;
  std::optional<std::string_view> borrowed_text;  // shown instead of `text` when set
  std::optional<style::Variant> variant;
  bool wrap = true;
};

// The one node of a label or heading: keyed by its text, named by it, hovering only for a
// tooltip.
struct TextNode {
  style::WidgetKind kind;
  access::AccessRole role;
  std::uint8_t level = 0;
  bool wrap = true;
};
// The text is read, not kept: the frame writes it into storage of its own. The style and
// variant are taken by reference to save a move of each for every label.
Response commit_text_node(Attachment& attachment, const ui::Ui& under, std::string_view text,
                          style::Style&& own_style, std::optional<style::Variant>&& variant,
                          const TextNode& node);

}  // namespace tovu_ui::widget
