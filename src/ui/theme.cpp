#include "ui/theme.h"

namespace orvik::ui::theme {

tovu_ui::style::Theme orvik_theme() { return tovu_ui::style::Theme{}; }

tovu_core::color::Color era_color(const gd::GdVersion&) { return tovu_core::color::Color{}; }

}  // namespace orvik::ui::theme
