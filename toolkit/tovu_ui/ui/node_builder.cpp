#include "tovu_ui/ui/node_builder.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "tovu_ui/stop.h"
#include "tovu_ui/style/resolve.h"
#include "tovu_ui/style/style_motion.h"

namespace tovu_ui::ui {

namespace {

void clear_interaction(Response& r) {
  r.drag_delta = {0, 0};
  r.scroll_delta = {0, 0};
  r.zoom = 1;
  r.hovered = r.pressed = r.clicked = r.secondary_clicked = r.double_clicked = false;
  r.long_pressed = r.drag_started = r.dragged = r.drag_ended = r.changed = false;
  r.focused = r.gained_focus = r.lost_focus = r.enabled = false;
}

// A callback beats given content, and content beats text.
frame::NodeContent content_of(std::optional<PaintCallback>& paint, std::optional<std::string>& text,
                              const std::optional<std::string_view>& text_view, bool wrap,
                              std::optional<frame::NodeContent>& content, const Response& response,
                              const Context& context, const style::ResolvedStyle& style,
                              float scale, tovu_gfx::DisplayList&& spare) {
  if (paint && *paint) {
    // Recorded into the list this place had last pass, so a warm pass allocates none.
    tovu_gfx::Canvas recording(scale);
    recording.restart(scale, std::move(spare));
    UiCanvas canvas{style.text_style(), std::move(recording), context};
    Rect area{};
    if (response.rect) area = Rect{{0, 0}, response.rect->size()};
    (*paint)(canvas, area, response);
    return frame::content::Drawing{std::move(canvas).finish()};
  }
  if (content) return std::move(*content);
  if (text) return frame::content::Text{std::move(*text), wrap};
  // The frame tree writes the text into storage it keeps.
  if (text_view) return frame::content::Text{{}, wrap};
  return frame::content::None{};
}

}  // namespace

Response answered(const ContextState& state, Id id, const Senses& senses) {
  Response r = state.interaction.response(id, senses);
  if (state.retained) state.retained->fill_rects(r);
  return r;
}

Response answered(const ContextState& state, Id id, const Senses& senses, NodeIndex hint) {
  Response r = state.interaction.response(id, senses);
  if (state.retained) state.retained->fill_rects(r, hint);
  return r;
}

void access_presets::name_a_click_target(AccessNode& node, const Senses& senses) {
  if (!senses.click || node.role != access::AccessRole::None || !node.name) return;
  node.role = access::AccessRole::Button;
  if (!access::slice_contains(access::actions::Toggle{}, node.actions)) {
    access::add_once(node.actions, access::actions::Click{});
  }
}

namespace {

// The look a node's state asks for: its parent's (a label inside a button) or its own answer's.
style::StateFlags state_flags(const NodeBuilder& b, const Response& response,
                              const frame::Node& parent_node, bool focus_visible) {
  style::StateFlags flags;
  if (b.inherit_state) {
    flags = parent_node.state;
    flags.disabled = b.disabled || parent_node.state.disabled;
  } else {
    flags.hovered = response.hovered;
    flags.active = response.pressed;
    // A node focused by a pointer press does not show its focused look.
    flags.focused = response.focused && focus_visible;
    flags.disabled = b.disabled;
  }
  const AccessNode* access = b.access_.if_made();
  flags.selected = access && access->selected;
  return flags;
}

// Both commit routes run these once per node: inlined, the arguments stay in registers. What
// few nodes need is kept out of line below, so the path every node takes stays short.
#define TOVU_UI_NODE_INLINE __attribute__((always_inline)) inline
#define TOVU_UI_NODE_COLD __attribute__((noinline))

// The record of a node that has one of its own or a flag to show.
TOVU_UI_NODE_COLD frame::NodeAccess own_access(NodeBuilder& b, frame::FrameTree& tree,
                                               bool focused) {
  AccessNode& record = *b.access_;
  record.disabled = b.disabled;
  record.focused = focused;
  // A click target named only by a view is named now, to become a button.
  if (b.name_view_ && !record.name && b.senses_.click && record.role == access::AccessRole::None) {
    record.name.emplace(*b.name_view_);
  }
  access_presets::name_a_click_target(record, b.senses_);
  if (record.name) b.name_view_.reset();
  return tree.accesses.keep(record);
}

// A variant or a kind of the caller's own, moved into the new node.
TOVU_UI_NODE_COLD void take_names(NodeBuilder& b, frame::Node& node) {
  if (b.variant_) node.variant = std::move(b.variant_);
  if (b.kind_.is_builtin()) {
    node.kind = style::WidgetKind(b.kind_.builtin());
  } else {
    node.kind = std::move(b.kind_);
  }
}

// The node's look while its transition runs: a copy of its own, blended.
TOVU_UI_NODE_COLD void start_style_motion(ContextState& s, frame::Node& node, Duration now) {
  if (std::optional<style::AnimatedProperties> look = style::style_motion::animated_look(
          s.memory, node.id, *node.style, now, s.reduced_motion)) {
    style::ResolvedStyle& own = s.frame->styles.keep(*node.style);
    std::move(*look).write_to(own);
    node.style = frame::NodeStyle(own);
    s.animating.push_back(node.id);
  }
}

TOVU_UI_NODE_COLD void start_entrance(ContextState& s, frame::Node& node, Duration now) {
  style::presence_motion::MotionContext motion{s.memory, s.frame_number, now, s.reduced_motion,
                                               s.animating};
  style::presence_motion::start_enter(motion, node.id, *node.style, node.enter);
}

// The look of a node the memo holds none for, or of every node when looks are resolved layer by
// layer, resolved where it stays; kept in the memo when `plain`.
TOVU_UI_NODE_COLD const style::ResolvedStyle& resolve_missed(ContextState& s,
                                                             frame::FrameTree& tree,
                                                             const NodeBuilder& b, NodeIndex parent,
                                                             const style::LookKey& key,
                                                             bool plain) {
  // Only a node resolved layer by layer reads the scoped styles.
  std::vector<style::Style> scoped;
  if (tree.any_scoped_styles || !s.resolve_memo.enabled) {
    for (const style::Style& st : tree.scoped_styles(parent)) scoped.push_back(st);
  }
  // Under a stable look the look is resolved where it stays from pass to pass.
  style::ResolvedStyle* stable =
      plain ? s.resolve_memo.stable_slot(key.parent, b.kind_, b.variant_, s.theme, s.theme_index)
            : nullptr;
  style::ResolvedStyle& look = stable ? (*stable = s.theme.base) : tree.styles.keep(s.theme.base);
  style::resolve_style_over_base(look, s.theme, s.theme_index, *key.parent, b.kind_, b.variant_,
                                 scoped, b.style_.read(), key.flags);
  if (plain) s.resolve_memo.keep(key, look, stable);
  return look;
}

// Content or an owned text given to the builder, moved into the new node.
TOVU_UI_NODE_COLD void take_content(NodeBuilder& b, frame::Node& node) {
  if (b.content_) {
    node.content = std::move(*b.content_);
  } else {
    node.content = frame::content::Text{std::move(*b.text_), b.wrap};
  }
}

// Empty text content over whatever the node holds; the frame tree writes the viewed text.
TOVU_UI_NODE_COLD void view_content(frame::Node& node, bool wrap) {
  node.content.emplace<frame::content::Text>().wrap = wrap;
}

TOVU_UI_NODE_COLD void grow_still_motion(ContextState& s, std::size_t place) {
  s.still_motion.resize(place + 1);
}

// Moves the builder's facts into a node whose style is resolved; both commit routes end here.
TOVU_UI_NODE_INLINE void hand_over(NodeBuilder& b, frame::FrameTree& tree, frame::Node& node,
                                   const Response& response, NodeIndex parent,
                                   std::uint8_t parent_layer, style::StateFlags flags) {
  // Without a record of its own, a node that is neither disabled, focused nor named by a view
  // takes the shared record with no flag set; a record would be plain and find the same one.
  if (!b.access_.made() && !b.disabled && !response.focused && !(b.name_view_ && b.senses_.click)) {
    node.access = frame::NodeAccess();
  } else {
    node.access = own_access(b, tree, response.focused);
  }

  node.layer = b.layer_ != NodeBuilder::kParentLayer ? b.layer_ : parent_layer;
  node.focusable = (b.focusable || b.senses_.focus) && !b.disabled;
  // The node is new: no variant and the plain kind. Most nodes keep both, and a built-in kind
  // is copied without the general variant assignment.
  if (!b.variant_ && b.kind_.is_builtin()) {
    node.kind = style::WidgetKind(b.kind_.builtin());
  } else {
    take_names(b, node);
  }
  node.parent = parent;
  node.id = b.id;
  node.scroll_offset = b.scroll_offset;
  node.scroll_axes = b.scroll_axes;
  node.scroll_motion = b.scroll_motion;
  node.state = flags;
  node.senses = b.senses_;
  node.traps_focus = b.traps_focus;
  node.initial_focus = b.initial_focus;
  node.takes_text_input = b.takes_text_input;
}

// Starts the node's style motion and entrance and fills in how the tree takes the node in:
// both ways of appending end here. The node's parent is set and a pass is open; `place` is the
// index the node takes; `how` comes with what the caller read and hands over.
TOVU_UI_NODE_INLINE void start_motion(ContextState& s, const Ui& ui, frame::Node& node,
                                      std::size_t place, frame::Append& how) {
  const Duration now = s.frame_input.time;
  // A node without a transition or an entrance drops any motion memory holds for it. When the
  // node at this place last time had the same id and dropped both, and nothing was added to
  // memory since, there is nothing to drop.
  if (place >= s.still_motion.size()) grow_still_motion(s, place);
  ContextState::StillMotion& still = s.still_motion[place];
  const bool seen = still.id == node.id && still.stamp == s.memory.added_stamp();
  const bool no_motion = !node.style->transition || s.reduced_motion;
  // The look may be shared with other nodes: a moving one is a copy of the node's own.
  if (!(no_motion && seen && still.no_motion)) start_style_motion(s, node, now);
  const bool no_entrance = !node.style->enter || s.reduced_motion;
  if (no_entrance && seen && still.no_entrance) {
    node.enter.reset();
  } else {
    start_entrance(s, node, now);
  }
  // Written field by field in place, not built aside and copied in (a copy reads its narrow
  // stores back wide).
  still.id = node.id;
  still.stamp = s.memory.added_stamp();
  still.no_motion = no_motion;
  still.no_entrance = no_entrance;

  how.floating_owner = ui.floating_owner;
  how.check_position = node.senses.takes_pointer() || node.senses.focus;
  how.wants_record =
      how.check_position || std::holds_alternative<frame::content::Drawing>(node.content);
  // The shift is kept only with a record of the answered rectangle.
  if (how.wants_record) {
    how.shift = s.frame->answered_shift(*node.parent, node.style->pin.has_value(),
                                        s.retained ? &s.retained->scroll_offsets : nullptr);
  }
}

}  // namespace

std::pair<Response, NodeIndex> NodeBuilder::commit(std::optional<PaintCallback> paint) && {
  paint_.reset();
  if (!paint || !*paint) {
    NodeIndex index = 0;
    Response response = std::move(*this).commit_in_place(index);
    return {response, index};
  }
  frame::Node node;
  Response response;
  float scale = 1;
  tovu_gfx::DisplayList spare;
  {
    auto state = ui.context.shared().borrow_mut();
    if (!state->frame) {
      stop_program(
          "a node needs a pass in progress, build inside Context::run or between begin_pass and "
          "end_pass");
    }
    frame::FrameTree& tree = *state->frame;
    const NodeIndex parent = ui.assert_open(tree);
    const frame::Node& parent_node = tree.nodes.at(parent);

    // A node usually sits where it sat in the previous frame.
    response = answered(*state, id, senses_, static_cast<NodeIndex>(tree.nodes.size()));
    if (disabled) clear_interaction(response);

    const style::StateFlags flags =
        state_flags(*this, response, parent_node, state->interaction.focus_visible);

    std::vector<style::Style> scoped;
    if (tree.any_scoped_styles) {
      for (const style::Style& s : tree.scoped_styles(parent)) scoped.push_back(s);
    }
    style::ResolvedStyle& look = tree.styles.keep(state->theme.base);
    style::resolve_style_over_base(look, state->theme, state->theme_index, *parent_node.style,
                                   kind_, variant_, scoped, style_.read(), flags);
    node.style = frame::NodeStyle(look);

    hand_over(*this, tree, node, response, parent, parent_node.layer, flags);
    scale = state->frame_input.scale;
    spare = tree.take_spare_drawing(tree.nodes.size());
  }
  // The callback runs without a borrow, so it may lay out text through the context.
  const bool view_taken = text_view_ && !text_ && !content_ && !(paint && *paint);
  node.content = content_of(paint, text_, text_view_, wrap, content_, response, ui.context,
                            *node.style, scale, std::move(spare));
  NodeIndex index =
      push_moving(ui, std::move(node), response.rect, grid_tracks ? &*grid_tracks : tracks_ref_,
                  view_taken ? text_view_ : std::nullopt, name_view_);
  return {response, index};
}

// Without a paint callback nothing runs between resolving and appending, so the node is built
// where it stays, under one borrow, instead of being moved into the tree.
Response NodeBuilder::commit_in_place(NodeIndex& index) && {
  auto state = ui.context.shared().borrow_mut();
  ContextState& s = *state;
  if (!s.frame) {
    stop_program(
        "a node needs a pass in progress, build inside Context::run or between begin_pass and "
        "end_pass");
  }
  frame::FrameTree& tree = *s.frame;
  const NodeIndex parent = ui.assert_open(tree);

  // A node usually sits where it sat in the previous frame.
  Response response = answered(s, id, senses_, static_cast<NodeIndex>(tree.nodes.size()));
  if (disabled) clear_interaction(response);

  const style::StateFlags flags =
      state_flags(*this, response, tree.nodes.at(parent), s.interaction.focus_visible);

  // Without scoped styles, a node shares the look of one resolved before with the same kind,
  // variant, state and own style under a parent that looks the same (table cells, list rows).
  // The own style's key is made once, for the look-up and for keeping what a miss resolves.
  // A key the caller made is taken as it is.
  style::StyleKey own_key;
  const style::StyleKey& own = style_key_ ? *style_key_ : own_key;
  // A style never made is empty and keeps the empty key.
  const bool plain = s.resolve_memo.enabled && !tree.any_scoped_styles &&
                     (style_key_ || !style_.made() || own_key.make_unless_empty(*style_));
  const style::ResolvedStyle* parent_look = &*tree.nodes[parent].style;
  const style::LookKey key(parent_look, flags, kind_, variant_, own);
  const std::size_t place = tree.nodes.size();
  const style::ResolvedStyle* kept = plain ? s.resolve_memo.find(key, place) : nullptr;
  // A look kept from an earlier pass holds while the styles it read of the theme stay.
  if (kept && !s.resolve_memo.found_holds(s.theme, s.theme_index)) kept = nullptr;
  if (!kept) kept = &resolve_missed(s, tree, *this, parent, key, plain);
  if (plain) s.resolve_memo.note_place(place);
  frame::Node& node = tree.place(frame::NodeStyle(*kept));
  // Placing may move the nodes: the parent is looked up again.
  const frame::Node& parent_node = tree.nodes[parent];

  hand_over(*this, tree, node, response, parent, parent_node.layer, flags);

  // Given content beats text; the frame tree writes a viewed text into storage it keeps.
  std::optional<std::string_view> viewed;
  if (content_ || text_) {
    take_content(*this, node);
  } else if (text_view_) {
    // Made in place: the node was just built, so its content holds nothing to destroy first.
    if (node.content.index() == 0) {
      std::get<frame::content::Text>(
          *std::construct_at(&node.content, std::in_place_type<frame::content::Text>))
          .wrap = wrap;
    } else {
      view_content(node, wrap);
    }
    viewed = text_view_;
  }
  // Kept in the state and written field by field: a fresh record is cleared whole first, by a
  // string store slow to start.
  frame::Append& how = s.append;
  how.floating_owner.reset();
  how.read = response.rect;
  how.shift = {};
  how.tracks = grid_tracks ? &*grid_tracks : tracks_ref_;
  how.text = viewed;
  how.name = name_view_;
  how.wants_record = false;
  how.check_position = false;

  start_motion(s, ui, node, place, how);
  index = tree.finish_append(how);
  return response;
}

Response NodeBuilder::show() && {
  // Without a callback `commit` goes straight on to the in-place route.
  if (!paint_ || !*paint_) {
    NodeIndex index = 0;
    return std::move(*this).commit_in_place(index);
  }
  std::optional<PaintCallback> paint = std::move(paint_);
  return std::move(*this).commit(std::move(paint)).first;
}

std::pair<Response, Ui> NodeBuilder::begin() && {
  const Id node_id = id;
  NodeIndex index = 0;
  // Committing leaves the builder's Ui as it was: the children's Ui takes over its context. The
  // answer goes straight into the pair (the braces commit before the Ui reads the index): one
  // made first and assigned over is cleared whole and copied twice.
  if (!paint_ || !*paint_) {
    return {std::move(*this).commit_in_place(index),
            Ui(std::move(ui.context), node_id, node_id, index, ui.floating_owner)};
  }
  std::optional<PaintCallback> paint = std::move(paint_);
  auto [response, at] = std::move(*this).commit(std::move(paint));
  return {response, Ui(std::move(ui.context), node_id, node_id, at, ui.floating_owner)};
}

NodeIndex push_moving(const Ui& ui, frame::Node&& node, std::optional<Rect> answered_rect,
                      const layout::GridTracks* tracks, std::optional<std::string_view> text,
                      std::optional<std::string_view> name) {
  auto state = ui.context.shared().borrow_mut();
  ContextState& s = *state;
  if (!s.frame) stop_program("the pass in progress cannot end while a node is being built");
  if (!node.parent) stop_program("every node but the root has a parent, build nodes through a Ui");
  frame::Append how;
  how.read = answered_rect;
  how.tracks = tracks;
  how.text = text;
  how.name = name;
  start_motion(s, ui, node, s.frame->nodes.size(), how);
  return s.frame->append(std::move(node), how);
}

}  // namespace tovu_ui::ui
