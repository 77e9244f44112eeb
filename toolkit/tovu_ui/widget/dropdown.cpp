/*
 * Builds one frame of a dropdown over option indices, leaving the caller to map them to values.
 * The order matters: remembered state and any step by input come first, so the closed field
 * already shows the stepped option; the popup is then anchored to that field's response and runs
 * the option list. Whether the list is open is stored for the next frame, and the outcome carries
 * the index to write.
 */
#include "tovu_ui/widget/dropdown.h"

#include <algorithm>

#include "tovu_ui/widget/dropdown/closed_field.h"
#include "tovu_ui/widget/dropdown/memory.h"
#include "tovu_ui/widget/dropdown/option_list.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/label_row.h"
#include "tovu_ui/widget/popup.h"

namespace tovu_ui::widget {

using dropdown::ChoiceIds;
using dropdown::ChoiceMemory;
using dropdown::VisibleOptions;

namespace {

constexpr std::string_view kSearchHint = "Search";

// A copy of the remembered state as it stood before this pass built its list, so later writes to
// the memory do not alter it.
struct Remembered {
  std::size_t highlight = 0;
  std::string search;
  bool open = false;
};

}  // namespace

DropdownOutcome commit_dropdown(const ui::Ui& under, Attachment& attachment,
                                DropdownSettings settings, std::size_t n,
                                std::optional<std::size_t> found,
                                const dropdown::LabelSource& label) {
  const std::string_view key = settings.caption ? std::string_view(*settings.caption)
                               : settings.name  ? std::string_view(*settings.name)
                                                : std::string_view();
  const Id id = attachment.resolve_id(under, key, true);
  const ChoiceIds ids = ChoiceIds::from(id);

  // Replayed when an earlier pass of this frame built the dropdown: that pass reported the change.
  const Decided<std::optional<std::size_t>> decided_before =
      decide_in_frame<std::optional<std::size_t>>(under, key_mix(ids.state, "value before"),
                                                  [&] { return found; });
  const std::optional<std::size_t> before = decided_before.value;

  std::optional<std::size_t> current = found;
  std::optional<std::size_t> stepped;
  if (settings.enabled) {
    // Starts from the caller's value, and a disabled dropdown never gets here, so its value cannot
    // be stepped.
    stepped = dropdown::step_by_input(under, ids, found, n, settings.wheel_steps);
    if (stepped) current = stepped;
  }

  const Remembered was = under.memory<ChoiceMemory>(ids.state, [](ChoiceMemory& m) {
    return Remembered{m.highlight, m.search, m.open};
  });
  std::optional<VisibleOptions> visible;
  // Filtered before the field is built, because the field names the highlighted option of an open
  // list.
  if (was.open) visible = dropdown::visible_options(n, was.search, label);

  dropdown::FieldParts parts;
  if (current) {
    parts.text = label(*current);
  } else {
    parts.placeholder = true;
    parts.text = settings.placeholder.value_or(std::string());
  }
  if (visible && !visible->empty()) {
    // The search may have shortened the list since the highlight was stored: highlight 7 with 3
    // options left becomes position 2, which option_at turns into an index among all n options.
    parts.highlighted =
        ids.option(visible->option_at(std::min(was.highlight, visible->size() - 1)));
  }
  parts.name = settings.name      ? settings.name
               : settings.caption ? settings.caption
                                  : settings.placeholder;
  parts.own_style = std::move(settings.own_style);
  parts.variant = std::move(settings.variant);
  parts.field = ids.field;
  parts.enabled = settings.enabled;
  parts.wheel_steps = settings.wheel_steps;

  // Copied here because the caption is moved into the row just below.
  std::optional<std::string> list_name = settings.name ? settings.name : settings.caption;
  const Response field = LabelRow::show(
      key_mix(id, "dropdown row"), style::Align::Center, under, std::move(settings.caption),
      [&](const ui::Ui& row) { return dropdown::show_field(row, std::move(parts)); });
  attachment.show_tooltip(under, field);

  dropdown::ListContext list;
  list.current = current;
  list.label = label;
  list.search_placeholder = settings.search_placeholder.value_or(std::string(kSearchHint));
  list.ids = ids;
  list.list_name = std::move(list_name);
  list.max_rows = settings.max_rows;
  list.field_rect = field.rect.value_or(Rect{});
  list.count = n;
  list.searchable = settings.searchable;
  // Sized by the filtered count when the list was already open, else by all n options.
  const dropdown::ListRoom room = dropdown::room_for(under, list, visible ? visible->size() : n);

  Popup panel = Popup::anchored(under, ids.choices, field);
  panel.variant = style::Variant("choice list");
  panel.side = room.side;
  panel.style.min_width = field.rect ? field.rect->width() : 0.0f;
  // A disabled dropdown never opens: no click, and no expand request reaches its popup either.
  bool never_open = false;
  if (!settings.enabled) {
    panel.open_binding = &never_open;
    panel.anchor.reset();
    panel.anchor_clicked = false;
  }
  auto shown = std::move(panel).show([&](ui::Ui& inner) {
    // Reached when the list opens in this very frame: it was closed when the memory was read, so
    // nothing has been filtered yet.
    if (!visible) visible = dropdown::visible_options(n, was.search, label);
    return dropdown::show_options(inner, list, std::move(*visible));
  });
  // Two optionals are nested: the outer one tells whether the list was shown, the inner one
  // whether an option was picked in it.
  const bool open_now = shown.value.has_value();
  const std::optional<std::size_t> chosen = open_now ? *shown.value : std::nullopt;

  // The list named its final highlight in the field already: a moved highlight needs no second
  // pass.
  under.memory<ChoiceMemory>(ids.state, [&](ChoiceMemory& m) {
    m.open = open_now;
    if (!open_now) {
      m.list_shown = false;
      // The next opening starts with an empty search.
      m.search.clear();
    }
  });

  DropdownOutcome out;
  out.response = field;
  out.response.changed = false;
  // A pick in the list wins over a step made in the same frame.
  if (chosen) {
    out.write = chosen;
  } else if (stepped) {
    out.write = stepped;
  }
  // A replayed pass still returns the write but reports no change. Otherwise writing 2 over 2 is
  // no change, while writing 0 when the value was not among the choices is one.
  if (out.write && !decided_before.replayed) {
    out.response.changed = !before || *out.write != *before;
  }
  return out;
}

}  // namespace tovu_ui::widget
