#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/shown.h"

namespace tovu_ui::widget {

using tovu_core::geom::Rect;
using ui::Ui;

namespace modal {

// The panel's style: limited to the viewport less the margins, pinned at a window anchor,
// spanning the width when asked; the caller's own style wins.
style::Style dialog_style(style::Anchor anchor, bool full_width, const Rect& viewport, float margin,
                          const style::Style& own);

}  // namespace modal

// A titled panel over a scrim, shown while the caller's boolean is true; closing writes false.
struct Modal {
  // The id is the call site, counted for repeats.
  Modal(Ui ui, Id call_site, bool& open);

  style::Style style;
  std::optional<std::string> title;
  std::optional<std::string> name;  // names the dialog instead of the title
  Ui ui;
  bool* open;
  Id id;
  bool full_width = false;
  bool close_on_scrim_click = true;
  bool close_on_escape = true;
  style::Anchor anchor = style::Anchor::Center;

  Modal&& with_title(std::string_view text) && {
    title.emplace(text);
    return std::move(*this);
  }
  template <class F>
  Modal&& with_style(F&& make) && {
    style = std::forward<F>(make)(std::exchange(style, style::Style{}));
    return std::move(*this);
  }

  template <class R>
  using Shown = widget::Shown<R>;

  template <class F>
  Shown<ContentResult<F>> show(F&& content) && {
    std::optional<Opened> opened = begin_show();
    return run_content(opened, closed_response_, content,
                       [this](Opened& o) { return finish_show(o); });
  }

 private:
  struct Opened {
    Ui inner;
    Response response;
    bool opened_now = false;
    bool changed_this_frame = false;
  };
  std::optional<Opened> begin_show();
  Response finish_show(Opened& opened);
  Response closed_response_;
};

namespace modal {

Id scrim_id(Id modal);

}  // namespace modal

}  // namespace tovu_ui::widget
