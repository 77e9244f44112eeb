#pragma once

// The launcher's look: the dark design tokens with the launcher's palette, and the colour of
// each game era.

#include "gd/version.h"
#include "tovu_core/color/srgb.h"
#include "tovu_ui/style/theme.h"

namespace orvik::ui::theme {

// The launcher's palette. Screens that set colours of their own take them from here, so every
// picture and override shares the theme's exact values.
namespace palette {
using tovu_core::color::Color;
inline constexpr Color kBackground{0.1176f, 0.1176f, 0.1294f, 1};     // #1E1E21
inline constexpr Color kSurface{0.0784f, 0.0784f, 0.0863f, 1};        // #141416
inline constexpr Color kSurfaceRaised{0.1647f, 0.1647f, 0.1804f, 1};  // #2A2A2E
inline constexpr Color kText{0.8941f, 0.8941f, 0.9059f, 1};           // #E4E4E7
inline constexpr Color kTextMuted{0.5843f, 0.5843f, 0.6157f, 1};      // #95959D
inline constexpr Color kAccent{0.9608f, 0.7529f, 0.2902f, 1};         // #F5C04A
inline constexpr Color kOnAccent{0.1098f, 0.0824f, 0, 1};             // #1C1500
inline constexpr Color kBorder{0.1922f, 0.1922f, 0.2118f, 1};         // #313136
inline constexpr Color kDanger{1, 0.4196f, 0.4784f, 1};               // #FF6B7A
inline constexpr Color kControlBorder{0.2275f, 0.2275f, 0.2510f, 1};  // #3A3A40
inline constexpr Color kHover{0.2f, 0.2f, 0.2196f, 1};                // #333338
inline constexpr Color kPressed{0.2314f, 0.2314f, 0.2549f, 1};        // #3B3B41
inline constexpr Color kPrimaryHover{0.9725f, 0.8078f, 0.4314f, 1};   // #F8CE6E
inline constexpr Color kShade{0, 0, 0, 0.45f};  // overlay shadows and the scrim
// The window chrome's colours, made from their 8-bit values: the same colours as the entries
// above, but rounded differently, and the chrome's goldens are drawn with these.
inline constexpr Color kChromeText = Color::from_rgba8(228, 228, 231);   // kText
inline constexpr Color kChromeMuted = Color::from_rgba8(149, 149, 157);  // kTextMuted
inline constexpr Color kChromeAccent = Color::from_rgba8(245, 192, 74);  // kAccent
inline constexpr Color kChromeHover = Color::from_rgba8(51, 51, 56);     // kHover
inline constexpr Color kChromePressed = Color::from_rgba8(59, 59, 65);   // kPressed
inline constexpr Color kChromeBorder = Color::from_rgba8(49, 49, 54);    // kBorder
inline constexpr Color kChromeRaised = Color::from_rgba8(42, 42, 46);    // kSurfaceRaised
// The close button under the pointer, as the desktop's own title bars show it.
inline constexpr Color kCloseRed = Color::from_rgba8(196, 43, 28);  // #C42B1C
}  // namespace palette

// Built once, at start-up.
tovu_ui::style::Theme orvik_theme();
// The colour that marks a game version's era.
tovu_core::color::Color era_color(const gd::GdVersion& version);

}  // namespace orvik::ui::theme
