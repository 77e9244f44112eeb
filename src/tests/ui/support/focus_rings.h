#pragma once

// Where a frame shows keyboard focus: the launcher theme's ring is an unblurred spread shadow
// in the ring colour, around the focused node's box.

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_core/geom/transform.h"
#include "tovu_gfx/display/display_list.h"
#include "window_harness.h"

namespace orvik::ui::testing {

// The boxes ringed in the list, in window coordinates.
inline std::vector<tovu_core::geom::Rect> focus_rings(const tovu_gfx::DisplayList& list) {
  using tovu_core::geom::Transform;
  std::vector<tovu_core::geom::Rect> rings;
  std::vector<Transform> stack{Transform::IDENTITY};
  for (const tovu_gfx::DrawCmd& c : list.commands) {
    if (const auto* push = std::get_if<tovu_gfx::cmd::PushTransform>(&c)) {
      stack.push_back(push->transform.then(stack.back()));
    } else if (std::holds_alternative<tovu_gfx::cmd::PopTransform>(c) && stack.size() > 1) {
      stack.pop_back();
    } else if (const auto* shadow = std::get_if<tovu_gfx::cmd::Shadow>(&c)) {
      const tovu_gfx::BoxShadow& look = shadow->shadow;
      if (look.color == theme::palette::kAccent && look.blur == 0 && look.spread == 1 &&
          !look.inset) {
        rings.push_back(tovu_core::geom::Rect{stack.back().apply(shadow->rect.rect.min),
                                              stack.back().apply(shadow->rect.rect.max)});
      }
    }
  }
  return rings;
}

// The accessible name of the node holding the focus in the last frame; empty when none does.
inline std::string focused_name(WindowHarness& h) {
  std::string name;
  h.context().shared().lend("focused_name", [&](const tovu_ui::ContextState& s) {
    for (const tovu_ui::frame::Node& n : s.retained->tree.nodes) {
      if (n.access->focused) name = n.access->name.value_or("(unnamed)");
    }
  });
  return name;
}

// Tabs through the window until each name has shown its ring, and checks at every step that of
// the nodes so named exactly the focused one is ringed: none while the focus is elsewhere.
// Gives the names that were ringed, in byte order.
inline std::vector<std::string> tab_through_rings(WindowHarness& h,
                                                  const std::vector<std::string>& names,
                                                  int most_tabs = 80) {
  std::vector<std::string> ringed;
  for (int tab = 0; tab < most_tabs && ringed.size() < names.size(); ++tab) {
    h.key(NamedKey::Tab);
    h.frame();
    const std::vector<tovu_core::geom::Rect> rings = focus_rings(h.frame().output.display_list);
    const std::string now = focused_name(h);
    for (const std::string& name : names) {
      int count = 0;
      for (const NamedRect& node : h.find_all(name)) {
        for (const tovu_core::geom::Rect& ring : rings) count += ring == node.rect ? 1 : 0;
      }
      EXPECT_EQ(count, now == name ? 1 : 0)
          << name << " after " << tab + 1 << " tabs, with the focus on " << now;
      if (count > 0 && std::find(ringed.begin(), ringed.end(), name) == ringed.end()) {
        ringed.push_back(name);
      }
    }
  }
  std::sort(ringed.begin(), ringed.end());
  return ringed;
}

}  // namespace orvik::ui::testing
