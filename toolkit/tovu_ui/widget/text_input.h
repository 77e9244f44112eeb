#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// The editable text field, bound to a string the caller owns and edits in place. It keeps only
// its edit state and field memory between frames, never a copy of the text.
class TextInput : public BoundBuilder<TextInput> {
 public:
  explicit TextInput(std::string& text) : text_(&text) {}
  TextInput(TextInput&&) noexcept = default;
  TextInput& operator=(TextInput&&) noexcept = default;
  ~TextInput() { build_if_bound(); }

  TextInput&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  // Shown while the text is empty; also the accessible name and id key of last resort.
  // Out of line: inlined into a caller's temporary, GCC warns its optional may be uninitialized.
  TextInput&& placeholder(std::string_view text) &&;
  // The accessible name; the id's key when there is no label.
  TextInput&& name(std::string_view text) && {
    name_.emplace(text);
    return std::move(*this);
  }
  // The same, read when the field is committed instead of copied: the text must live until
  // then (a literal, or a text the screen keeps).
  TextInput&& name_view(std::string_view text) && {
    name_view_ = text;
    return std::move(*this);
  }
  // A caption before the field, in a row of its own.
  TextInput&& label(std::string_view text) && {
    label_.emplace(text);
    return std::move(*this);
  }
  TextInput&& width(layout::Size size) && {
    own_style.width = size;
    return std::move(*this);
  }
  template <class F>
  TextInput&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }
  TextInput&& variant(style::Variant v) && {
    variant_.emplace(std::move(v));
    return std::move(*this);
  }
  // At most this many grapheme clusters; what does not fit is cut from inserted text.
  TextInput&& max_length(std::uint64_t clusters) && {
    max_length_ = clusters;
    return std::move(*this);
  }
  // Visible lines: a fixed height, and a multi-line field then scrolls.
  TextInput&& rows(std::uint32_t lines) && {
    rows_ = lines;
    return std::move(*this);
  }
  TextInput&& multiline(bool on = true) && {
    multiline_ = on;
    return std::move(*this);
  }
  TextInput&& password(bool on = true) && {
    password_ = on;
    return std::move(*this);
  }
  // Shows a password field's text.
  TextInput&& reveal(bool on = true) && {
    reveal_ = on;
    return std::move(*this);
  }
  TextInput&& read_only(bool on = true) && {
    read_only_ = on;
    return std::move(*this);
  }
  // Focus that does not come from a press on the field selects the whole text.
  TextInput&& select_all_on_focus(bool on = true) && {
    select_all_on_focus_ = on;
    return std::move(*this);
  }
  TextInput&& enabled(bool on) && {
    enabled_ = on;
    return std::move(*this);
  }

  Response show() { return commit(attachment.take_ui("TextInput", "text_input")); }
  // True in the frame the user submitted the field.
  bool submitted() { return show().submitted; }
  Response commit(ui::Ui under);

  style::Style own_style;
  std::optional<std::string> placeholder_;
  std::optional<std::string> label_;
  std::optional<std::string> name_;
  std::optional<std::string_view> name_view_;  // taken when `name_` is not set
  std::optional<style::Variant> variant_;
  std::optional<std::uint64_t> max_length_;
  std::optional<std::uint32_t> rows_;
  bool multiline_ = false;
  bool password_ = false;
  bool reveal_ = false;
  bool read_only_ = false;
  bool select_all_on_focus_ = false;
  bool enabled_ = true;

 private:
  Response build(const ui::Ui& under, Id id);

  std::string* text_;
};

}  // namespace tovu_ui::widget
