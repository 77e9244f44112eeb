#include <chrono>

#include "tovu_ui/style/tokens.h"

namespace tovu_ui::style::preset::carbon {

ThemeTokens dark_tokens() {
  using namespace std::chrono_literals;
  using tovu_core::color::Color;
  ThemeTokens t;
  t.duration_fast = 100ms;
  t.duration_normal = 200ms;
  t.duration_slow = 400ms;
  t.background = Color::from_rgba8(0x12, 0x12, 0x12);
  t.surface = Color::from_rgba8(0x1A, 0x1A, 0x1A);
  t.surface_raised = Color::from_rgba8(0x26, 0x26, 0x26);
  t.text = Color::from_rgba8(0xF2, 0xF2, 0xF2);
  t.text_muted = Color::from_rgba8(0xA6, 0xA6, 0xA6);
  t.accent = {1.0f, 0.5803922f, 0.2f, 1.0f};
  t.on_accent = Color::from_rgba8(0x12, 0x12, 0x12);
  t.border = Color::from_rgba8(0x5C, 0x5C, 0x5C);
  t.focus_ring = Color::from_rgba8(0xF2, 0xF2, 0xF2);
  t.danger = {1.0f, 0.4352941f, 0.5098039f, 1.0f};
  t.selection = t.accent.with_alpha(0.35f);
  t.radius_small = 3;
  t.radius_medium = 4;
  t.radius_large = 6;
  t.radius_full = 999;
  t.space_xs = 2;
  t.space_sm = 4;
  t.space_md = 8;
  t.space_lg = 12;
  t.space_xl = 16;
  t.text_small = 11;
  t.text_body = 13;
  t.text_large = 15;
  t.text_title = 20;
  t.text_display = 28;
  t.border_width = 1;
  t.focus_ring_width = 1;
  t.control_height = 24;
  t.control_width = 160;
  t.scrollbar_thickness = 10;
  t.scroll_thumb_min = 24;
  return t;
}

}  // namespace tovu_ui::style::preset::carbon
