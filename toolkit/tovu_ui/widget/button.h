#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/icon.h"
#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// The push button: an optional icon before a caption, reporting its click of this frame.
class Button : public BoundBuilder<Button> {
 public:
  // What a button shows inside its node.
  struct Parts {
    std::string_view caption;  // read when the caption node is built
    std::optional<Icon> icon;

    // The icon node first, then the caption; an empty caption adds no node.
    void show(const ui::Ui& inside, bool wrap) &&;
  };

  explicit Button(std::string_view caption) : caption(caption) {}
  // Shows `caption` without copying it: it must live until the button is built.
  static Button borrowing(std::string_view caption) {
    Button button{std::string_view()};
    button.borrowed_caption = caption;
    return button;
  }
  Button(Button&&) noexcept = default;
  Button& operator=(Button&&) noexcept = default;
  ~Button() { build_if_bound(); }

  Button&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  // The accessible name; also the id's key when the caption is empty.
  Button&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  Button&& height(std::uint32_t px) && {
    own_style.height = layout::Size::fixed(static_cast<float>(px));
    return std::move(*this);
  }
  Button&& muted() && { return std::move(*this).with_variant("muted"); }
  Button&& danger() && { return std::move(*this).with_variant("danger"); }
  Button&& primary() && { return std::move(*this).with_variant("primary"); }
  Button&& icon(Icon i) && {
    icon_.emplace(std::move(i));
    return std::move(*this);
  }
  // The caption wraps over several centred lines.
  Button&& wrap(bool on) && {
    wrap_ = on;
    return std::move(*this);
  }
  Button&& enabled(bool on) && {
    enabled_ = on;
    return std::move(*this);
  }
  Button&& selected(bool on) && {
    selected_ = on;
    return std::move(*this);
  }
  template <class F>
  Button&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response show() { return commit(attachment.take_ui("Button", "button")); }
  bool clicked() { return show().clicked; }
  Response commit(ui::Ui under);
  // Builds the button node and runs `content` with the Ui of its children.
  template <class F>
  Response commit_with(ui::Ui under, F&& content) {
    Opened opened = open(std::move(under));
    std::forward<F>(content)(opened.inside);
    attachment.show_tooltip(opened.outside, opened.response);
    return opened.response;
  }

  style::Style own_style;
  std::string caption;
  std::optional<std::string_view> borrowed_caption;  // shown instead of `caption` when set
  std::optional<std::string> access_name;
  std::optional<style::Variant> variant;
  std::optional<Icon> icon_;
  bool wrap_ = false;
  bool enabled_ = true;
  std::optional<bool> selected_;

 private:
  struct Opened {
    Response response;
    ui::Ui inside;
    ui::Ui outside;
  };
  Opened open(ui::Ui under);
  std::string_view shown_caption() const {
    return borrowed_caption ? *borrowed_caption : std::string_view(caption);
  }
  Button&& with_variant(const char* name) && {
    variant.emplace(name);
    return std::move(*this);
  }
};

}  // namespace tovu_ui::widget
