/*
 * Starts a pass and carries out what a Ui handle is asked to do: making node ids, answering
 * queries, queuing requests, and supporting animation and overlays. The handle holds only a
 * context, a parent and a scope, so lasting state lives in the shared ContextState, which an
 * operation borrows for the length of one call. A node's id is made in two steps: the call site is
 * hashed under the scope, then the result is counted among the parent's children while a frame is
 * being built. Layout questions are answered from the retained previous frame, whereas marking a
 * node's accessibility record needs that node to be in the current tree already.
 */
#include "tovu_ui/ui/ui.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "tovu_ui/id_scope.h"
#include "tovu_ui/stop.h"
#include "tovu_ui/style/animation.h"
#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui {

// The root Ui is made here, where the Ui is known.
ui::Ui Context::begin_pass(const FrameInput& input) {
  {
    // The inner block ends this mutable borrow before the root Ui is made, since operations on
    // that Ui take borrows of their own.
    auto state = shared().borrow_mut();
    state->begin_pass(input);
  }
  return ui::Ui::root(*this);
}

}  // namespace tovu_ui

namespace tovu_ui::ui {

namespace {

// Shown when the walk in find_open_parent runs out of ancestors without meeting the Ui's own
// parent.
constexpr const char* kClosed =
    "this Ui can no longer add widgets: its container was closed. A Ui from begin must be "
    "finished with and dropped before its parent Ui is used again, and must not be kept past "
    "end_pass. Build the container's children first, then continue with the parent";

// Drops a request equal to one already waiting, so the first keeps its place in the queue. Unequal
// requests are kept in the order they were made.
void queue_once(ContextState& s, WindowRequest request) {
  if (std::find(s.window_requests.begin(), s.window_requests.end(), request) ==
      s.window_requests.end()) {
    s.window_requests.push_back(request);
  }
}

}  // namespace

// [SECTION] structure

namespace {

#define TOVU_UI_ID_INLINE __attribute__((always_inline)) inline

// Kept out of line: inlined, the byte loop over the path would weigh on every remembered answer.
__attribute__((noinline)) Id hashed_child_id(Id scope, const std::source_location& loc) {
  return IdScope::child(scope, CallSite::from(loc));
}

TOVU_UI_ID_INLINE Id child_id(CallSiteIds& ids, Id scope, const std::source_location& loc) {
  // Hashing the file path byte by byte is most of an id's cost, and a call site under one scope
  // asks for the same id every frame, in the same order.
  const char* file = loc.file_name();
  // Without a file name there is no pointer to key the table with, so the id is hashed afresh on
  // each call.
  if (!file) return hashed_child_id(scope, loc);
  // The key holds the file name's pointer, not its text. Two pointers to the same path would only
  // cost a second entry: the id itself is hashed from the location and comes out the same.
  const ScopedCallSite site{file, scope.value, loc.line(), loc.column()};
  const std::uint64_t hash = (scope.value ^ reinterpret_cast<std::uintptr_t>(file) ^
                              (std::uint64_t{loc.line()} << 20) ^ loc.column()) *
                             0x9e3779b97f4a7c15ULL;
  return ids.get(
      site, hash, [&](const ScopedCallSite&) { return hashed_child_id(scope, loc); });
}

// The call-site ids: the pass's resolved table while one runs, else memory's own.
TOVU_UI_ID_INLINE CallSiteIds& call_sites(ContextState& s) {
  return s.frame ? *s.call_sites : s.memory.call_site_ids();
}

// Within a pass only.
TOVU_UI_ID_INLINE Id counted_in(frame::FrameTree& tree, NodeIndex parent, Id id) {
  // Only a hint is given here, never a read of the id table: a read would end the registry's
  // match against the previous pass (see IdRegistry).
  const Id counted_id = tree.count_implicit_id(parent, id);
  tree.ids.prefetch(counted_id);
  return counted_id;
}

// Outside a pass there are no siblings to count, so the id comes back unchanged and repeated calls
// give the same one.
TOVU_UI_ID_INLINE Id counted(ContextState& s, NodeIndex parent, Id id) {
  if (!s.frame) return id;
  return counted_in(*s.frame, parent, id);
}

// The call site's id counted among the parent's children; inlined into every node's start.
TOVU_UI_ID_INLINE Id counted_call_site(const Ui& ui, const std::source_location& loc) {
  auto state = ui.context.shared().borrow_mut();
  ContextState& s = *state;
  // One check of the pass for both the table and the counting.
  if (!s.frame) return child_id(s.memory.call_site_ids(), ui.scope, loc);
  return counted_in(*s.frame, ui.parent, child_id(*s.call_sites, ui.scope, loc));
}

}  // namespace

// The id is complete before the builder is constructed, so the borrow taken for it has already
// ended by then.
NodeBuilder Ui::node(std::source_location loc) const {
  return NodeBuilder(*this, counted_call_site(*this, loc));
}

// Nodes go under index 0, while the scope stays the caller's, so call sites still hash as they
// would there. The old parent is passed on as the floating owner, which makes assert_open skip its
// short path and use the full walk.
Ui Ui::at_root() const {
  return Ui(context, kRootId, scope, 0, parent);
}

Id Ui::implicit_id(Id id) const {
  auto state = context.shared().borrow_mut();
  return counted(*state, parent, id);
}

// Not counted: the same call site under the same scope gives the same id however often it is
// asked. Use counted_id where repeated calls must differ.
Id Ui::scope_child_id(std::source_location loc) const {
  auto state = context.shared().borrow_mut();
  return child_id(call_sites(*state), scope, loc);
}

Id Ui::counted_id(std::source_location loc) const {
  return counted_call_site(*this, loc);
}

// Climbs from the newest position towards the root, looking for this Ui's parent. Say node 1 is a
// row under root 0 and node 2 its child: a Ui for the row is found by 2, 1. Once node 3 is
// committed under the root, the walk is 3, 0 and the row's Ui is closed. Index and id must both
// match, so an index now held by a different node does not pass.
NodeIndex Ui::find_open_parent(const FrameTree& tree) const {
  std::optional<NodeIndex> at = tree.last_committed;
  if (floating_owner) at = static_cast<NodeIndex>(tree.nodes.size() - 1);
  while (at) {
    const frame::Node& n = tree.nodes.at(*at);
    if (*at == parent && n.id == parent_id) return parent;
    // Most frames have no floating roots: no owner to look up.
    std::optional<NodeIndex> owner =
        tree.floating_roots.empty() ? std::nullopt : tree.owner_of(*at);
    // A floating root leads to its owner before its structural parent. That keeps the Ui which
    // opened an overlay valid while the overlay's content is the newest part of the tree.
    at = owner ? owner : n.parent;
  }
  stop_program(kClosed);
}

// [SECTION] queries

Duration Ui::time() const {
  return context.shared().borrow()->frame_input.time;
}

std::uint64_t Ui::frame_number() const {
  return context.shared().borrow()->frame_number;
}

std::optional<Vec2> Ui::pointer_position() const {
  return context.shared().borrow()->input.pointer;
}

Rect Ui::viewport() const {
  return context.shared().borrow()->frame_input.viewport;
}

Rect Ui::available_rect() const {
  auto state = context.shared().borrow();
  if (state->retained) {
    if (std::optional<Rect> r = state->retained->rect_of(parent_id)) return *r;
  }
  return state->frame_input.viewport;
}

std::optional<frame::PreviousLayout> Ui::previous_layout(Id id) const {
  auto state = context.shared().borrow();
  if (!state->retained) return std::nullopt;
  return state->retained->previous_layout(id);
}

style::Theme Ui::theme() const {
  return context.shared().borrow()->theme;
}

style::ThemeTokens Ui::tokens() const {
  return context.shared().borrow()->theme.tokens;
}

WindowState Ui::window_state() const {
  return context.shared().borrow()->frame_input.window;
}

// [SECTION] requests

void Ui::request_redraw() const {
  context.shared().borrow_mut()->redraw_requested = true;
}

// Testing the sign of the delay first keeps the subtraction in the overflow test within range.
// With a clock ending at M, now = M - 5 and a delay of 10, now is past M - 10 and the result is M.
void Ui::request_redraw_after(Duration delay) const {
  auto state = context.shared().borrow_mut();
  Duration now = state->frame_input.time;
  // Saturates instead of overflowing: a very long delay means "as late as the clock goes".
  Duration at = delay > Duration::zero() && now > Duration::max() - delay   ? Duration::max()
                : delay < Duration::zero() && now < Duration::min() - delay ? Duration::min()
                                                                            : now + delay;
  state->request_redraw_at(at);
}

void Ui::request_discard() const {
  context.shared().borrow_mut()->discard_requested = true;
}

// Replaces a focus request already pending, so the last call wins.
void Ui::request_focus(Id id) const {
  context.shared().borrow_mut()->interaction.focus.request = interaction::FocusRequest::focus(id);
}

// Call it once the overlay's nodes are in the tree, before adding others after them, because the
// scan runs from `first` to the end. If 11 and 12 are focusable and 12 has initial_focus, 12 is
// chosen; without that flag, 11. When nothing is focusable an earlier request stands. `first` is
// returned unchanged.
NodeIndex Ui::focus_into(NodeIndex first) const {
  auto state = context.shared().borrow_mut();
  if (!state->frame) stop_program("an overlay is built inside a pass");
  const auto& nodes = state->frame->nodes;
  std::optional<Id> target;
  for (std::size_t i = first; i < nodes.size() && !target; ++i) {
    if (nodes[i].focusable && nodes[i].initial_focus) target = nodes[i].id;
  }
  // Runs only when no initial-focus node was found, as the loop condition also tests the target.
  for (std::size_t i = first; i < nodes.size() && !target; ++i) {
    if (nodes[i].focusable) target = nodes[i].id;
  }
  if (target) state->interaction.focus.request = interaction::FocusRequest::focus(*target);
  return first;
}

void Ui::quit() const {
  context.shared().borrow_mut()->quit_requested = true;
}

void Ui::drag_window() const {
  auto state = context.shared().borrow_mut();
  queue_once(*state, {WindowRequest::Kind::StartDrag, 0});
}

void Ui::set_minimized(bool minimized) const {
  auto state = context.shared().borrow_mut();
  queue_once(*state, {WindowRequest::Kind::SetMinimized, static_cast<std::uint8_t>(minimized)});
}

// The wish is derived from the window state given with the frame, not from queued requests. Two
// calls in one frame therefore ask for the same state instead of cancelling out.
void Ui::toggle_maximized() const {
  auto state = context.shared().borrow_mut();
  bool want = !state->frame_input.window.maximized;
  queue_once(*state, {WindowRequest::Kind::SetMaximized, static_cast<std::uint8_t>(want)});
}

// [SECTION] interaction

bool Ui::is_clicked(Id id) const {
  Senses senses;
  senses.click = senses.hover = senses.focus = true;
  return context.shared().borrow()->interaction.response(id, senses).clicked;
}

// Only looks: the requested action stays in place, so asking again gives the same answer.
bool Ui::action_requested(Id id, const access::Action& action) const {
  auto state = context.shared().borrow();
  auto it = state->requested_actions.find(id);
  return it != state->requested_actions.end() && access::slice_contains(action, it->second);
}

// Needs a mutable borrow because a match claims the key.
bool Ui::shortcut(const interaction::Shortcut& shortcut) const {
  auto state = context.shared().borrow_mut();
  return state->interaction.shortcut_pressed(shortcut, state->input);
}

namespace {

// A claimed key reads as not pressed. Nothing is claimed here, so several callers may see the same
// press.
bool named_key_pressed(const ContextState& s, NamedKey named, bool repeats) {
  const tovu_core::input::Key key = tovu_core::input::Key::from_named(named);
  const tovu_core::input::Key folded = tovu_core::input::fold_case(key);
  bool found =
      s.input.keys_pressed.contains(folded) || (repeats && s.input.keys_repeated.contains(folded));
  if (!found) return false;
  return std::find(s.interaction.claimed_keys.begin(), s.interaction.claimed_keys.end(), key) ==
         s.interaction.claimed_keys.end();
}

}  // namespace

bool Ui::key_pressed(NamedKey key) const {
  return named_key_pressed(*context.shared().borrow(), key, false);
}

bool Ui::key_pressed_or_repeated(NamedKey key) const {
  return named_key_pressed(*context.shared().borrow(), key, true);
}

// The `marked` flag tells a fresh record, whose frame is 0, from a real call in frame 0. In frame
// 7 the first call answers true and later ones false; frame 8 starts over.
bool Ui::once_per_frame(Id id) const {
  auto state = context.shared().borrow_mut();
  FrameMark& mark = state->memory.get_or_default<FrameMark>(id);
  bool first = !(mark.marked && mark.frame == state->frame_number);
  mark = {true, state->frame_number};
  return first;
}

// A fresh record counts as closed, so a first call with open = true reports an opening. If that is
// frame 5, a second call there has opened false but changed_this_frame still true; in frame 6 both
// are false.
OpenFlags Ui::track_open(Id id, bool open) const {
  auto state = context.shared().borrow_mut();
  ShownMemory& shown = state->memory.get_or_default<ShownMemory>(id);
  OpenFlags flags;
  flags.open = open;
  flags.opened = open && !shown.open;
  flags.closed = !open && shown.open;
  if (flags.opened || flags.closed) shown.changed_frame = state->frame_number;
  shown.open = open;
  flags.changed_this_frame = shown.changed_frame == state->frame_number;
  return flags;
}

// Does nothing outside a pass or when the id is not in the current tree, so add the node first.
void Ui::mark_expandable(Id id, bool expanded) const {
  auto state = context.shared().borrow_mut();
  if (!state->frame) return;
  if (std::optional<NodeIndex> i = state->frame->find(id)) {
    access::mark_expandable(state->frame->edit_access(*i), expanded);
  }
}

// [SECTION] animation

float Ui::animate(Id id, const style::Transition& transition, float target) const {
  auto state = context.shared().borrow_mut();
  style::Transition t = transition;
  // Only the local copy is changed, leaving the caller's transition as it was.
  if (state->reduced_motion) {
    t.duration = Duration::zero();
    t.delay = Duration::zero();
  }
  Duration now = state->frame_input.time;
  auto* value = state->memory.find<animation::AnimatedValue>(id);
  // A value seen for the first time starts at rest on its target, so nothing animates on first
  // appearance.
  if (!value) {
    state->memory.insert(id, animation::AnimatedValue::at_rest(target, t));
    value = state->memory.find<animation::AnimatedValue>(id);
  }
  // Retargeting comes before reading, so the value returned already belongs to this call's target.
  // While it is unfinished, the id is listed as animating.
  value->retarget(now, t, target);
  float out = value->value_at(now);
  if (!value->is_finished(now)) state->animating.push_back(id);
  return out;
}

// [SECTION] overlay support

void Ui::register_overlay(const overlay::OverlayRecord& record) const {
  auto state = context.shared().borrow_mut();
  auto& records = state->overlays.records;
  // An overlay registered again replaces its record in place, which avoids duplicates and keeps
  // the order of first registration.
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const overlay::OverlayRecord& r) { return r.id == record.id; });
  if (it != records.end()) {
    *it = record;
  } else {
    records.push_back(record);
  }
}

// Answers once per dismissal, since all entries for the overlay are removed. The answer is taken
// before the erase, which invalidates the iterator it depends on.
bool Ui::take_overlay_dismissed(Id overlay) const {
  auto state = context.shared().borrow_mut();
  auto& dismissed = state->overlays.dismissed;
  auto gone = std::remove(dismissed.begin(), dismissed.end(), overlay);
  bool was = gone != dismissed.end();
  dismissed.erase(gone, dismissed.end());
  return was;
}

// Starts at the parent itself, so a Ui directly inside an overlay closes that one. The first
// registered ancestor wins, and without one nothing happens.
void Ui::close_overlay() const {
  auto state = context.shared().borrow_mut();
  if (!state->frame) return;
  const auto& records = state->overlays.records;
  std::optional<NodeIndex> at = parent;
  while (at) {
    const frame::Node& n = state->frame->nodes.at(*at);
    bool registered = std::any_of(records.begin(), records.end(),
                                  [&](const overlay::OverlayRecord& r) { return r.id == n.id; });
    if (registered) {
      state->overlays.dismiss_with_children(n.id);
      return;
    }
    at = n.parent;
  }
}

overlay::OverlayPlacement Ui::placement(overlay::Side side, overlay::Align align) const {
  auto state = context.shared().borrow();
  // The token record has no overlay gap or margin of its own: two consecutive spacing steps
  // stand for them.
  const style::ThemeTokens& tokens = state->theme.tokens;
  return {tokens.space_sm, tokens.space_md, side, align};
}

Vec2 Ui::previous_overlay_size(Id overlay) const {
  auto state = context.shared().borrow_mut();
  if (state->retained) {
    if (std::optional<Rect> r = state->retained->rect_of(overlay)) return r->size();
  }
  state->discard_requested = true;
  return {0, 0};
}

// The anchor must already be in the current tree; otherwise the text is dropped silently.
void Ui::describe_anchor(Id id, std::string_view text) const {
  auto state = context.shared().borrow_mut();
  if (!state->frame) return;
  if (std::optional<NodeIndex> i = state->frame->find(id)) {
    state->frame->describe(*i, text);
  }
}

void Ui::mark_context_menu_target(Id id) const {
  auto state = context.shared().borrow_mut();
  if (!state->frame) return;
  if (std::optional<NodeIndex> i = state->frame->find(id)) {
    access::add_once(state->frame->edit_access(*i).actions, access::actions::ShowContextMenu{});
  }
}

// Stores the focus even when it is empty; restore_focus_after then has nothing to give back.
void Ui::remember_focus_before(Id overlay) const {
  auto state = context.shared().borrow_mut();
  state->overlays.remember_focus(overlay, state->interaction.focus.focused);
}

// Gives focus back only if nobody else has taken it: a pending request wins, and so does a focused
// node outside the overlay. The remembered entry is used up either way, so a second call does
// nothing.
void Ui::restore_focus_after(Id overlay) const {
  auto state = context.shared().borrow_mut();
  auto& memory = state->overlays.focus_before;
  auto it = std::find_if(memory.begin(), memory.end(),
                         [&](const auto& pair) { return pair.first == overlay; });
  if (it == memory.end()) return;
  std::optional<Id> remembered = it->second;
  memory.erase(it);
  auto& focus = state->interaction.focus;
  if (focus.request || !remembered) return;
  bool take_back = !focus.focused || !state->retained;
  // Looks in the previous frame for the overlay among the focused node and its ancestors. If the
  // focused id is not in that frame, the walk never starts and focus stays where it is.
  if (!take_back) {
    const frame::RetainedFrame& frame = *state->retained;
    std::optional<NodeIndex> at = frame.index_of(*focus.focused);
    while (at && !take_back) {
      const frame::Node& n = frame.tree.nodes.at(*at);
      take_back = n.id == overlay;
      at = n.parent;
    }
  }
  if (take_back) focus.request = interaction::FocusRequest::focus(*remembered);
}

}  // namespace tovu_ui::ui
