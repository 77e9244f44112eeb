/*
 * Builds the toast overlay in each pass from the shared queue and feeds the user's answers back
 * into it. build_toast_stack lets plan_stack update the expiry times and copy the remaining
 * entries into views, then builds one node per view in a pinned column. Each toast reads its own
 * clicks and drag, and changes the queue by sequence number. The views are copies, so a dismissal
 * during the build does not disturb the loop over them.
 */
#include "tovu_ui/widget/toast/stack.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/raw_id.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::toast {

namespace {

using overlay::ToastEntry;

// Whether the node is the toast or inside it in the previous frame.
bool inside(const frame::RetainedFrame& frame, Id node, Id toast) {
  std::optional<NodeIndex> at = frame.index_of(node);
  while (at) {
    const frame::Node& n = frame.tree.nodes.at(*at);
    if (n.id == toast) return true;
    at = n.parent;
  }
  return node == toast;
}

style::Style stack_style(std::uint8_t position, float margin) {
  // Positions count along the rows: 7 gives column 1, row 2, the bottom centre. The row is capped,
  // so 10 also lands there instead of past the table.
  const int column = position % 3, row = std::min<int>(position / 3, 2);
  // Pushes the stack inwards from the edge it is pinned to: with a margin of 12, position 8 is
  // offset by (-12, -12).
  const float offset[] = {margin, 0, -margin};
  const style::Align across[] = {style::Align::Start, style::Align::Center, style::Align::End};
  using A = style::Anchor;
  const A anchors[3][3] = {{A::TopLeft, A::Top, A::TopRight},
                           {A::Left, A::Center, A::Right},
                           {A::BottomLeft, A::Bottom, A::BottomRight}};
  style::Style s;
  s.pin = style::Pin{anchors[row][column], offset[column], offset[row]};
  s.align_items = across[column];
  return s;
}

}  // namespace

Id toast_id(Id stack, std::uint64_t sequence) {
  return raw_id({stack.value, sequence});
}

std::vector<ToastView> plan_stack(StateEdit state) {
  overlay::ToastQueue& queue = state.toasts();
  const Duration now = state.now();
  for (ToastEntry& e : queue.entries) {
    // The clock starts when a toast is first planned, not when it is queued, and shown_at keeps
    // later passes from starting it again. First planned at 10 s, it expires at 14 s.
    if (e.shown_at) continue;
    e.shown_at = now;
    if (!e.persistent) e.expires_at = now + kToastLifetime;
  }
  std::optional<Id> holders[2];
  holders[0] = state.mouse_hovered();
  holders[1] = state.pressed();
  // This pass's toasts are not built yet, so the holders are looked up in the previous frame;
  // without one, nothing counts as held.
  if (const frame::RetainedFrame* kept = state.previous_frame()) {
    for (ToastEntry& e : queue.entries) {
      if (!e.expires_at) continue;
      const Id id = toast_id(kStackId, e.sequence);
      const bool held = std::any_of(std::begin(holders), std::end(holders),
                                    [&](const auto& h) { return h && inside(*kept, *h, id); });
      if (held) e.expires_at = now + kToastLifetime;
    }
  }
  // Must follow the renewal above, or a toast held at its expiry would vanish under the pointer.
  queue.expire(now);

  std::vector<ToastView> views;
  std::optional<Duration> next;
  for (const ToastEntry& e : queue.entries) {
    if (e.expires_at && (!next || *e.expires_at < *next)) next = e.expires_at;
    views.push_back({e.message, e.action, e.sequence, e.sticky});
  }
  // The earliest expiry is enough: with toasts due at 12 s and 14 s, the pass at 12 s asks for the
  // next one.
  if (next) state.request_redraw_at(*next);
  return views;
}

void build_toast_stack(Context& context) {
  // Outside a pass the context's own end of pass says what went wrong.
  if (!read_state(context, "the toast stack", [](StateView s) { return s.pass_in_progress(); })) {
    return;
  }
  std::vector<ToastView> views = edit_state(context, "the toast stack", plan_stack);
  if (views.empty()) return;
  Ui root = Ui::root(context);
  const overlay::OverlayPlacement placement =
      root.placement(overlay::Side::Below, overlay::Align::Start);
  const std::uint8_t position =
      read_state(context, "the toast stack", [](StateView s) { return s.toast_position(); });

  ui::NodeBuilder b(root, kStackId);
  b.kind_ = style::WidgetKind::Column;
  // One below kTooltipLayer, so tooltips cover the toasts.
  b.layer_ = 4;
  b.style_ = stack_style(position, placement.margin);
  auto [response, stack] = std::move(b).begin();
  for (const ToastView& view : views) build_toast(stack, kStackId, view);
}

bool close_button(const Ui& toast) {
  ui::NodeBuilder b = toast.node();
  b.kind_ = style::WidgetKind::Button;
  b.variant_ = style::Variant("muted");
  b.senses_.click = b.senses_.hover = b.senses_.focus = true;
  b.focusable = true;
  b.access_->role = access::AccessRole::Button;
  b.access_->name = "Dismiss";
  b.access_->actions.push_back(access::actions::Click{});
  auto [response, inner] = std::move(b).begin();
  ui::NodeBuilder glyph = inner.node();
  glyph.kind_ = style::WidgetKind::Label;
  glyph.wrap = false;
  std::move(glyph).text("\u00D7").show();
  return response.clicked;
}

void build_toast(const Ui& stack, Id stack_id, const ToastView& view) {
  const Id id = toast_id(stack_id, view.sequence);
  ui::NodeBuilder b(stack, id);
  b.kind_ = style::WidgetKind::Toast;
  b.senses_.drag = b.senses_.hover = true;
  if (view.danger) b.variant_ = style::Variant("danger");
  b.access_->role = view.danger ? access::AccessRole::DangerToast : access::AccessRole::Toast;
  b.access_->name = view.message;
  auto [response, inner] = std::move(b).begin();

  ui::NodeBuilder message = inner.node();
  message.kind_ = style::WidgetKind::Label;
  std::move(message).text(view.message).show();
  bool action_clicked = false;
  if (view.action) action_clicked = inner.button(*view.action).muted().clicked();
  const bool close_clicked = close_button(inner);

  // A frame built twice reads the same drag facts twice: the movement counts in its first
  // pass only.
  const bool first_pass = stack.once_per_frame(Id::with(id, "swipe counted"));
  const float offset = stack.memory<Swipe>(Id::with(id, "swipe"), [&](Swipe& s) {
    if (first_pass) {
      const float moved = response.drag_delta.x;
      // A new drag starts from its own movement, dropping what the last one left: 15, 15 and 12
      // add up to 42, past kSwipeDistance.
      s.offset = response.drag_started ? moved : s.offset + moved;
    }
    return s.offset;
  });

  const Context& context = stack.context;
  if (action_clicked) {
    std::function<void()> callback;
    edit_state(context, "a toast's action", [&](StateEdit s) {
      auto& entries = s.toasts().entries;
      auto it = std::find_if(entries.begin(), entries.end(),
                             [&](const ToastEntry& e) { return e.sequence == view.sequence; });
      if (it != entries.end() && it->action) {
        // With the action taken out of the entry, the same click seen in a second pass finds
        // nothing, so the callback runs once.
        it->action.reset();
        callback = std::move(it->callback);
        it->callback = nullptr;
      }
    });
    // Runs outside the edit, since a callback may itself change the state, for example by queueing
    // another toast.
    if (callback) callback();
  } else if (!(response.dragged && std::fabs(offset) >= kSwipeDistance) && !close_clicked) {
    return;
  }
  // Reached after an action, a close click or a live drag of at least 40 either way; an offset
  // left by an ended drag does not count.
  edit_state(context, "a toast's action", [&](StateEdit s) { s.toasts().dismiss(view.sequence); });
}

}  // namespace tovu_ui::widget::toast
