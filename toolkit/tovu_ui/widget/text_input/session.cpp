/*
 * Turns one frame's gathered input into editor commands on the caller's string. `run` takes focus,
 * presses, edit events, accessibility requests and scrolling in that order, each step working on
 * the text and selection the earlier ones left. Every edit goes through `apply`, which records
 * changes in the outcome and drops the cached layout when it goes stale; the next reader lays the
 * text out again. Selection offsets index the stored string, while the layout and `SelectAt` use
 * offsets into the displayed text, so `display_offset` must map the former before they reach the
 * latter.
 */
#include "tovu_ui/widget/text_input/session.h"

#include <algorithm>
#include <utility>

#include "common/overloaded.h"
#include "tovu_text/segment/grapheme.h"
#include "tovu_ui/text_edit/display_text.h"
#include "tovu_ui/text_edit/editor.h"
#include "tovu_ui/text_edit/keymap.h"
#include "tovu_ui/widget/state_view.h"

// [SECTION] laying out
// [SECTION] the session's tools
// [SECTION] the editing work

namespace tovu_ui::widget::text_input {
namespace {

namespace tl = tovu_text::layout;
namespace cmd = text_edit::edit_command;
namespace ev = interaction::edit_event;
namespace key_action = text_edit::key_action;
using text_edit::Affinity;
using text_edit::DisplayText;
using text_edit::EditCommand;
using text_edit::TextUnit;

// Hops from one grapheme boundary to the next, so a letter with a combining accent counts once;
// empty text gives 0. The cost grows with the length of the text.
std::size_t count_clusters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();
       i = tovu_text::segment::next_grapheme_boundary(text, i)) {
    ++n;
  }
  return n;
}

// The commands a read-only field drops: every one that would change the text. Ending a
// composition changes nothing and stays.
bool changes_text(const EditCommand& command) {
  // There is no catch-all branch: a command type added to the variant does not compile until it is
  // sorted here.
  return std::visit(common::Overloaded{
                        [](const cmd::InsertText&) { return true; },
                        [](const cmd::CommitText&) { return true; },
                        [](const cmd::DeleteSelection&) { return true; },
                        [](const cmd::DeleteBackward&) { return true; },
                        [](const cmd::DeleteForward&) { return true; },
                        [](const cmd::Undo&) { return true; },
                        [](const cmd::Redo&) { return true; },
                        [](const cmd::ReplaceAll&) { return true; },
                        [](const cmd::SetComposition& c) { return c.composition.has_value(); },
                        [](const cmd::Move&) { return false; },
                        [](const cmd::SelectAt&) { return false; },
                        [](const cmd::SelectUnitAt&) { return false; },
                        [](const cmd::SelectAll&) { return false; },
                        [](const cmd::CollapseSelection&) { return false; },
                    },
                    command);
}

// A composition is shown within the text without being part of the string, so setting or ending
// one can alter the picture even when the editor reports no text change.
bool relays_out(const EditCommand& command) {
  return std::holds_alternative<cmd::SetComposition>(command);
}

const EditCommand kEndComposition = cmd::SetComposition{std::nullopt};

}  // namespace

// [SECTION] laying out

TextLayout lay_out(const Context& context, std::string_view text, const EditState& state,
                   bool multiline, const Basis& basis) {
  const DisplayText display = DisplayText::create(text, state);
  std::optional<tl::TextSpan> underline;
  if (display.composition) {
    // The span is in displayed text: a composition of 4 bytes starting at 3 underlines 3 to 7.
    tl::TextSpan span{basis.style,
                      {display.composition->start,
                       display.composition->start + display.composition->text.size()}};
    span.style.underline = true;
    underline = std::move(span);
  }
  tl::LayoutOptions options;
  // Before the first content box is known, a multi-line field gets no width here either. The lower
  // bound keeps a negative box width out of the layout options.
  if (multiline && basis.content_box) {
    options.width = std::max(basis.content_box->width(), 0.0f);
  }
  options.wrap = multiline ? tl::WrapMode::Word : tl::WrapMode::NoWrap;
  options.align = basis.align;
  options.overflow = tl::TextOverflow::Clip;
  options.direction = tl::TextDirection::Auto;
  std::span<const tl::TextSpan> spans;
  // This only points at `underline`, which therefore has to stay alive until the layout call below
  // is done.
  if (underline) spans = {&*underline, 1};
  return edit_state(context, "text_input::lay_out", [&](StateEdit s) {
    return s.text().layout_spans(display.shown(), basis.style, spans, options);
  });
}

Vec2 text_origin(const Basis& basis, const EditState& state, float scroll_y, bool multiline,
                 const TextLayout& layout) {
  if (!basis.content_box) return {0, 0};
  const Rect& box = *basis.content_box;
  Vec2 o = box.min - Vec2{state.scroll, scroll_y};
  // A 20 high line in a 40 high box moves down by 10; a 50 high one gives -5, which is raised to
  // 0.
  if (!multiline) o.y += std::max((box.height() - layout.height()) * 0.5f, 0.0f);
  return o;
}

// [SECTION] the session's tools

Session::Session(Context context, SessionFlags flags, const Basis& basis, std::string& text,
                 EditState& state, FieldMemory& memory, Duration now)
    : context_(std::move(context)),
      flags_(flags),
      basis_(basis),
      text_(text),
      state_(state),
      memory_(memory),
      now_(now) {}

// The returned reference dies with the cached layout, so don't hold it across an `apply`.
const TextLayout& Session::layout() const {
  if (!layout_) layout_ = lay_out(context_, text_, state_, flags_.multiline, basis_);
  return *layout_;
}

// The editor gets the layout of the text as it was before the command, which is the one the
// command's offsets refer to.
void Session::apply(const EditCommand& command) {
  const text_edit::editor::EditResult r =
      text_edit::editor::apply(text_, state_, layout(), command, now_);
  // These flags are only raised here: a later command that changes nothing must not hide an
  // earlier change.
  if (r.text_changed) outcome_.changed = true;
  if (r.selection_changed) caret_moved_ = true;
  // Laid out again when next asked for.
  if (r.text_changed || relays_out(command)) layout_.reset();
}

// A false return leaves any text copied earlier in the frame in place. Cutting relies on it to
// delete nothing that was not copied.
bool Session::copy() {
  const tl::TextRange r = state_.selection.range();
  if (flags_.masked || r.start == r.end) return false;
  outcome_.copied = text_.substr(r.start, r.end - r.start);
  return true;
}

std::string Session::fitted(std::string_view inserted) const {
  std::string out;
  if (flags_.multiline) {
    out = inserted;
  } else {
    out.reserve(inserted.size());
    for (std::size_t i = 0; i < inserted.size(); ++i) {
      const char c = inserted[i];
      // A CR LF pair becomes one space, not two: "a\r\nb" turns into "a b".
      if (c == '\r' && i + 1 < inserted.size() && inserted[i + 1] == '\n') {
        out += ' ';
        ++i;
      } else {
        out += c == '\r' || c == '\n' ? ' ' : c;
      }
    }
  }
  if (!flags_.max_length) return out;
  const tl::TextRange sel = state_.selection.range();
  // The selection is about to be replaced, so its clusters don't count against the limit. With a
  // limit of 10, 8 clusters of text and 3 of them selected, 5 are kept and 5 more fit.
  const std::size_t kept = count_clusters(text_) - count_clusters(std::string_view(text_).substr(
                                                       sel.start, sel.end - sel.start));
  // Text already over the limit leaves a budget of 0; the plain unsigned subtraction would wrap to
  // a huge one.
  std::uint64_t budget = *flags_.max_length > kept ? *flags_.max_length - kept : 0;
  std::size_t cut = 0;
  // Advancing by whole clusters means the cut never falls inside one.
  while (budget > 0 && cut < out.size()) {
    cut = tovu_text::segment::next_grapheme_boundary(out, cut);
    --budget;
  }
  out.resize(cut);
  return out;
}

std::size_t Session::display_offset(std::size_t text_offset) const {
  return DisplayText::create(text_, state_).display_offset(text_offset);
}

Vec2 Session::origin() const {
  return text_origin(basis_, state_, memory_.scroll_y, flags_.multiline, layout());
}

// Subtracting the origin also undoes the scroll: with the box at x 10 and a scroll of 30, a point
// at 50 lands at 70 in the layout. The resulting offset is already a displayed one and goes to the
// editor unmapped. Without a content box there is nothing to hit.
std::optional<cmd::SelectAt> Session::hit(Vec2 point, bool extend) const {
  if (!basis_.content_box) return std::nullopt;
  const Vec2 p = point - origin();
  const tl::PointHit h = layout().hit_test_point(p.x, p.y);
  return cmd::SelectAt{h.offset, h.affinity, extend};
}

// [SECTION] the editing work

void Session::run(const Facts& facts) {
  // Focus comes first so that a key or paste in the same frame acts on the selection it sets;
  // scrolling comes last because it follows the caret the other steps moved.
  focus_arrival(facts);
  pointer(facts);
  for (const interaction::EditEvent& e : facts.events) edit_event(facts, e);
  for (const access::Action& a : facts.actions) access_request(a);
  scroll(facts);
  memory_.outcome = std::move(outcome_);
  outcome_ = {};
}

void Session::focus_arrival(const Facts& facts) {
  // A press that brings the focus has already placed the caret, and selecting all or jumping to
  // the end would override it.
  if (facts.response.gained_focus && !memory_.pressed_unfocused && !text_.empty()) {
    if (flags_.select_all_on_focus) {
      apply(cmd::SelectAll{});
    } else {
      apply(cmd::Move{false, tl::CaretMove::TextEnd});
    }
  }
  // Cleared only after the check above, since the focus can arrive in a later frame than the press
  // that set the flag.
  if (facts.response.focused || facts.response.lost_focus) memory_.pressed_unfocused = false;
}

void Session::pointer(const Facts& facts) {
  if (facts.handle_press) {
    handle_press(facts, *facts.handle_press);
    return;
  }
  // No handle is held any more, so the next handle press has to measure a new grab.
  memory_.grab.reset();
  if (facts.field_press) field_press(facts, *facts.field_press);
}

void Session::handle_press(const Facts& facts, const HandlePress& held) {
  // A held press comes back every frame and is told apart by its time: the first frame measures
  // the grab, later ones reuse it.
  if (!memory_.grab || memory_.last_press != held.press.time) {
    memory_.last_press = held.press.time;
    memory_.grab.reset();
    // A press on a handle, which takes no focus, clears the focus: the field takes it back so
    // its handles stay while they are dragged.
    outcome_.refocus = true;
    const tl::TextRange r = state_.selection.range();
    const bool start = held.start;
    const std::size_t moving = start ? r.start : r.end;
    // The grab is still empty here, so the next frame tries again.
    if (!basis_.content_box) return;
    const Rect caret =
        layout().caret_rect(display_offset(moving), Affinity::Downstream).translate(origin());
    // Keeping the offset stops the end from jumping to the pointer: taken at x 103 with the caret
    // centre at 100, the offset is 3, and a pointer at 123 aims at 120.
    memory_.grab = Grab{start ? r.end : r.start, held.press.position - caret.center()};
  }
  if (!facts.pointer) return;
  const std::optional<cmd::SelectAt> to = hit(*facts.pointer - memory_.grab->offset, true);
  if (!to) return;
  // The selection is rebuilt from the fixed end each frame, so the moving end may cross it: with
  // the fixed end at 8, dragging from 3 to 12 turns 3–8 into 8–12.
  apply(cmd::SelectAt{display_offset(memory_.grab->fixed_end), Affinity::Downstream, false});
  apply(*to);
}

void Session::field_press(const Facts& facts, const HeldPress& held) {
  // The same press, still held: it must not place the caret again, only select a word on a long
  // touch or extend the selection while dragging.
  if (memory_.last_press == held.time) {
    if (facts.response.long_pressed && facts.touch) {
      if (auto at = hit(held.position, false)) apply(cmd::SelectUnitAt{at->offset, TextUnit::Word});
    } else if (facts.dragging && facts.pointer) {
      if (auto at = hit(*facts.pointer, true)) apply(*at);
    }
    return;
  }
  memory_.last_press = held.time;
  if (!facts.response.focused) memory_.pressed_unfocused = true;
  if (std::optional<cmd::SelectAt> at = hit(held.position, facts.shift)) {
    // Multiple clicks select only without touch, where a long press picks the word instead. A
    // fourth click and beyond still selects the line.
    if (!facts.touch && held.click_count == 2) {
      apply(cmd::SelectUnitAt{at->offset, TextUnit::Word});
    } else if (!facts.touch && held.click_count >= 3) {
      apply(cmd::SelectUnitAt{at->offset, TextUnit::Line});
    } else {
      apply(*at);
    }
  }
  if (facts.touch) memory_.touch_tap = now_;
}

void Session::key_press(const Facts& facts, const ev::KeyPress& key) {
  if (tovu_core::input::Key::slice_contains(facts.taken_keys, key.key)) return;
  // The input method owns the keys while it composes.
  if (state_.composition) return;
  const std::optional<text_edit::KeyAction> action =
      text_edit::keymap::key_action(key.key, key.modifiers, flags_.multiline);
  if (!action) return;
  // The result tells whether the field took the key, which is not the same as whether anything
  // changed.
  const bool consumed =
      std::visit(common::Overloaded{
                     [&](const key_action::Copy&) {
                       copy();
                       return true;
                     },
                     [&](const key_action::Cut&) {
                       // Copying runs first, so a read-only field still copies on a cut, and a
                       // masked one neither copies nor deletes.
                       if (copy() && !flags_.read_only) apply(cmd::DeleteSelection{});
                       return true;
                     },
                     [&](const key_action::Submit&) {
                       outcome_.submitted = true;
                       return true;
                     },
                     [&](const EditCommand& command) {
                       if (std::holds_alternative<cmd::CollapseSelection>(command)) {
                         // Nothing to collapse: the key is left for others (a dialog's Escape).
                         if (state_.selection.is_collapsed()) return false;
                         apply(command);
                         outcome_.refocus = true;
                         return true;
                       }
                       // A read-only field drops the edit but still consumes the key.
                       if (!(flags_.read_only && changes_text(command))) apply(command);
                       return true;
                     },
                 },
                 *action);
  // A key pressed several times in a frame is listed once.
  if (consumed && !tovu_core::input::Key::slice_contains(outcome_.consumed_keys, key.key)) {
    outcome_.consumed_keys.push_back(key.key);
  }
}

void Session::edit_event(const Facts& facts, const interaction::EditEvent& event) {
  std::visit(common::Overloaded{
                 [&](const ev::KeyPress& k) { key_press(facts, k); },
                 [&](const ev::TypedText& t) {
                   if (flags_.read_only) return;
                   std::string typed = fitted(t.text);
                   if (!state_.composition) {
                     apply(cmd::InsertText{std::move(typed)});
                   } else {
                     // What an input method commits is one undo step of its own.
                     apply(kEndComposition);
                     apply(cmd::CommitText{std::move(typed)});
                   }
                 },
                 [&](const ev::Pasted& p) {
                   // Pasted text takes the same command as an input method's commit, so it is not
                   // merged into the typing around it.
                   if (!flags_.read_only) apply(cmd::CommitText{fitted(p.text)});
                 },
                 [&](const ev::CompositionUpdate& c) {
                   if (flags_.read_only) return;
                   text_edit::Composition next;
                   // Composed text is not cut to the length limit; `fitted` applies once it
                   // arrives as typed text.
                   next.text = c.text;
                   if (c.cursor) next.cursor = tl::TextRange{c.cursor->first, c.cursor->second};
                   apply(cmd::SetComposition{std::move(next)});
                 },
                 [&](const ev::CompositionEnd&) { apply(kEndComposition); },
             },
             event);
}

void Session::access_request(const access::Action& action) {
  if (const auto* set = std::get_if<access::actions::SetText>(&action)) {
    if (flags_.read_only) return;
    // Selecting everything first makes `fitted` count no kept clusters: with a limit of 5 and 5
    // clusters present, the new text gets all 5 instead of none.
    apply(cmd::SelectAll{});
    apply(cmd::ReplaceAll{fitted(set->text)});
  } else if (const auto* sel = std::get_if<access::actions::SetSelection>(&action)) {
    // The offsets come from outside: snapped into the text like stored ones before mapping.
    const std::size_t from = text_edit::snap_offset(text_, sel->start);
    const std::size_t to = text_edit::snap_offset(text_, sel->end);
    // The first command sets the anchor and the second moves only the focus, so a request whose
    // start lies after its end gives a backward selection.
    apply(cmd::SelectAt{display_offset(from), Affinity::Downstream, false});
    apply(cmd::SelectAt{display_offset(to), Affinity::Upstream, true});
  }
}

void Session::scroll(const Facts& facts) {
  if (!basis_.content_box) return;
  const float w = basis_.content_box->width();
  const float h = basis_.content_box->height();
  // The caret is placed only when it moved: a frame without input lays nothing out.
  auto caret = [&] {
    return layout().caret_rect(display_offset(state_.selection.focus), state_.selection.affinity);
  };
  if (!flags_.multiline) {
    if (!caret_moved_) return;
    // Half the width caps the margin, so the two margins never overlap: a field 200 wide uses 8,
    // one 10 wide uses 5.
    const float margin = std::min(w / 2, 8.0f);
    float s = state_.scroll;
    const float x = caret().min.x;
    if (x - s < margin) {
      s = x - margin;
    } else if (x - s > w - margin) {
      // With a width of 100, a margin of 8 and no scroll, a caret at 150 is past 92 and moves the
      // offset to 58.
      s = x - (w - margin);
    }
    // The margin gives way at the text's ends: if the text above is 155 wide, 58 comes down to 55.
    // The inner maximum keeps the range valid when the text is narrower than the box.
    state_.scroll = std::clamp(s, 0.0f, std::max(layout().width() - w, 0.0f));
  } else if (flags_.scrolls) {
    const float most = std::max(layout().height() - h, 0.0f);
    // The wheel moves first; a caret that moved in the same frame then has the last word.
    float s = std::clamp(memory_.scroll_y + facts.response.scroll_delta.y, 0.0f, most);
    if (caret_moved_) {
      const Rect at = caret();
      if (at.min.y < s) {
        s = at.min.y;
      } else if (at.max.y > s + h) {
        // With a height of 60 and no scroll, a caret whose bottom is at 100 moves the offset to
        // 40, just enough to show it.
        s = at.max.y - h;
      }
    }
    memory_.scroll_y = std::clamp(s, 0.0f, most);
  }
}

}  // namespace tovu_ui::widget::text_input
