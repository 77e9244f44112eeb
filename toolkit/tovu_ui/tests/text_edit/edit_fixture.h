#pragma once
// A text field's text, state and layout as the text input keeps them, for driving commands on
// real layouts of the carried fonts.

#include <chrono>
#include <string>

#include "tovu_text/text_context.h"
#include "tovu_ui/text_edit/display_text.h"
#include "tovu_ui/text_edit/editor.h"

namespace tovu_ui::text_edit::testing {

using namespace std::chrono_literals;

inline tovu_text::TextContext& text_context() {
  static tovu_text::TextContext ctx = tovu_text::TextContext::create();
  return ctx;
}

struct Field {
  std::string text;
  EditState state;
  bool multiline = false;
  std::optional<float> width;  // wrap width of a multiline field

  explicit Field(std::string t, bool multi = false, bool masked = false) : text(std::move(t)) {
    multiline = multi;
    state.masked = masked;
    state.repair(text, false);
  }

  void caret(std::size_t at) { state.selection = Selection::caret(at); }
  void select(std::size_t anchor, std::size_t focus, Affinity a = Affinity::Downstream) {
    state.selection = {anchor, focus, a};
  }

  tovu_text::layout::TextLayout layout() const {
    const DisplayText shown = DisplayText::create(text, state);
    tovu_text::layout::TextStyle style;
    style.size = 16;
    const tovu_text::layout::LayoutOptions options{
        .width = multiline ? width : std::nullopt,
        .align = tovu_text::layout::TextAlign::Start,
        .wrap = multiline ? tovu_text::layout::WrapMode::Word : tovu_text::layout::WrapMode::NoWrap,
        .max_lines = std::nullopt,
        .overflow = tovu_text::layout::TextOverflow::Clip,
        .direction = tovu_text::layout::TextDirection::Auto};
    return text_context().layout(shown.shown(), style, options);
  }

  editor::EditResult apply(const EditCommand& command, Duration now = {}) {
    return editor::apply(text, state, layout(), command, now);
  }
  // Typing one piece of text at a time.
  editor::EditResult type(std::string_view t, Duration now = {}) {
    return apply(edit_command::InsertText{std::string(t)}, now);
  }
};

}  // namespace tovu_ui::text_edit::testing
