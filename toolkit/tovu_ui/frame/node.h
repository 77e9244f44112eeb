#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovu_core/color/srgb.h"
#include "tovu_gfx/display/display_list.h"
#include "tovu_text/layout/caret.h"
#include "tovu_text/layout/text_span.h"
#include "tovu_ui/frame/node_access.h"
#include "tovu_ui/icon.h"
#include "tovu_ui/id_scope.h"
#include "tovu_ui/layout/grid/grid_tracks.h"
#include "tovu_ui/response.h"
#include "tovu_ui/style/presence_motion.h"
#include "tovu_ui/style/resolved_style.h"
#include "tovu_ui/style/variant.h"

namespace tovu_ui::frame {

using tovu_core::geom::Vec2;

// A byte range into an editor's text.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// What the text field shows: its text, spans, selection, composition and caret.
struct EditorContent {
  std::optional<ByteRange> selection;
  std::optional<ByteRange> composition;
  std::string text;
  bool multiline = false;
  std::vector<tovu_text::layout::TextSpan> spans;
  std::optional<std::string> placeholder;
  std::optional<tovu_text::layout::Caret> caret;
  Vec2 scroll;
  tovu_core::color::Color selection_color;
  tovu_core::color::Color placeholder_color;
  bool caret_visible = false;

  friend bool operator==(const EditorContent&, const EditorContent&) = default;
};

namespace content {
// Alike content draws alike: compared by value.
struct None {
  friend bool operator==(None, None) = default;
};
struct Text {
  std::string text;
  bool wrap = true;

  friend bool operator==(const Text&, const Text&) = default;
};
struct Editor {
  EditorContent editor;

  friend bool operator==(const Editor&, const Editor&) = default;
};
// Recorded at build time in node-local coordinates, (0, 0) at the node's top-left corner.
struct Drawing {
  tovu_gfx::DisplayList list;

  friend bool operator==(const Drawing&, const Drawing&) = default;
};
struct Icon {
  tovu_ui::Icon icon;

  friend bool operator==(const Icon&, const Icon&) = default;
};
}  // namespace content

using NodeContent =
    std::variant<content::None, content::Text, content::Editor, content::Drawing, content::Icon>;

// A node's resolved look. A node built through a Ui refers to a look its tree keeps, shared by
// the nodes of the pass that resolve alike, so the look is read through `->` and never written in
// place; a node built by hand (the root, tests) may own its look instead.
class NodeStyle {
 public:
  NodeStyle() = default;  // the default look
  // Refers to `kept`, which must outlive every read through this node.
  explicit NodeStyle(const style::ResolvedStyle& kept) : at_(&kept) {}
  // An owned look stays where it is when its pointer moves, so `at_` carries over as it is.
  NodeStyle(NodeStyle&& other) noexcept
      : at_(std::exchange(other.at_, &default_look())), own_(std::move(other.own_)) {}
  NodeStyle& operator=(NodeStyle&& other) noexcept {
    at_ = std::exchange(other.at_, &default_look());
    own_ = std::move(other.own_);
    return *this;
  }
  // Owns `look` from now on.
  NodeStyle& operator=(style::ResolvedStyle look) {
    own_ = std::make_unique<style::ResolvedStyle>(std::move(look));
    at_ = own_.get();
    return *this;
  }

  const style::ResolvedStyle& operator*() const { return *at_; }
  const style::ResolvedStyle* operator->() const { return at_; }
  // The look to change by hand: a look shared with other nodes is copied into one of its own
  // first. The frame's build never calls it (it allocates).
  style::ResolvedStyle& edit() {
    if (!own_) *this = *at_;
    return *own_;
  }
  // Whether the node owns its look rather than referring to a kept one.
  bool owns() const { return own_ != nullptr; }

  // Two nodes look alike when their looks are equal, shared or not.
  friend bool operator==(const NodeStyle& a, const NodeStyle& b) { return *a.at_ == *b.at_; }

 private:
  static const style::ResolvedStyle& default_look() {
    static const style::ResolvedStyle look;
    return look;
  }

  const style::ResolvedStyle* at_ = &default_look();
  std::unique_ptr<style::ResolvedStyle> own_;
};

// One node of a pass, complete when appended: only a scroll area's scroll fields and focus flag
// and its access record (through its tree) are written afterwards.
//
// Field order is part of the design: what every walk reads lies in one 64-byte line (kHotLine),
// and the entrance and the content come first so that the variants' tags (kept at their ends)
// share lines with data read with them. Moving fields costs each pass the extra lines touched;
// the size and offset asserts below hold the layout.
struct alignas(64) Node {
  // Built member by member rather than zeroed whole first, so the storage of the entrance and of
  // content alternatives is written only when used: building a node touches fewer lines.
  Node() {}
  explicit Node(NodeStyle look) : style(std::move(look)) {}

  // The entrance in progress and its weight this frame (1 at the start, falling to 0).
  std::optional<style::presence_motion::EnterMotion> enter;
  NodeContent content;
  Vec2 scroll_offset{};
  // What every pass reads, in one line.
  NodeStyle style;
  std::optional<NodeIndex> parent;
  Id id{};
  std::unique_ptr<layout::GridTracks> grid_tracks;
  std::uint8_t scroll_axes = 0;    // 0 vertical only, 1 horizontal only, else both
  std::uint8_t scroll_motion = 2;  // 0 viewport at rest, 1 viewport moving, 2 no viewport
  style::StateFlags state{};
  Senses senses{};
  bool focusable = false;
  bool traps_focus = false;
  bool initial_focus = false;
  bool takes_text_input = false;
  std::uint8_t layer = kContentLayer;
  // Read by building, layout and painting.
  std::vector<NodeIndex> children;
  style::WidgetKind kind{};
  NodeAccess access;
  std::optional<style::Variant> variant;
  // Styles for every descendant built after them, added through FrameTree::add_scoped_style
  // (which marks the tree as having some); nothing in the toolkit adds any.
  std::vector<style::Style> scoped_styles;

  static constexpr std::uint8_t kContentLayer = 1;
  static constexpr std::uint8_t kNeverHitLayer = 6;
  static constexpr std::uint8_t kNoViewport = 2;

  bool is_viewport() const { return scroll_motion != kNoViewport; }
};

// The line of a node every pass reads. The checks keep a change from spreading what the passes
// read over more lines (an optional's flag and a variant's alternative lie at their ends).
inline constexpr std::size_t kHotLine = offsetof(Node, style) / 64;
static_assert(offsetof(Node, parent) / 64 == kHotLine &&
              offsetof(Node, grid_tracks) / 64 == kHotLine &&
              offsetof(Node, layer) / 64 == kHotLine);
static_assert((offsetof(Node, enter) + sizeof(Node::enter) - 1) / 64 ==
              offsetof(Node, content) / 64);
static_assert((offsetof(Node, content) + sizeof(Node::content) - 1) / 64 == kHotLine - 1);

}  // namespace tovu_ui::frame
