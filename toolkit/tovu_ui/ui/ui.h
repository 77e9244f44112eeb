#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu_gfx/display/image.h"
#include "tovu_ui/context.h"
#include "tovu_ui/overlay/placement.h"
#include "tovu_ui/style/transition.h"

// [SECTION] records kept in memory
// [SECTION] the Ui handle

namespace tovu_ui {
struct Icon;
}

namespace tovu_ui::widget {
class Label;
class Heading;
class Button;
class IconWidget;
class ImageWidget;
class CanvasWidget;
class Spacer;
class Separator;
class Progress;
class Container;
class Grid;
class ScrollArea;
class Split;
class VirtualList;
class Table;
class TextInput;
struct Popup;
struct Menu;
class MenuItem;
struct ContextMenu;
struct Modal;
}  // namespace tovu_ui::widget

// The choice widgets.
namespace tovu_ui::widget {
class Tooltip;
class Toggle;
template <class T>
class Segmented;
template <class T>
class Dropdown;
}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

class NodeBuilder;
using frame::FrameTree;
using tovu_core::input::NamedKey;

// [SECTION] records kept in memory

// Under the caller's id for once_per_frame.
struct FrameMark {
  bool marked = false;
  std::uint64_t frame = 0;
};

// Under the caller's id for track_open.
struct ShownMemory {
  std::optional<std::uint64_t> changed_frame;
  bool open = false;
};

struct OpenFlags {
  bool open = false;
  bool opened = false;              // open now, closed at the previous call
  bool closed = false;              // closed now, open at the previous call
  bool changed_this_frame = false;  // the last change happened in this frame
};

// [SECTION] the Ui handle

// Where new nodes go and how their ids are made, during one pass. Cheap to copy; every
// operation borrows the context state for its own duration only.
class Ui {
 public:
  Ui(Context context, Id parent_id, Id scope, NodeIndex parent,
     std::optional<NodeIndex> floating_owner = std::nullopt)
      : floating_owner(floating_owner),
        context(std::move(context)),
        parent_id(parent_id),
        scope(scope),
        parent(parent) {}
  // The root Ui of a pass.
  static Ui root(Context context) { return Ui(std::move(context), kRootId, kRootId, 0); }

  // Structure.
  NodeBuilder node(std::source_location loc = std::source_location::current()) const;
  // Inline: tables and lists make one per row and cell.
  Ui with_scope(Id seed) const {
    Ui copy = *this;
    copy.scope = seed;
    return copy;
  }
  // A Ui that adds nodes at the frame's root on behalf of the current parent (overlays).
  Ui at_root() const;
  Id implicit_id(Id id) const;
  Id scope_child_id(std::source_location loc = std::source_location::current()) const;
  // The call-site id, counted among the parent's children while a pass runs.
  Id counted_id(std::source_location loc = std::source_location::current()) const;
  // Stops when this Ui can no longer add nodes; otherwise its parent.
  NodeIndex assert_open(const FrameTree& tree) const {
    // Most nodes follow their parent or a sibling: one step, no floating roots to look through.
    if (!floating_owner && tree.floating_roots.empty() && parent < tree.nodes.size() &&
        tree.nodes[parent].id == parent_id) {
      const NodeIndex last = tree.last_committed;
      if (last == parent || (last < tree.nodes.size() && tree.nodes[last].parent == parent)) {
        return parent;
      }
    }
    return find_open_parent(tree);
  }

  // Runs fn on the T kept under the id; the context is lent to fn while it runs.
  template <class T, class Fn>
  decltype(auto) memory(Id id, Fn&& fn) const {
    return context.shared().lend_mut("Ui::memory", [&](ContextState& s) -> decltype(auto) {
      return std::forward<Fn>(fn)(s.memory.get_or_default<T>(id));
    });
  }
  // Runs fn on the input state; reads of the context stay possible inside.
  template <class Fn>
  decltype(auto) with_input(Fn&& fn) const {
    return context.shared().lend("Ui::with_input", [&](const ContextState& s) -> decltype(auto) {
      return std::forward<Fn>(fn)(s.input);
    });
  }

  // Queries.
  Duration time() const;
  std::uint64_t frame_number() const;
  std::optional<Vec2> pointer_position() const;
  Rect viewport() const;
  // The parent's rectangle in the previous frame; the viewport when it had none.
  Rect available_rect() const;
  std::optional<frame::PreviousLayout> previous_layout(Id id) const;
  // A full copy: widgets read the tokens or borrow the context instead.
  style::Theme theme() const;
  // The theme's design tokens, a few plain numbers and colours.
  style::ThemeTokens tokens() const;
  WindowState window_state() const;

  // Requests.
  void request_redraw() const;
  // A wake-up `delay` after the frame time, unless an earlier one is pending. A delay past the
  // end of the clock saturates there.
  void request_redraw_after(Duration delay) const;
  void request_discard() const;
  void request_focus(Id id) const;
  // Focus into an overlay whose nodes start at `first`: its initial-focus node, else its first
  // focusable node.
  NodeIndex focus_into(NodeIndex first) const;
  void quit() const;
  void drag_window() const;
  void set_minimized(bool minimized) const;
  void toggle_maximized() const;

  // Interaction.
  bool is_clicked(Id id) const;
  bool action_requested(Id id, const access::Action& action) const;
  // True once per key and frame; a true answer claims the key.
  bool shortcut(const interaction::Shortcut& shortcut) const;
  bool key_pressed(NamedKey key) const;
  bool key_pressed_or_repeated(NamedKey key) const;
  bool once_per_frame(Id id) const;
  OpenFlags track_open(Id id, bool open) const;
  void mark_expandable(Id id, bool expanded) const;

  // Animation: the value under the id moving towards `target`.
  float animate(Id id, const style::Transition& transition, float target) const;

  // Overlay support.
  void register_overlay(const overlay::OverlayRecord& record) const;
  bool take_overlay_dismissed(Id overlay) const;
  // Closes the innermost registered overlay around this Ui's parent.
  void close_overlay() const;
  overlay::OverlayPlacement placement(overlay::Side side, overlay::Align align) const;
  // The overlay's laid-out size in the previous frame; (0, 0) and a second pass when unknown.
  Vec2 previous_overlay_size(Id overlay) const;
  void describe_anchor(Id id, std::string_view text) const;
  void mark_context_menu_target(Id id) const;
  void remember_focus_before(Id overlay) const;
  void restore_focus_after(Id overlay) const;

  std::optional<NodeIndex> floating_owner;
  Context context;
  Id parent_id;
  Id scope;
  NodeIndex parent = 0;

  // Basic widgets: builders bound to this Ui with the call-site id of the caller.
  // A label given a view or a C string reads it when it is built and keeps no copy: the text
  // must live until then. One given a string of its own keeps it.
  widget::Label label(std::string_view text,
                      std::source_location loc = std::source_location::current()) const;
  widget::Label label(const char* text,
                      std::source_location loc = std::source_location::current()) const;
  widget::Label label(std::string&& text,
                      std::source_location loc = std::source_location::current()) const;
  widget::Heading heading(std::string_view text,
                          std::source_location loc = std::source_location::current()) const;
  // Captions are read like a label's text.
  widget::Button button(std::string_view caption,
                        std::source_location loc = std::source_location::current()) const;
  widget::Button button(const char* caption,
                        std::source_location loc = std::source_location::current()) const;
  widget::Button button(std::string&& caption,
                        std::source_location loc = std::source_location::current()) const;
  widget::IconWidget icon(Icon icon,
                          std::source_location loc = std::source_location::current()) const;
  widget::ImageWidget image(tovu_gfx::Image image,
                            std::source_location loc = std::source_location::current()) const;
  // A flexible spacer of weight 1; `space` is a fixed one.
  widget::Spacer spacer(std::source_location loc = std::source_location::current()) const;
  widget::Spacer space(float pixels,
                       std::source_location loc = std::source_location::current()) const;
  widget::Separator separator(std::source_location loc = std::source_location::current()) const;
  // Without a value the bar sweeps endlessly.
  widget::Progress progress(std::optional<float> value,
                            std::source_location loc = std::source_location::current()) const;
  // Open builders: they carry this Ui and their counted call-site id, and build when opened.
  widget::CanvasWidget canvas(std::source_location loc = std::source_location::current()) const;
  widget::Container row(std::source_location loc = std::source_location::current()) const;
  widget::Container column(std::source_location loc = std::source_location::current()) const;
  widget::Grid grid(std::source_location loc = std::source_location::current()) const;
  // Binds a builder here without a call-site id (its id comes from this Ui's scope and its key)
  // and builds it.
  template <class W>
  Response add(W widget) const {
    widget.attachment.attach(*this, std::nullopt);
    return widget.commit(*this);
  }

  // Scrolling and tables: scroll areas, split panes, virtual lists and tables (widget/).
  widget::ScrollArea scroll_area(std::source_location loc = std::source_location::current()) const;
  widget::Split split_remembered(std::source_location loc = std::source_location::current()) const;
  widget::VirtualList virtual_list(
      std::uint64_t rows, std::source_location loc = std::source_location::current()) const;
  widget::Table table(std::uint64_t rows,
                      std::source_location loc = std::source_location::current()) const;

  // Choice widgets: tooltips, toggles, segmented controls and dropdowns.
  widget::Tooltip tooltip_for(const Response& anchor, std::string_view text) const;
  widget::Toggle toggle(bool& value, std::string_view label,
                        std::source_location loc = std::source_location::current()) const;
  template <class T>
  widget::Segmented<T> segmented(T& value, std::vector<T> choices,
                                 std::source_location loc = std::source_location::current()) const;
  template <class T>
  widget::Dropdown<T> dropdown(T& value, std::vector<T> choices,
                               std::source_location loc = std::source_location::current()) const;

  // Text fields: a field bound to the caller's string, which it edits in place.
  widget::TextInput text_input(std::string& text,
                               std::source_location loc = std::source_location::current()) const;

  // Floating widgets: popups, menus and their items, context menus, modal dialogs.
  widget::Popup popup(const Response& anchor,
                      std::source_location loc = std::source_location::current()) const;
  widget::Menu menu(const Response& widget,
                    std::source_location loc = std::source_location::current()) const;
  widget::MenuItem menu_item(std::string_view label,
                             std::source_location loc = std::source_location::current()) const;
  widget::ContextMenu context_menu(
      const Response& target, std::source_location loc = std::source_location::current()) const;
  widget::Modal modal(bool& open, std::source_location loc = std::source_location::current()) const;

 private:
  // The walk up from the last committed node that `assert_open` falls back on.
  NodeIndex find_open_parent(const FrameTree& tree) const;
};

}  // namespace tovu_ui::ui
