#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/style/resolve.h"
#include "tovu_ui/ui/on_demand.h"
#include "tovu_ui/ui/self_move.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::ui {

using AccessNode = tovu_ui::access::AccessNode;

// What a paint callback draws into at build time: node-local coordinates, the node's text
// style for any text it lays out, and the context for the text engine.
struct UiCanvas {
  tovu_text::layout::TextStyle text_style;
  tovu_gfx::Canvas canvas;
  Context context;

  tovu_gfx::DisplayList finish() && { return std::move(canvas).finish(); }
};

using PaintCallback = std::move_only_function<void(UiCanvas&, Rect, const Response&)>;

// Answers a node's response for this frame: the interaction facts and the previous rectangles.
Response answered(const ContextState& state, Id id, const Senses& senses);
// The same, looking for the node at `hint` in the previous frame first.
Response answered(const ContextState& state, Id id, const Senses& senses, NodeIndex hint);

namespace access_presets {
// A named click target without a role becomes a button that accepts a click.
void name_a_click_target(AccessNode& node, const Senses& senses);
}  // namespace access_presets

// One node on its way into the frame: the widget sets what it needs, then a finishing call
// commits it. Dropped uncommitted, it adds nothing.
class NodeBuilder {
 public:
  NodeBuilder(const Ui& ui, Id id) : ui(ui), id(id) {}
  NodeBuilder(Ui&& ui, Id id) : ui(std::move(ui)), id(id) {}
  NodeBuilder(const NodeBuilder&) = default;
  NodeBuilder& operator=(const NodeBuilder&) = default;
  NodeBuilder(NodeBuilder&&) noexcept = default;
  NodeBuilder& operator=(NodeBuilder&& other) noexcept {
    return move_assign(*this, std::move(other));
  }

  NodeBuilder&& kind(style::WidgetKind k) && {
    kind_ = std::move(k);
    return std::move(*this);
  }
  NodeBuilder&& variant(style::Variant v) && {
    variant_ = std::move(v);
    return std::move(*this);
  }
  NodeBuilder&& access(AccessNode a) && {
    access_ = std::move(a);
    return std::move(*this);
  }
  // The text is read when the node is committed, into storage the frame keeps: it must live
  // until then.
  NodeBuilder&& text(std::string_view t) && {
    text_.reset();
    text_view_ = t;
    return std::move(*this);
  }
  // Tracks read when the node is committed instead of copied into the builder.
  NodeBuilder&& tracks(const layout::GridTracks& t) && {
    tracks_ref_ = &t;
    return std::move(*this);
  }
  NodeBuilder&& paint(PaintCallback cb) && {
    paint_ = std::move(cb);
    return std::move(*this);
  }
  // The callback makes the new style from the current one.
  template <class F>
  NodeBuilder&& style(F&& make) && {
    style_.remake(std::forward<F>(make));
    return std::move(*this);
  }
  NodeBuilder&& content(frame::NodeContent c) && {
    content_ = std::move(c);
    return std::move(*this);
  }
  NodeBuilder&& senses(Senses s) && {
    senses_ = s;
    return std::move(*this);
  }
  NodeBuilder&& layer(std::uint8_t l) && {
    layer_ = l;
    return std::move(*this);
  }

  // Appends the node; the callback given is the one used and one still held is dropped.
  std::pair<Response, NodeIndex> commit(std::optional<PaintCallback> paint) &&;
  // A leaf.
  Response show() &&;
  // Commits and hands out the Ui for the node's children.
  std::pair<Response, Ui> begin() &&;
  // A leaf drawn by the closure at build time, at the size the node had in the previous frame.
  template <class F>
  Response show_painted(F&& draw) && {
    PaintCallback cb(std::forward<F>(draw));
    return std::move(*this).commit(std::move(cb)).first;
  }
  template <class F>
  auto show_children(F&& build) && {
    auto [response, inner] = std::move(*this).begin();
    return std::make_pair(std::forward<F>(build)(inner), response);
  }

  // Made when first written through `->` or `*`: most nodes set neither.
  OnDemand<style::Style> style_;
  OnDemand<AccessNode> access_;
  std::optional<frame::NodeContent> content_;
  std::optional<std::string> text_;
  std::optional<std::string_view> text_view_;  // taken when `text_` is not set
  // The accessible name, read like `text_view_`; taken when `access_.name` is not set.
  std::optional<std::string_view> name_view_;
  std::optional<layout::GridTracks> grid_tracks;
  const layout::GridTracks* tracks_ref_ = nullptr;  // taken when `grid_tracks` is not set
  std::optional<style::Variant> variant_;
  style::WidgetKind kind_;
  Ui ui;
  Id id;
  std::optional<PaintCallback> paint_;
  // The own style's key made by the caller, once for many builders setting an equal style (see
  // SharedKey): taken instead of making it at commit. It must be the key of the style set.
  const style::StyleKey* style_key_ = nullptr;
  Vec2 scroll_offset;
  std::uint8_t scroll_axes = 0;
  std::uint8_t scroll_motion = frame::Node::kNoViewport;
  Senses senses_;
  bool wrap = true;
  bool focusable = false;
  bool disabled = false;
  // Hovered, active, focused and disabled come from the parent (a label inside a button).
  bool inherit_state = false;
  bool traps_focus = false;
  bool initial_focus = false;
  bool takes_text_input = false;
  std::uint8_t layer_ = kParentLayer;

  static constexpr std::uint8_t kParentLayer = 255;

 private:
  // Writes the node's index to `index`; the answer is built where the caller wants it.
  Response commit_in_place(NodeIndex& index) &&;
};

// The key of a style that many builders of a pass set alike (a list's rows, the cells of a
// table's column), made once instead of at every commit. The two input words stand for
// everything the style is made from: the key is made again whenever they differ from the last.
class SharedKey {
 public:
  // The key of `style`, made from `a` and `b`; none when the style has no key.
  const style::StyleKey* of(const style::Style& style, std::uint64_t a, std::uint64_t b = 0) {
    if (!made_ || a != a_ || b != b_) {
      has_ = key_.make_unless_empty(style);
      a_ = a;
      b_ = b;
      made_ = true;
    }
    return has_ ? &key_ : nullptr;
  }

 private:
  style::StyleKey key_;
  std::uint64_t a_ = 0;
  std::uint64_t b_ = 0;
  bool made_ = false;
  bool has_ = false;
};

// Appends a finished node: style motion, entrance, the answered rectangle and the tree's own
// bookkeeping. The node's parent must be set; `tracks`, when given, become its grid tracks, and
// `text` the text of its text content.
NodeIndex push_moving(const Ui& ui, frame::Node&& node, std::optional<Rect> answered_rect,
                      const layout::GridTracks* tracks = nullptr,
                      std::optional<std::string_view> text = std::nullopt,
                      std::optional<std::string_view> name = std::nullopt);

}  // namespace tovu_ui::ui
