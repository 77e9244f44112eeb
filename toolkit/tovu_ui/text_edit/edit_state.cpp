/*
 * Keeps a field's editing state in step with its text by comparing a stored length and hash with
 * those of the text passed in.
 */
#include "tovu_ui/text_edit/edit_state.h"

#include <span>

#include "tovu_gfx/damage/context_hash.h"

namespace tovu_ui::text_edit {

std::uint64_t text_fingerprint(std::string_view text) {
  tovu_gfx::damage::SipHasher13 h;
  h.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  // 0xFF never occurs in well-formed UTF-8, so it marks the end unambiguously.
  const std::uint8_t end = 0xFF;
  h.write({&end, 1});
  return h.finish();
}

void EditState::repair(std::string_view text, bool keep_composition) {
  const std::uint64_t f = text_fingerprint(text);
  if (text.size() != text_len || f != fingerprint) {
    selection.anchor = selection.focus;
    undo.clear();
    goal_x.reset();
    unit.reset();
    composition.reset();
    text_len = text.size();
    fingerprint = f;
  }
  selection = selection.clamped_to(text);
  // An unchanged text still loses its composition unless the caller asks to keep it.
  if (!keep_composition) composition.reset();
}

void EditState::saw_text(std::string_view text) {
  text_len = text.size();
  fingerprint = text_fingerprint(text);
}

}  // namespace tovu_ui::text_edit
