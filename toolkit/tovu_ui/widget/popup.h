#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/shown.h"

// [SECTION] records kept in memory
// [SECTION] the popup builder

namespace tovu_ui::widget {

using tovu_core::geom::Rect;
using ui::Ui;

// [SECTION] records kept in memory

namespace popup {

// The open state of a popup without an open binding.
struct PopupMemory {
  enum : std::uint8_t { kClosed = 0, kOpen = 1, kUnset = 2 };
  std::uint8_t state = kUnset;
};

// What focus does when a popup opens and closes.
enum class PopupFocus : std::uint8_t {
  Keep = 0,   // untouched
  Trap = 1,   // remembered, moved in, kept inside, given back
  Enter = 2,  // moved in, nothing more
};

}  // namespace popup

// [SECTION] the popup builder

// A panel floating beside its anchor in the overlay layer. Its content runs only while it is
// open; the open state lives in memory or in the caller's boolean.
struct Popup {
  Popup(Ui ui, Id id) : ui(std::move(ui)), id(id) {}

  std::optional<Id> anchor;
  Rect anchor_rect;  // the anchor's layout rectangle in the previous frame; zero when unknown
  bool anchor_clicked = false;
  std::optional<Id> parent;  // the overlay it belongs to
  style::Style style;
  std::optional<std::string> name;
  std::optional<style::Variant> variant;
  Ui ui;
  Id id;
  bool* open_binding = nullptr;
  access::AccessRole role = access::AccessRole::None;
  bool in_place = false;
  bool restore_focus = false;
  popup::PopupFocus focus = popup::PopupFocus::Trap;
  std::optional<bool> close_on_outside_press;
  overlay::Side side = overlay::Side::Below;
  overlay::Align align = overlay::Align::Start;

  // Anchored to a widget; the id comes from the call site and the anchor.
  static Popup against_widget(Ui ui, Id call_site, const Response& anchor);
  // Anchored to a widget under an id the caller made.
  static Popup anchored(Ui ui, Id id, const Response& anchor);
  // Anchored to a rectangle; the id is the call site, counted for repeats.
  static Popup against_rect(Ui ui, Id call_site, const Rect& rect);

  Popup&& with_name(std::string_view text) && {
    name.emplace(text);
    return std::move(*this);
  }
  Popup&& with_variant(style::Variant v) && {
    variant = std::move(v);
    return std::move(*this);
  }
  template <class F>
  Popup&& with_style(F&& make) && {
    style = std::forward<F>(make)(std::exchange(style, style::Style{}));
    return std::move(*this);
  }

  struct OpenDecision {
    bool open = false;
    bool opened = false;
    bool closed = false;
    bool changed_this_frame = false;
  };
  // This frame's open state; taken once per frame and repeated in a second pass.
  OpenDecision resolve_open();
  void store_open(bool open);
  bool closes_on_outside_press() const {
    return close_on_outside_press.value_or(focus != popup::PopupFocus::Enter);
  }

  // What show hands back: the content's result when the panel was built in this pass, and the
  // panel's response, changed when the popup opened or closed during this frame.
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
    OpenDecision decision;
  };
  // Steps up to the panel's opening; none when closed (closed_response_ then holds the answer).
  std::optional<Opened> begin_show();
  Response finish_show(Opened& opened);
  Response closed_response_;
};

// The popup's sub-ids.
namespace popup {

Id state_id(Id popup);
Id decided_id(Id popup);
Id shown_id(Id popup);

}  // namespace popup

}  // namespace tovu_ui::widget
