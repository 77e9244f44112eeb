#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/style/style.h"
#include "tovu_ui/ui/self_move.h"
#include "tovu_ui/widget/scroll_area/facts.h"
#include "tovu_ui/widget/scroll_bar.h"

namespace tovu_ui::widget {

class OpenScrollArea;

// Content that may be larger than its room, moved by wheel, touch, keys and bars. Its
// ScrollState lives in memory under the area id mixed with "scroll".
class ScrollArea {
 public:
  ScrollArea(ui::Ui ui, Id id) : ui(std::move(ui)), id(id) {}
  ScrollArea(const ScrollArea&) = default;
  ScrollArea& operator=(const ScrollArea&) = default;
  ScrollArea(ScrollArea&&) noexcept = default;
  ScrollArea& operator=(ScrollArea&& other) noexcept {
    return ui::move_assign(*this, std::move(other));
  }

  ScrollArea&& name(std::string_view text) && {
    name_.emplace(text);
    return std::move(*this);
  }
  ScrollArea&& axes(ScrollAxes a) && {
    axes_ = a;
    return std::move(*this);
  }
  ScrollArea&& bars(BarStyle b) && {
    bars_ = b;
    return std::move(*this);
  }
  ScrollArea&& focusable(bool f) && {
    focusable_ = f;
    return std::move(*this);
  }
  ScrollArea&& fit_width(bool f) && {
    fit_width_ = f;
    return std::move(*this);
  }
  ScrollArea&& fit_height(bool f) && {
    fit_height_ = f;
    return std::move(*this);
  }
  template <class F>
  ScrollArea&& style(F&& edit) && {
    own_style = std::forward<F>(edit)(std::move(own_style));
    return std::move(*this);
  }

  OpenScrollArea begin() &&;
  // begin, the content callback with the content Ui, end.
  template <class F>
  Response show(F&& content) &&;

  style::Style own_style;
  std::optional<std::string> name_;
  ui::Ui ui;
  Id id;
  access::AccessRole role = access::AccessRole::ScrollArea;
  bool focusable_ = true;
  bool fit_width_ = false;
  bool fit_height_ = false;
  ScrollAxes axes_ = ScrollAxes::Vertical;
  BarStyle bars_ = BarStyle::Classic;
};

// An area between begin and end: the caller's widgets go under `content`.
class OpenScrollArea {
 public:
  // Keys, scroll-to requests, the tab-stop rule and the bars; the area's response.
  Response end() &&;

  ui::Ui viewport;
  ui::Ui content;
  BarLayout bars;
  Response response;
  scroll_area::ScrollFacts facts;
  Id id;
  Senses senses;
  bool first_pass = false;
  ScrollAxes axes = ScrollAxes::Vertical;
  BarStyle bar_style = BarStyle::Classic;
};

template <class F>
Response ScrollArea::show(F&& content) && {
  OpenScrollArea open = std::move(*this).begin();
  std::forward<F>(content)(open.content);
  return std::move(open).end();
}

namespace scroll_area {

Id state_id(Id area);

// What one build of a frame does to the remembered state before the nodes are built: the
// maximum from `limit`, and on the first pass the wheel, touch, bars and one physics step.
struct StateInput {
  Vec2 limit;
  bool laid_out = false;  // the area had a layout last frame
  ScrollAxes axes = ScrollAxes::Vertical;
  bool first_pass = false;
  Duration now{};
  bool reduced_motion = false;
};
void update_state(scroll::ScrollState& state, const StateInput& in, const ScrollFacts& facts,
                  const BarLayout& bars);

}  // namespace scroll_area

}  // namespace tovu_ui::widget
