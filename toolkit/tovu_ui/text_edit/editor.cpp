/*
 * Carries out edit commands on a field's text and its EditState together. Commands that change
 * text go through replace, which records an undo step, or through restore, which plays a recorded
 * one back; commands that only select go through select. Offsets from the screen are first turned
 * into text offsets with a DisplayText built from the state before the command, so the layout
 * passed in must match that same state.
 */
#include "tovu_ui/text_edit/editor.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/overloaded.h"
#include "common/utf8.h"
#include "tovu_text/layout/white_space.h"
#include "tovu_ui/stop.h"
#include "tovu_ui/text_edit/movement.h"

namespace tovu_ui::text_edit::editor {
namespace {

namespace utf8 = common::utf8;
namespace cmd = edit_command;
using tovu_text::layout::TextLayout;

constexpr std::string_view kReplacementUtf8 = "\uFFFD";

// Only the last character counts: "ab " qualifies, "a b" and an empty text do not.
bool ends_in_white_space(std::string_view t) {
  if (t.empty()) return false;
  return tovu_text::layout::is_white_space(
      utf8::decode(t, utf8::previous_char_start(t, t.size())).c);
}

// The order of the tests matters: the boundary checks run only on offsets already known to lie
// within the text.
void check_slice(std::string_view text, std::size_t start, std::size_t end) {
  if (start <= end && end <= text.size() && utf8::is_char_boundary(text, start) &&
      utf8::is_char_boundary(text, end)) {
    return;
  }
  stop_program(
      fmt::format("text range {}..{} is out of range or splits a character of a {}-byte text",
                  start, end, text.size()));
}

// An equal selection reports no change and leaves `last_change` as it was.
EditResult select(EditState& state, Selection next, Duration now) {
  if (next == state.selection) return {};
  state.selection = next;
  state.last_change = now;
  return {false, true};
}

// After an undo or redo put `replacement` over text[start, end).
EditResult restore(std::string& text, EditState& state, std::size_t start, std::size_t end,
                   const std::string& replacement, Selection selection, Duration now) {
  check_slice(text, start, end);
  text.replace(start, end - start, replacement);
  state.selection = selection.clamped_to(text);
  state.goal_x.reset();
  state.unit.reset();
  state.last_change = now;
  // Without this the next repair would take the restored text for an outside change and clear the
  // undo history.
  state.saw_text(text);
  return {true, true};
}

// Exactly one second is not yet a pause, and neither is a missing last change or one later than
// `now`.
bool is_pause(const EditState& state, Duration now) {
  return state.last_change && now >= *state.last_change &&
         now - *state.last_change > std::chrono::seconds(1);
}

}  // namespace

// Steps by decoded length and copies valid sequences byte for byte: `a`, the byte 0xFF and `b`
// become five bytes, with the three-byte U+FFFD in the middle.
std::string well_formed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const utf8::Decoded d = utf8::decode(text, i);
    if (d.valid) {
      out.append(text.substr(i, d.length));
    } else {
      out += kReplacementUtf8;
    }
    i += d.length;
  }
  return out;
}

// Does nothing for an empty range with nothing to insert, so a deletion at the edge of the text
// leaves no undo step. Any other call that passes the range check reports both text and selection
// as changed, even if the caret ends where it was.
EditResult replace(std::string& text, EditState& state, std::size_t start, std::size_t end,
                   std::string_view inserted, EditKind kind, Duration now) {
  check_slice(text, start, end);
  if (start == end && inserted.empty()) return {};
  const std::size_t caret = start + inserted.size();
  // Built before the text and the selection change, since undoing needs the old bytes and the old
  // selection.
  Edit edit{.removed = text.substr(start, end - start),
            .inserted = std::string(inserted),
            .before = state.selection,
            .after = Selection::caret(caret),
            .position = start};
  text.replace(start, end - start, inserted);
  // Must come before `record`, so that an edit after a pause starts a new undo step.
  if (is_pause(state, now)) state.undo.last_kind = EditKind::Unmerged;
  state.undo.record(std::move(edit), kind);
  state.selection = Selection::caret(snap_offset(text, caret));
  state.goal_x.reset();
  state.unit.reset();
  state.last_change = now;
  state.saw_text(text);
  return {true, true};
}

EditResult apply(std::string& text, EditState& state, const TextLayout& layout,
                 const EditCommand& command, Duration now) {
  const TextRange sel = state.selection.range();
  auto replace_selection = [&](std::string_view inserted, EditKind kind) {
    return replace(text, state, sel.start, sel.end, inserted, kind, now);
  };
  auto delete_range = [&](TextRange r, EditKind kind) {
    return replace(text, state, r.start, r.end, {}, kind, now);
  };
  // Selection-only commands start a new undo step and forget the remembered x.
  auto reselect = [&](Selection next) {
    // Both resets happen even when `select` finds nothing changed, so a selection command without
    // effect still splits typing into two undo steps.
    state.goal_x.reset();
    state.undo.last_kind = EditKind::Unmerged;
    return select(state, next, now);
  };
  return std::visit(
      common::Overloaded{
          [&](const cmd::InsertText& c) {
            const std::string inserted = well_formed(c.text);
            const EditResult r = replace_selection(inserted, EditKind::Insert);
            // A word and the space after it end one undo step.
            if (ends_in_white_space(inserted)) state.undo.last_kind = EditKind::Unmerged;
            return r;
          },
          [&](const cmd::CommitText& c) {
            return replace_selection(well_formed(c.text), EditKind::Unmerged);
          },
          [&](const cmd::DeleteSelection&) { return replace_selection({}, EditKind::Unmerged); },
          [&](const cmd::DeleteBackward& c) {
            if (sel.start != sel.end) return replace_selection({}, EditKind::BackwardDelete);
            const DisplayText display = DisplayText::create(text, state);
            return delete_range(movement::range_before_caret(text, state, layout, display, c.unit),
                                EditKind::BackwardDelete);
          },
          [&](const cmd::DeleteForward& c) {
            if (sel.start != sel.end) return replace_selection({}, EditKind::ForwardDelete);
            const DisplayText display = DisplayText::create(text, state);
            return delete_range(movement::range_after_caret(text, state, layout, display, c.unit),
                                EditKind::ForwardDelete);
          },
          [&](const cmd::Move& c) {
            const DisplayText display = DisplayText::create(text, state);
            const movement::Caret f =
                movement::step(text, state, layout, display, c.motion, c.extend);
            const bool vertical = c.motion == CaretMove::Up || c.motion == CaretMove::Down;
            // `step` has set the goal x and `reselect` clears it; saving it lets a run of Up and
            // Down keep one column.
            const std::optional<float> goal = state.goal_x;
            const EditResult r =
                reselect({c.extend ? state.selection.anchor : f.offset, f.offset, f.affinity});
            if (vertical) state.goal_x = goal;
            return r;
          },
          [&](const cmd::SelectAt& c) {
            const DisplayText display = DisplayText::create(text, state);
            const std::size_t o = snap_offset(text, display.text_offset(c.offset));
            Selection next{state.selection.anchor, o, c.affinity};
            const bool by_unit =
                c.extend && (state.unit == TextUnit::Word || state.unit == TextUnit::Line);
            if (by_unit) {
              // Dragging after a double or triple click: whole units, the first one kept.
              const TextRange r = movement::unit_range_at(text, layout, display, o, *state.unit);
              const TextRange a = state.unit_anchor;
              // With 4..8 picked first, dragging back to the word 0..3 gives anchor 8 and focus 0,
              // and dragging on to 9..12 gives anchor 4 and focus 12, so the first unit stays
              // selected either way.
              next = r.start < a.start
                         ? Selection{a.end, r.start, Affinity::Downstream}
                         : Selection{a.start, std::max(a.end, r.end), Affinity::Upstream};
            } else if (!c.extend) {
              // A plain click ends word or line dragging: a later extending SelectAt moves only
              // the focus, away from this anchor.
              state.unit_anchor = {o, o};
              state.unit = TextUnit::Grapheme;
              next.anchor = o;
            }
            return reselect(next);
          },
          [&](const cmd::SelectUnitAt& c) {
            const DisplayText display = DisplayText::create(text, state);
            const std::size_t o = snap_offset(text, display.text_offset(c.offset));
            const TextRange r = movement::unit_range_at(text, layout, display, o, c.unit);
            state.unit_anchor = r;
            state.unit = c.unit;
            return reselect({r.start, r.end, Affinity::Upstream});
          },
          [&](const cmd::SelectAll&) {
            return reselect({0, text.size(), Affinity::Upstream});
          },
          [&](const cmd::CollapseSelection&) {
            Selection next = state.selection;
            next.anchor = next.focus;
            return reselect(next);
          },
          [&](const cmd::Undo&) {
            const Edit* e = state.undo.undo_last();
            if (!e) return EditResult{};
            // If `cat` at 5 became `horse`, undo puts `cat` over 5..10, and redo puts `horse` over
            // 5..8.
            return restore(text, state, e->position, e->position + e->inserted.size(), e->removed,
                           e->before, now);
          },
          [&](const cmd::Redo&) {
            const Edit* e = state.undo.redo_last();
            if (!e) return EditResult{};
            return restore(text, state, e->position, e->position + e->removed.size(), e->inserted,
                           e->after, now);
          },
          [&](const cmd::ReplaceAll& c) {
            return replace(text, state, 0, text.size(), well_formed(c.text), EditKind::Unmerged,
                           now);
          },
          [&](const cmd::SetComposition& c) {
            if (!c.composition || c.composition->text.empty()) {
              state.composition.reset();
              return EditResult{};
            }
            EditResult r;
            // A selection is deleted first, as composing replaces it. The composed text itself
            // stays in the state and out of `text`, so the result reports a change only if
            // something was selected.
            if (sel.start != sel.end) r = replace_selection({}, EditKind::Unmerged);
            Composition next = *c.composition;
            next.text = well_formed(next.text);
            state.composition = std::move(next);
            state.goal_x.reset();
            return r;
          },
      },
      command);
}

}  // namespace tovu_ui::text_edit::editor
