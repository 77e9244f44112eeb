/*
 * Builds the contents of a dropdown's open popup and reports the option chosen in it. show_options
 * takes the starting highlight from start_list, applies keys, then the search field, then sizes
 * the list through room_for and builds the rows or a message. That order matters, since each step
 * works on the visible set and highlight left by the one before. Highlights are positions among
 * the visible options, while choices and ids use option indices. The highlight, search text and
 * last height persist in ChoiceMemory.
 */
#include "tovu_ui/widget/dropdown/option_list.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/dropdown/keys.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/state_view.h"
#include "tovu_ui/widget/text_input.h"
#include "tovu_ui/widget/virtual_list.h"

namespace tovu_ui::widget::dropdown {

ListRoom room_for(const ui::Ui& ui, const ListContext& list, std::size_t visible) {
  const style::ThemeTokens tokens = ui.tokens();
  // An empty list still needs one row for its message, and a max_rows of 0 is treated as 1. With
  // 20 visible options and max_rows 8, eight rows are wanted.
  const std::size_t rows = visible == 0 ? 1 : std::min(visible, std::max<std::size_t>(list.max_rows, 1));
  const float wanted = 2 * tokens.border_width + static_cast<float>(rows) * tokens.control_height;

  std::optional<Rect> popup;
  std::optional<Rect> rows_area;
  read_state(ui.context, "a dropdown's list", [&](StateView s) {
    popup = s.previous_rect(list.ids.choices);
    rows_area = s.previous_rect(list.ids.option_list);
  });
  float chrome = 0;
  if (popup && rows_area) {
    // Everything in the popup besides the rows is measured from the previous layout; before both
    // rectangles exist it is estimated from the theme tokens.
    chrome = std::max(popup->height() - rows_area->height(), 0.0f);
  } else {
    // Padding and border around the list, and the search field with its gap.
    chrome = 2 * (tokens.space_xs + tokens.border_width);
    if (list.searchable) chrome += tokens.control_height + tokens.space_xs;
  }

  const overlay::PlacedOverlay placed =
      overlay::place(list.field_rect, ui.viewport(),
                     ui.placement(overlay::Side::Below, overlay::Align::Start),
                     Vec2{list.field_rect.width(), wanted + chrome});
  ListRoom room;
  room.side = placed.side;
  // With 320 wanted, 200 available and 20 of chrome, the list gets 180. The floor of one row
  // applies even where the room is shorter.
  room.list_height = std::min(wanted, std::max(placed.max_size.y - chrome, tokens.control_height));
  return room;
}

}  // namespace tovu_ui::widget::dropdown

namespace tovu_ui::widget::dropdown {

namespace {

// Where a frame of the open list starts from.
struct ListStart {
  std::size_t highlight = 0;
  bool moved = false;
  bool read_keys = false;
  float last_height = -1;
};

// Separates the opening frame, a repeated pass of that frame, and later frames. current_position
// matters only on the first pass; afterwards the stored highlight is used.
ListStart start_list(const ui::Ui& inner, const ListContext& list, std::size_t current_position) {
  const std::uint64_t frame = inner.frame_number();
  return inner.memory<ChoiceMemory>(list.ids.state, [&](ChoiceMemory& m) {
    ListStart start;
    if (!m.list_shown) {
      // The frame the list opens: highlight the value and scroll to it.
      m.list_shown = true;
      m.opened_frame = frame;
      m.type_ahead.clear();
      m.highlight = current_position;
      start.moved = true;
    } else if (m.opened_frame == frame) {
      start.moved = true;  // a repeat of the opening frame keeps what the first pass stored
    } else {
      // Keys are read only after the opening frame, so a press from that frame does not also act
      // on the list.
      start.read_keys = true;
    }
    start.highlight = m.highlight;
    return start;
  });
}

// The field, built before the list in this pass, names the option the highlight ended on: no
// second pass is needed for it to name a highlight that moved.
void name_highlight(const ui::Ui& inner, const ChoiceIds& ids, const VisibleOptions& visible,
                    std::size_t highlight) {
  edit_state(inner.context, "a dropdown's list", [&](StateEdit s) {
    frame::FrameTree* building = s.building();
    if (!building) return;
    const std::optional<NodeIndex> field = building->find(ids.field);
    if (!field) return;
    std::optional<Id> named;
    if (!visible.empty()) {
      // The id comes from the option index, because a position refers to another option once the
      // filter changes.
      named = ids.option(visible.option_at(std::min(highlight, visible.size() - 1)));
    }
    // show_field gives the field its access node, which this dereference depends on. Comparing
    // first avoids an edit when the name is already right.
    if (building->nodes[*field].access->active_descendant != named) {
      building->edit_access(*field).active_descendant = named;
    }
  });
}

}  // namespace

std::optional<std::size_t> show_options(const ui::Ui& inner, const ListContext& list,
                                        VisibleOptions visible) {
  // A value hidden by the filter, or no value at all, falls back to the first position.
  const std::size_t current_position =
      list.current ? visible.position_of(*list.current).value_or(0) : 0;
  ListStart start = start_list(inner, list, current_position);
  std::size_t highlight = start.highlight;
  bool moved = start.moved;
  std::optional<std::size_t> chosen;

  // Keys are handled before the search field is built, so the list claims its arrows and Enter
  // first. A choice made here refers to the options visible before this frame's typing.
  if (start.read_keys) {
    highlight = std::min(highlight, visible.empty() ? 0 : visible.size() - 1);
    ListKeysInput keys_in{visible, list.label, list.ids.state, highlight, list.max_rows,
                          list.searchable};
    const OpenKeys keys = open_list_keys(inner, keys_in);
    if (keys.moved) {
      highlight = keys.highlight;
      moved = true;
    }
    if (keys.chosen) chosen = keys.chosen_option;
  }

  if (list.searchable) {
    std::string text = inner.memory<ChoiceMemory>(list.ids.state,
                                                  [](ChoiceMemory& m) { return m.search; });
    const std::string before = text;
    TextInput(text)
        .with_id(list.ids.search)
        .placeholder(list.search_placeholder)
        .width(layout::Size::fraction(1))
        .commit(inner);
    // Old positions mean nothing in the new result, so the highlight returns to the top. An option
    // already chosen by key is unaffected, being an option index.
    if (text != before) {
      visible = visible_options(list.count, text, list.label);
      highlight = 0;
      moved = true;
    }
    inner.memory<ChoiceMemory>(list.ids.state,
                               [&](ChoiceMemory& m) { m.search = std::move(text); });
  }

  // The visible set may have shrunk since the highlight was stored: 7 with three options left
  // becomes 2.
  highlight = visible.empty() ? 0 : std::min(highlight, visible.size() - 1);
  inner.memory<ChoiceMemory>(list.ids.state, [&](ChoiceMemory& m) { m.highlight = highlight; });

  const float height = room_for(inner, list, visible.size()).list_height;
  const bool resized = inner.memory<ChoiceMemory>(list.ids.state, [&](ChoiceMemory& m) {
    // The first height has nothing to compare with and asks for no new pass. The half-pixel
    // tolerance ignores tiny differences that would otherwise trigger another layout.
    const bool differs = m.last_list_height && std::abs(*m.last_list_height - height) > 0.5f;
    m.last_list_height = height;
    return differs;
  });
  // The popup was placed for the old height: lay it out again.
  if (resized) inner.request_discard();

  const bool pointer_moved = inner.with_input([](const tovu_core::input::InputState& in) {
    return in.pointer_delta.x != 0 || in.pointer_delta.y != 0;
  });
  const style::ThemeTokens tokens = inner.tokens();

  std::optional<std::size_t> hovered_highlight;
  if (!visible.empty()) {
    std::optional<std::size_t> clicked;
    std::optional<std::size_t> hovered_row;
    VirtualList rows_list =
        inner.virtual_list(visible.size()).id(list.ids.option_list).row_height(tokens.control_height);
    rows_list.area = std::move(rows_list.area).style([&](style::Style s) {
      return std::move(s.with_height(layout::Size::fixed(height)));
    });
    if (list.list_name) rows_list.area = std::move(rows_list.area).name(*list.list_name);
    // Scrolling is requested only when the highlight moved; doing it every frame would pull the
    // list back while the user scrolls elsewhere.
    if (moved) virtual_list::request_row(inner, list.ids.option_list, highlight);
    OpenVirtualList open = std::move(rows_list).begin();
    const std::vector<std::uint64_t> rows = open.rows();
    // r is a position and option the index behind it: with filtered {2, 5, 9}, row 1 shows option
    // 5.
    for (std::uint64_t r : rows) {
      const std::size_t option = visible.option_at(r);
      const std::string text = list.label(option);
      const bool selected = list.current == option;
      ui::NodeBuilder row = open.row_node(r);
      row.access_->name = text;
      row.access_->selected = selected;
      // The action is added only to an empty list, so actions the row already has are kept.
      if (row.access_->actions.empty()) row.access_->actions.push_back(access::actions::Click{});
      auto [row_response, in_row] = std::move(row).kind(style::WidgetKind::Row).begin();

      access::AccessNode description;
      description.selected = selected;
      Senses senses;
      senses.click = senses.hover = true;
      ui::NodeBuilder node = in_row.node();
      // The same id is used by name_highlight, so the field's active descendant points at this
      // node.
      node.id = list.ids.option(option);
      if (r == highlight) node.variant_ = style::Variant("highlighted");
      auto [response, in_option] =
          std::move(node)
              .kind(style::WidgetKind::DropdownOption)
              .style([](style::Style s) {
                return std::move(s.with_width(layout::Size::fraction(1))
                                     .with_height(layout::Size::fraction(1)));
              })
              .senses(senses)
              .access(std::move(description))
              .begin();
      in_option.node().kind(style::WidgetKind::Label).text(text).show();
      // An assistive click request counts like a pointer click.
      if (response.clicked || inner.action_requested(response.id, access::actions::Click{})) {
        clicked = option;
      }
      // A resting pointer must not take the highlight from the keys.
      if (response.hovered && pointer_moved) hovered_row = r;
    }
    std::move(open).end();
    if (hovered_row) {
      // Rows are already built with the old highlight, so this position reaches their styling on a
      // later pass. name_highlight below uses it at once.
      inner.memory<ChoiceMemory>(list.ids.state,
                                 [&](ChoiceMemory& m) { m.highlight = *hovered_row; });
      hovered_highlight = hovered_row;
    }
    // A choice made by key wins over a click in the same frame.
    if (!chosen) chosen = clicked;
  } else {
    // Options that exist but were all filtered out give "No matches"; a dropdown without options
    // gives "No options" even when searchable.
    const bool no_matches = list.searchable && list.count > 0;
    auto [response, in_message] =
        inner.node()
            .kind(style::WidgetKind::DropdownOption)
            .style([&](style::Style s) {
              return std::move(s.with_height(layout::Size::fixed(tokens.control_height)));
            })
            .begin();
    in_message.label(no_matches ? "No matches" : "No options").muted();
  }

  name_highlight(inner, list.ids, visible, hovered_highlight.value_or(highlight));
  // Closing happens after all nodes are built, and the caller receives an option index to apply to
  // its value.
  if (chosen) inner.close_overlay();
  return chosen;
}

}  // namespace tovu_ui::widget::dropdown
