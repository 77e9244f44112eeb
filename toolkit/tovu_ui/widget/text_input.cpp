#include "tovu_ui/widget/text_input.h"

#include <chrono>
#include <memory>
#include <source_location>
#include <vector>

#include "tovu_text/segment/grapheme.h"
#include "tovu_ui/text_edit/display_text.h"
#include "tovu_ui/widget/label_row.h"
#include "tovu_ui/widget/selection_handle.h"
#include "tovu_ui/widget/state_view.h"
#include "tovu_ui/widget/text_input/session.h"

// [SECTION] what the field reads before editing
// [SECTION] what the field shows
// [SECTION] commit

namespace tovu_ui::widget {
namespace {

namespace tl = tovu_text::layout;
using text_edit::DisplayText;
using text_edit::EditState;
using text_input::Basis;
using text_input::FieldMemory;
using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

constexpr Duration kBlinkPeriod = std::chrono::milliseconds(530);
constexpr Duration kCaretHandleShown = std::chrono::seconds(3);
// The access record's carried-along flags, as the access layer numbers them.
constexpr std::size_t kMultiLineFlag = 0;
constexpr std::size_t kReadOnlyFlag = 1;
// The text input request's kinds.
constexpr std::uint8_t kPlainText = 0;
constexpr std::uint8_t kSecureText = 1;

// [SECTION] what the field reads before editing

// Field by field: std::swap's temporary EditState would build an undo deque (a map and a node)
// for each of the two swaps of a pass. Binding every field fails to compile once a field is
// added to either record, so none can be left out of the swap.
void swap_states(EditState& a, EditState& b) noexcept {
  using std::swap;
  auto& [a_composition, a_undo, a_goal_x, a_last_change, a_selection, a_unit_anchor, a_unit,
         a_text_len, a_fingerprint, a_scroll, a_masked] = a;
  auto& [b_composition, b_undo, b_goal_x, b_last_change, b_selection, b_unit_anchor, b_unit,
         b_text_len, b_fingerprint, b_scroll, b_masked] = b;
  auto& [a_edits, a_redo, a_bytes, a_last_kind] = a_undo;
  auto& [b_edits, b_redo, b_bytes, b_last_kind] = b_undo;
  swap(a_composition, b_composition);
  a_edits.swap(b_edits);
  swap(a_redo, b_redo);
  swap(a_bytes, b_bytes);
  swap(a_last_kind, b_last_kind);
  swap(a_goal_x, b_goal_x);
  swap(a_last_change, b_last_change);
  swap(a_selection, b_selection);
  swap(a_unit_anchor, b_unit_anchor);
  swap(a_unit, b_unit);
  swap(a_text_len, b_text_len);
  swap(a_fingerprint, b_fingerprint);
  swap(a_scroll, b_scroll);
  swap(a_masked, b_masked);
}

// Back to a fresh record's value, field by field as swap_states goes, keeping the undo lists'
// storage: a fresh record would build a new deque.
void reset_keeping_storage(EditState& s) {
  static const EditState kFresh;
  auto& [composition, undo, goal_x, last_change, selection, unit_anchor, unit, text_len,
         fingerprint, scroll, masked] = s;
  const auto& [f_composition, f_undo, f_goal_x, f_last_change, f_selection, f_unit_anchor, f_unit,
               f_text_len, f_fingerprint, f_scroll, f_masked] = kFresh;
  auto& [edits, redo, bytes, last_kind] = undo;
  edits.clear();
  redo.clear();
  bytes = f_undo.bytes;
  last_kind = f_undo.last_kind;
  composition = f_composition;
  goal_x = f_goal_x;
  last_change = f_last_change;
  selection = f_selection;
  unit_anchor = f_unit_anchor;
  unit = f_unit;
  text_len = f_text_len;
  fingerprint = f_fingerprint;
  scroll = f_scroll;
  masked = f_masked;
}

// What fields lend one another from frame to frame, kept in the context's memory: the records a
// field's kept state is swapped with while it is worked on (a fresh one for every field in every
// frame would build an undo deque, a map and a node), and the storage of the access actions,
// which spill out of the list's inline room. The frame keeps a field's record by trading its
// action storage for that of the record it replaces, so the storage handed back waits here for
// the next field: a warm field allocates none.
struct Spares {
  std::vector<std::unique_ptr<EditState>> states;
  access::ActionList actions;
};

constexpr Id kSparesId = Id::with(Id{}, "text input spares");

// One field's loan from the spares. Each record in use is held by one field's pass, so fields
// built inside others get their own.
class SpareState {
 public:
  explicit SpareState(const ui::Ui& ui) : ui_(ui) {
    ui.memory<Spares>(kSparesId, [&](Spares& spares) {
      if (spares.states.empty()) {
        state_ = std::make_unique<EditState>();
      } else {
        state_ = std::move(spares.states.back());
        spares.states.pop_back();
      }
      actions = std::move(spares.actions);
    });
  }
  ~SpareState() {
    reset_keeping_storage(*state_);
    ui_.memory<Spares>(kSparesId, [&](Spares& spares) {
      spares.states.push_back(std::move(state_));
      spares.actions = std::move(actions);
    });
  }
  SpareState(const SpareState&) = delete;
  SpareState& operator=(const SpareState&) = delete;

  EditState& get() { return *state_; }

  access::ActionList actions;

 private:
  const ui::Ui& ui_;
  std::unique_ptr<EditState> state_;
};

// The theme's colours and base look, read without copying the theme.
struct Looks {
  tovu_core::color::Color selection;
  tovu_core::color::Color muted;
  Basis basis;  // the previous frame's, else the theme's base text
};

Looks read_looks(const ui::Ui& ui, Id id) {
  return read_state(ui.context, "TextInput::commit", [&](StateView s) {
    Looks l{s.tokens().selection, s.tokens().text_muted, {}};
    std::optional<frame::PreviousText> prev;
    if (const frame::RetainedFrame* kept = s.previous_frame()) prev = kept->previous_text(id);
    if (prev) {
      l.basis = Basis{prev->style, prev->content_box, prev->insets, prev->align};
    } else {
      l.basis.style = s.theme().base.text_style();
      l.basis.align = s.theme().base.text_align;
    }
    return l;
  });
}

// Whether the caret shows now; asks for the frame that flips it.
bool caret_blink(const ui::Ui& ui, const EditState& state, Duration now) {
  const Duration since = state.last_change.value_or(Duration::zero());
  const Duration elapsed = now > since ? now - since : Duration::zero();
  const auto period = elapsed / kBlinkPeriod;
  ui.request_redraw_after((period + 1) * kBlinkPeriod - elapsed);
  return period % 2 == 0;
}

std::string bullets(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();
       i = tovu_text::segment::next_grapheme_boundary(text, i)) {
    out += DisplayText::kBullet;
  }
  return out;
}

// [SECTION] what the field shows

struct Shown {
  const TextInput& field;
  const std::string& text;
  const EditState& state;
  const FieldMemory& memory;
  const Looks& looks;
  bool focused = false;
  bool masked = false;
};

frame::EditorContent editor_content(const Shown& f, bool caret_visible) {
  const DisplayText display = DisplayText::create(f.text, f.state);
  frame::EditorContent e;
  e.text = display.shown();
  if (display.composition) {
    const std::size_t start = display.composition->start;
    tl::TextSpan span{f.looks.basis.style, {start, start + display.composition->text.size()}};
    span.style.underline = true;
    e.spans.push_back(std::move(span));
    if (const std::optional<tl::TextRange>& c = display.composition->cursor) {
      e.composition = frame::ByteRange{start + c->start, start + c->end};
    }
  }
  const tl::TextRange sel = f.state.selection.range();
  if (sel.start != sel.end) {
    e.selection =
        frame::ByteRange{display.display_offset(sel.start), display.display_offset(sel.end)};
  }
  if (f.focused && f.field.enabled_ && !f.field.read_only_ && !f.state.composition) {
    e.caret =
        tl::Caret{display.display_offset(f.state.selection.focus), f.state.selection.affinity};
  }
  e.caret_visible = caret_visible;
  e.multiline = f.field.multiline_;
  e.placeholder = f.field.placeholder_;
  e.scroll = Vec2{f.state.scroll, f.memory.scroll_y};
  e.selection_color = f.looks.selection;
  e.placeholder_color = f.looks.muted;
  return e;
}

access::AccessNode access_of(const Shown& f, access::ActionList& spare) {
  access::AccessNode a;
  a.actions = std::move(spare);
  a.role = access::AccessRole::TextField;
  a.other_states[kMultiLineFlag] = f.field.multiline_;
  a.other_states[kReadOnlyFlag] = f.field.read_only_;
  const tl::TextRange sel = f.state.selection.range();
  std::string value = f.masked ? bullets(f.text) : f.text;
  a.actions.push_back(access::actions::Focus{});
  a.actions.push_back(access::actions::SetSelection{static_cast<std::uint32_t>(sel.start),
                                                    static_cast<std::uint32_t>(sel.end)});
  if (!f.field.read_only_) a.actions.push_back(access::actions::SetText{value});
  a.value = access::values::Text{std::move(value)};
  return a;
}

// The field's accessible name, read as its node is committed: no copy of it for every frame.
std::optional<std::string_view> name_of(const TextInput& field) {
  if (field.name_) return *field.name_;
  if (field.name_view_) return *field.name_view_;
  if (field.label_) return *field.label_;
  if (field.placeholder_) return *field.placeholder_;
  return std::nullopt;
}

// The field's own style over what its kind sets, as Style::merge lays one over the other: the
// own style is taken, not copied, as the field is built only once. The layout is asked for only
// by a field with a row count and no height of its own.
template <class Layout>
style::Style field_style(TextInput& field, const Basis& basis, bool known, Layout&& text_layout) {
  style::Style s = std::move(field.own_style);
  if (field.multiline_ && !s.width) s.width = layout::Size::fraction(1);
  if (field.rows_ && known && !s.height) {
    const tl::TextLayout& laid = text_layout();
    if (!laid.lines().empty()) {
      s.height =
          layout::Size::fixed(laid.lines().front().height * static_cast<float>(*field.rows_) +
                              basis.insets[0] + basis.insets[2]);
    }
  }
  return s;
}

}  // namespace

// [SECTION] commit

TextInput&& TextInput::placeholder(std::string_view text) && {
  placeholder_.emplace(text);
  return std::move(*this);
}

Response TextInput::commit(ui::Ui under) {
  release_ui();
  std::optional<std::string_view> key;
  if (label_) {
    key = *label_;
  } else if (name_) {
    key = *name_;
  } else if (name_view_) {
    key = name_view_;
  } else if (placeholder_) {
    key = *placeholder_;
  }
  const Id id = key ? attachment.resolve_id(under, *key, true)
                    : attachment.resolve_id(under, "text input", false);
  // With a caption, the field is built inside the caption's row and keeps its own id.
  return LabelRow::show(key_mix(id, "text input row"), style::Align::Center, under, label_,
                        [&](const ui::Ui& inside) { return build(inside, id); });
}

Response TextInput::build(const ui::Ui& under, Id id) {
  std::string& text = *text_;
  const Looks looks = read_looks(under, id);
  const Basis& basis = looks.basis;
  const bool known = basis.content_box.has_value();
  const SelectionHandles handles = SelectionHandles::for_field(id);
  const bool masked = password_ && !reveal_;
  const bool first = under.once_per_frame(key_mix(id, "text input frame"));
  const text_input::Facts facts =
      text_input::Facts::gather(under.context, id, handles.start, handles.end);

  // Both records are swapped out of memory and back, so their storage stays put.
  const Id state_id = key_mix(id, "edit state");
  const Id memory_id = key_mix(id, "text input memory");
  SpareState spare(under);
  EditState& state = spare.get();
  FieldMemory memory;
  under.memory<EditState>(state_id, [&](EditState& kept) { swap_states(kept, state); });
  under.memory<FieldMemory>(memory_id, [&](FieldMemory& kept) { std::swap(kept, memory); });
  state.masked = masked;
  const bool focused = facts.response.focused;
  state.repair(text, focused);

  if (first && enabled_) {
    text_input::SessionFlags flags{
        max_length_, multiline_, read_only_, select_all_on_focus_, multiline_ && rows_.has_value(),
        masked};
    text_input::Session session(under.context, flags, basis, text, state, memory, facts.frame_time);
    session.run(facts);
  } else if (first) {
    memory.outcome = {};
  }

  // Every pass replays the first pass's outcome.
  const text_input::Outcome& outcome = memory.outcome;
  edit_state(under.context, "TextInput::commit", [&](StateEdit s) {
    for (const tovu_core::input::Key& k : outcome.consumed_keys) s.claim_key(k);
    if (outcome.copied) s.copy_text(*outcome.copied);
  });
  if (outcome.refocus) under.request_focus(id);

  // Laid out only when a caret or a row count needs it: an idle field lays nothing out. Every
  // use comes before the state goes back into memory, so each sees the same text and state.
  std::optional<tl::TextLayout> laid;
  auto text_layout = [&]() -> const tl::TextLayout& {
    if (!laid) laid = text_input::lay_out(under.context, text, state, multiline_, basis);
    return *laid;
  };
  const bool live = focused && enabled_ && !read_only_;
  const bool caret_visible =
      live && !facts.reduced_motion ? caret_blink(under, state, facts.frame_time) : true;

  const DisplayText display = DisplayText::create(text, state);
  auto caret_at = [&](std::size_t offset, tl::Affinity affinity) {
    const tl::TextLayout& at = text_layout();
    const Vec2 origin = text_input::text_origin(basis, state, memory.scroll_y, multiline_, at);
    return at.caret_rect(display.display_offset(offset), affinity).translate(origin);
  };
  if (live && known) {
    const Rect area = caret_at(state.selection.focus, state.selection.affinity);
    edit_state(under.context, "TextInput::commit", [&](StateEdit s) {
      s.request_text_input(TextInputRequest{area, password_ ? kSecureText : kPlainText});
    });
  }

  const Shown shown{*this, text, state, memory, looks, focused, masked};
  ui::NodeBuilder b(under, id);
  // Assigned from a named kind: assigning the temporary trips a false warning in the
  // sanitizer build.
  static const style::WidgetKind kFieldKind = style::WidgetKind::TextInput;
  b.kind_ = kFieldKind;
  b.style_ = field_style(*this, basis, known, text_layout);
  b.senses_.hover = true;
  if (enabled_) {
    b.senses_.click = b.senses_.drag = b.senses_.focus = true;
    // Only a field that scrolls takes the wheel: the others leave it to the areas around them.
    b.senses_.scroll = multiline_ && rows_.has_value();
  }
  b.focusable = true;
  b.disabled = !enabled_;
  b.takes_text_input = true;
  b.variant_ = variant_;
  b.access_ = access_of(shown, spare.actions);
  b.name_view_ = name_of(*this);
  b.content_ = frame::content::Editor{editor_content(shown, caret_visible)};
  Response response = std::move(b).show();
  // Committing left the builder in place, holding the storage the kept record traded away.
  spare.actions = std::move(b.access_->actions);

  if (focused && enabled_ && facts.touch && known) {
    const tl::TextRange sel = state.selection.range();
    if (sel.start != sel.end) {
      const Rect a = caret_at(sel.start, tl::Affinity::Downstream);
      const Rect z = caret_at(sel.end, tl::Affinity::Downstream);
      handles.show(under, Rect{{a.min.x, a.max.y}, {z.min.x, z.max.y}}, 2, facts.viewport);
    } else if (memory.touch_tap) {
      const Duration since = facts.frame_time > *memory.touch_tap
                                 ? facts.frame_time - *memory.touch_tap
                                 : Duration::zero();
      if (since < kCaretHandleShown) {
        const Rect c = caret_at(sel.start, tl::Affinity::Downstream);
        handles.show(under, Rect{{c.min.x, c.max.y}, {c.min.x, c.max.y}}, 1, facts.viewport);
        under.request_redraw_after(kCaretHandleShown - since);
      }
    }
  }

  // The pass that took the input reports what it did; a repeated pass only draws it.
  response.changed = first && outcome.changed;
  response.submitted = first && outcome.submitted;
  under.memory<EditState>(state_id, [&](EditState& kept) { swap_states(kept, state); });
  under.memory<FieldMemory>(memory_id, [&](FieldMemory& kept) { std::swap(kept, memory); });
  attachment.show_tooltip(under, response);
  return response;
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::TextInput Ui::text_input(std::string& text, std::source_location loc) const {
  return widget::TextInput(text).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
