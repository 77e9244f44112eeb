#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovu_text/layout/text_layout.h"
#include "tovu_ui/context.h"
#include "tovu_ui/text_edit/edit_command.h"
#include "tovu_ui/widget/text_input/facts.h"
#include "tovu_ui/widget/text_input/memory.h"
#include "tovu_ui/widget/text_input/setup.h"

namespace tovu_ui::widget::text_input {

using tovu_text::layout::TextLayout;
using tovu_ui::text_edit::EditState;

// Lays the field's text out as it is shown: bullets when masked, the composition underlined.
TextLayout lay_out(const Context& context, std::string_view text, const EditState& state,
                   bool multiline, const Basis& basis);

// Where the layout's (0, 0) sits in the field's layout space: the content box's corner moved by
// the scroll offsets, a single line centred in the box but never above its top. Without a
// content box, the origin.
Vec2 text_origin(const Basis& basis, const EditState& state, float scroll_y, bool multiline,
                 const TextLayout& layout);

// The flags of the field that shape its editing work.
struct SessionFlags {
  std::optional<std::uint64_t> max_length;
  bool multiline = false;
  bool read_only = false;
  bool select_all_on_focus = false;
  bool scrolls = false;  // a multi-line field with a row count
  bool masked = false;
};

// One frame's editing work on a field: input becomes editor commands on the caller's text.
class Session {
 public:
  // The basis is read, not copied: it must outlive the session.
  Session(Context context, SessionFlags flags, const Basis& basis, std::string& text,
          EditState& state, FieldMemory& memory, Duration now);

  // The whole editing work of a frame, in order; the outcome lands in the field memory.
  void run(const Facts& facts);

  // Runs a command; lays the text out again after one that changes what is shown.
  void apply(const text_edit::EditCommand& command);
  // The selection into the outcome's copied text; false when masked or nothing is selected.
  bool copy();
  // The text made fit for this field: one line, and no more clusters than the limit allows.
  std::string fitted(std::string_view inserted) const;

  // The text as shown now, laid out when first asked for: a frame with no input needs none.
  const TextLayout& layout() const;
  const Outcome& outcome() const { return outcome_; }

 private:
  void focus_arrival(const Facts& facts);
  void pointer(const Facts& facts);
  void handle_press(const Facts& facts, const HandlePress& held);
  void field_press(const Facts& facts, const HeldPress& held);
  void key_press(const Facts& facts, const interaction::edit_event::KeyPress& key);
  void edit_event(const Facts& facts, const interaction::EditEvent& event);
  void access_request(const access::Action& action);
  void scroll(const Facts& facts);

  std::optional<text_edit::edit_command::SelectAt> hit(Vec2 point, bool extend) const;
  std::size_t display_offset(std::size_t text_offset) const;
  Vec2 origin() const;

  Context context_;
  SessionFlags flags_;
  const Basis& basis_;
  std::string& text_;
  EditState& state_;
  FieldMemory& memory_;
  Outcome outcome_;
  mutable std::optional<TextLayout> layout_;
  Duration now_;
  bool caret_moved_ = false;
};

}  // namespace tovu_ui::widget::text_input
