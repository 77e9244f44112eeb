#include "tovu_ui/style/preset.h"

#include "tovu_ui/style/preset/carbon.h"

namespace tovu_ui::style::preset {

// The six other presets have no tokens yet: they give Carbon's theme rather than an
// invented palette.
Theme Preset::dark(Name) {
  return carbon::dark();
}

}  // namespace tovu_ui::style::preset
