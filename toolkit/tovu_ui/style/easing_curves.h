#pragma once

namespace tovu_ui::style::easing_curves {

// y of the CSS-style timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at x = t.
float cubic_bezier(float t, float x1, float y1, float x2, float y2);

// A damped spring's step response, time-scaled to settle (to 1/1000) at t = 1.
float spring(float t, float stiffness, float damping);

}  // namespace tovu_ui::style::easing_curves
