#include "ui/window/instance_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <compare>
#include <span>
#include <utility>

#include "app/play/coordinator.h"
#include "common/overloaded.h"
#include "format/text.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/context_menu.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/menu_item.h"
#include "tovu_ui/widget/separator.h"
#include "tovu_ui/widget/table.h"
#include "ui/icons.h"
#include "ui/play_button.h"
#include "ui/theme.h"
#include "ui/window/window.h"

// [SECTION] rows: filter, sort, build
// [SECTION] column texts
// [SECTION] cells and painters
// [SECTION] the row menu
// [SECTION] show

namespace orvik::ui::window::instance_table {

namespace {

using app::App;
using instances::GameFiles;
using instances::Instance;
using tovu_core::color::Color;
using tovu_ui::ui::Ui;
using tovu_ui::widget::table::Column;
using tovu_ui::widget::table::ColumnWidth;
using tovu_ui::widget::table::SortOrder;
using tovu_ui::widget::table::TableSort;

constexpr Color kStar = theme::palette::kChromeAccent;
constexpr Color kMuted = theme::palette::kChromeMuted;
constexpr float kRowHeight = 26;
constexpr float kStarSide = 12;
constexpr float kSwatchSide = 8;
constexpr std::uint64_t kVersionColumn = 1;

bool is_favorite(const App& app, const InstanceName& name) {
  return std::ranges::find(app.settings.favorites, name) != app.settings.favorites.end();
}

bool holds(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

// The filter runs over every instance each frame: a plain ASCII name is lower-cased as it is
// compared, in the one walk that finds it plain, any other goes through the full mapping.
bool name_holds(std::string_view name, std::string_view needle) {
  if (needle.empty()) return true;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  bool found = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (static_cast<unsigned char>(name[i]) >= 0x80) return holds(format::to_lower(name), needle);
    if (found || lower(name[i]) != needle[0] || name.size() - i < needle.size()) continue;
    std::size_t k = 1;
    while (k < needle.size() && lower(name[i + k]) == needle[k]) ++k;
    found = k == needle.size();
  }
  return found;
}

// Room on the stack for a version's text: the filter asks it of every instance and the table
// shows it for every row in view, in every frame.
using VersionRoom = std::array<char, 40>;

bool version_holds(const gd::GdVersion& version, std::string_view needle) {
  VersionRoom room;
  if (const std::optional<std::string_view> text = version.write_text(room)) {
    return holds(*text, needle);
  }
  return holds(version.to_string(), needle);
}

}  // namespace

// [SECTION] rows: filter, sort, build

std::string needle(std::string_view filter) {
  return format::to_lower(format::trim_white_space(filter));
}

bool passes_filter(const Instance& instance, std::string_view needle) {
  if (needle.empty()) return true;
  return name_holds(instance.name.as_str(), needle) ||
         version_holds(instance.config.version, needle);
}

namespace {

// Names in plain byte order, upper case before lower case.
std::strong_ordering by_name(const Listed& a, const Listed& b) {
  return a.instance->name <=> b.instance->name;
}

std::strong_ordering by_version(const Listed& a, const Listed& b) {
  if (const auto c = a.instance->config.version <=> b.instance->config.version; c != 0) return c;
  return by_name(a, b);
}

std::strong_ordering by_favorite(const Listed& a, const Listed& b) {
  if (a.favorite != b.favorite) {
    return a.favorite ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return by_name(a, b);
}

// Rows the order holds equal keep their place in the library. Descending reverses the whole
// comparison, the name tie-break included.
void order_plainly(std::span<Listed> kept, const std::optional<TableSort>& sort) {
  auto compare = by_favorite;
  if (sort) compare = sort->column == kVersionColumn ? by_version : by_name;
  if (sort && sort->order == SortOrder::Descending) {
    std::ranges::stable_sort(kept,
                             [&](const Listed& a, const Listed& b) { return compare(b, a) < 0; });
  } else {
    std::ranges::stable_sort(kept,
                             [&](const Listed& a, const Listed& b) { return compare(a, b) < 0; });
  }
}

constexpr std::size_t kKeyDigits = 12;

// False for a fraction the key can't hold: more digits than it has room for, or not digits.
bool version_key(const gd::GdVersion& v, std::uint64_t& key) {
  if (v.fraction.size() > kKeyDigits) return false;
  key = std::uint64_t{v.major} << 48;
  for (std::size_t i = 0; i < v.fraction.size(); ++i) {
    const char c = v.fraction[i];
    if (c < '0' || c > '9') return false;
    key |= std::uint64_t(c - '0' + 1) << (44 - 4 * i);
  }
  return true;
}

std::array<std::uint64_t, 2> name_key(std::string_view name) {
  std::array<std::uint64_t, 2> key{};
  for (std::size_t i = 0; i < std::min<std::size_t>(name.size(), 16); ++i) {
    key[i / 8] |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * (i % 8));
  }
  return key;
}

// As order_plainly, sorting numbers instead of comparing names and versions: where two keys
// differ they order as the rows do, and the library's order breaks ties, so an unstable sort
// gives the stable sort's rows without its buffer. Two rows with one key (a name sharing its
// first 16 bytes, or the same name) or a version the key can't hold leave it to the plain route.
void order(std::span<Listed> kept, const std::optional<TableSort>& sort, OrderRoom& scratch) {
  scratch.clear();
  scratch.reserve(kept.size());
  const bool by_versions = sort && sort->column == kVersionColumn;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Listed& l = kept[i];
    const std::array<std::uint64_t, 2> name = name_key(l.instance->name.as_str());
    Keyed k{0, name[0], name[1], static_cast<std::uint32_t>(i), l};
    if (by_versions) {
      if (!version_key(l.instance->config.version, k.k0)) return order_plainly(kept, sort);
    } else if (!sort) {
      k.k0 = l.favorite ? 0 : 1;
    }
    scratch.push_back(k);
  }
  const bool descending = sort && sort->order == SortOrder::Descending;
  std::ranges::sort(scratch, [descending](const Keyed& a, const Keyed& b) {
    if (a.k0 != b.k0) return (a.k0 < b.k0) != descending;
    if (a.k1 != b.k1) return (a.k1 < b.k1) != descending;
    if (a.k2 != b.k2) return (a.k2 < b.k2) != descending;
    return a.at < b.at;
  });
  for (std::size_t i = 1; i < scratch.size(); ++i) {
    if (scratch[i].same_key(scratch[i - 1])) return order_plainly(kept, sort);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = scratch[i].listed;
}

}  // namespace

void list_into(const App& app, std::string_view filter, const std::optional<TableSort>& sort,
               std::vector<Listed>& out, OrderRoom& room) {
  const std::string wanted = needle(filter);
  out.clear();
  out.reserve(app.library.instances.size());
  for (const app::InstanceEntry& entry : app.library.instances) {
    if (entry && passes_filter(*entry, wanted)) {
      out.push_back(Listed{&*entry, nullptr, is_favorite(app, entry->name)});
    }
  }
  order(out, sort, room);
  for (const app::InstanceEntry& entry : app.library.instances) {
    if (!entry) out.push_back(Listed{nullptr, &entry.error(), false});
  }
}

void read_key(ListKey& key, const App& app, std::string_view filter,
              const std::optional<TableSort>& sort) {
  const std::vector<app::InstanceEntry>& entries = app.library.instances;
  key.filter.assign(filter);
  key.sort = sort;
  key.favorites = app.settings.favorites;
  key.entries.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ListKey::Entry& seen = key.entries[i];
    const app::InstanceEntry& entry = entries[i];
    seen.at = &entry;
    if (entry) {
      seen.name.assign(entry->name.as_str());
      seen.version.major = entry->config.version.major;
      seen.version.fraction.assign(entry->config.version.fraction);
    } else {
      seen.name.clear();
      seen.version.major = 0;
      seen.version.fraction.clear();
    }
  }
}

void list_kept(const App& app, std::string_view filter, const std::optional<TableSort>& sort,
               ListMemo& memo, std::vector<Listed>& out) {
  read_key(memo.now, app, filter, sort);
  if (memo.valid && memo.now == memo.listed) return;
  list_into(app, filter, sort, out, memo.order_room);
  std::swap(memo.listed, memo.now);
  memo.valid = true;
}

void list_into(const App& app, std::string_view filter, const std::optional<TableSort>& sort,
               std::vector<Listed>& out) {
  OrderRoom room;
  list_into(app, filter, sort, out, room);
}

std::vector<Listed> listed(const App& app, std::string_view filter,
                           const std::optional<TableSort>& sort) {
  std::vector<Listed> out;
  list_into(app, filter, sort, out);
  return out;
}

Row row_of(const App& app, const Listed& listed) {
  if (!listed.instance) {
    Row row;
    if (listed.error) row.name = broken_name(*listed.error);
    row.state = "Unreadable";
    return row;
  }
  const Instance& instance = *listed.instance;
  StateText state = state_text(app, instance);
  return Row{.name = instance.name.as_str(),
             .mods = mods_text(app, instance),
             .state = std::move(state.text),
             .instance = &instance,
             .version = instance.config.version,
             .active = state.active,
             .favorite = listed.favorite};
}

std::vector<Row> rows(const App& app, std::string_view filter,
                      const std::optional<TableSort>& sort) {
  const std::vector<Listed> all = listed(app, filter, sort);
  std::vector<Row> out;
  out.reserve(all.size());
  for (const Listed& l : all) out.push_back(row_of(app, l));
  return out;
}

// [SECTION] column texts

StateText state_text(const App& app, const Instance& instance) {
  if (app.play.game && app.play.game->name == instance.name) return {"Playing", true};
  if (const auto& download = app.downloads.current; download && download->name == instance.name) {
    if (!download->progress) return {"Downloading", true};
    return {fmt::format("Downloading {:.0f}%", static_cast<double>(*download->progress) * 100.0),
            true};
  }
  switch (instance.files) {
    case GameFiles::Missing:
      return {"Not downloaded", false};
    case GameFiles::Unfinished:
      return {"Unfinished download", false};
    case GameFiles::Present:
      return {instance.config.game_folder ? "Ready, imported" : "Ready", false};
  }
  return {};
}

std::string mods_text(const App& app, const Instance& instance) {
  using State = app::mods::ModsState;
  const app::mods::ModsSnapshot* snapshot = app.mods.cache.snapshot(instance);
  // Not read yet: the cache's no-loader state, which names nothing.
  if (!snapshot) return "\u2014";

  std::string text;
  auto add = [&](std::string_view part) {
    if (!text.empty()) text += " + ";
    text += part;
  };
  bool whole = false;
  std::visit(common::Overloaded{
                 [&](const State::Geode& geode) {
                   whole = true;
                   if (!geode.mods) {
                     text = "Geode";
                     return;
                   }
                   const auto on = std::ranges::count_if(
                       **geode.mods, [](const orvik::mods::GeodeMod& m) { return m.enabled; });
                   text = fmt::format("Geode, {} on", on);
                 },
                 [&](const State::Dll& dll) {
                   add(dll.own ? "Orvik Loader" : "Mega Hack");
                   if (!dll.mods) return;
                   const auto on = std::ranges::count_if(
                       *dll.mods, [](const orvik::mods::DllMod& m) { return m.enabled; });
                   if (on > 0) add(fmt::format("{} DLL", on));
                 },
                 [](const State::NoGeode&) {},
                 [](const State::NoLoader&) {},
                 [](const State::MacTooOld&) {},
             },
             snapshot->state.value);
  if (whole) return text;
  if (snapshot->echo && snapshot->echo->mod.enabled) add("Echo");
  return text.empty() ? std::string("\u2014") : text;
}

std::string broken_name(const instances::InstanceError& error) {
  using E = instances::InstanceError;
  if (const auto* not_instance = std::get_if<E::NotAnInstance>(&error.value)) {
    return format::lossy_utf8(not_instance->folder.filename().native());
  }
  if (const auto* bad = std::get_if<E::BadConfig>(&error.value)) return bad->name.as_str();
  return {};
}

// [SECTION] cells and painters

namespace {

// Cells are built for every row in view in every frame: their nodes are made here as the
// canvas and label widgets make them, keyed under the cell, without the widgets' copies.
tovu_ui::ui::NodeBuilder canvas_node(const Ui& ui, std::string_view key, float side) {
  tovu_ui::ui::NodeBuilder b(ui, ui.implicit_id(tovu_ui::widget::key_mix(ui.scope, key)));
  b.kind_ = tovu_ui::style::WidgetKind::Canvas;
  b.access_->role = tovu_ui::access::AccessRole::Canvas;
  b.style_->width = tovu_ui::layout::Size::fixed(side);
  b.style_->height = tovu_ui::layout::Size::fixed(side);
  return b;
}

// The favourite star before a name.
void show_name_cell(const Ui& ui) {
  canvas_node(ui, "star", kStarSide)
      .show_painted([](tovu_ui::ui::UiCanvas& c, tovu_ui::Rect, const tovu_ui::Response&) {
        icons::draw(icons::Icon::StarFilled, c.context, c.canvas, kStar, 0, 0, kStarSide);
      });
}

// A rounded square of the era's colour, drawn from its style: no drawing of its own to record
// for every row in every frame.
void swatch(const Ui& ui, Color color) {
  tovu_ui::ui::NodeBuilder b = canvas_node(ui, "swatch", kSwatchSide);
  b.style_->background = tovu_gfx::Paint::solid(color);
  b.style_->corner_radii = tovu_ui::style::Sides{2, 2, 2, 2};
  std::move(b).show();
}

// One line of text, keyed by its text as a label is.
void line(const Ui& ui, std::string_view text, std::optional<Color> color) {
  tovu_ui::ui::NodeBuilder b(ui, ui.implicit_id(tovu_ui::widget::key_mix(ui.scope, text)));
  b.kind_ = tovu_ui::style::WidgetKind::Label;
  b.access_->role = tovu_ui::access::AccessRole::Text;
  b.name_view_ = text;
  b.wrap = false;
  if (color) b.style_->color(*color);
  std::move(b).text(text).show();
}

}  // namespace

void show_cell(tovu_ui::widget::OpenTable& open, const Ui& row_ui, std::uint64_t r, const Row& row,
               std::uint64_t column) {
  // A cell of one line carries its text itself; one with a star or swatch holds a label.
  switch (column) {
    case 0: {
      const std::optional<Color> color = row.instance ? std::nullopt : std::optional(kMuted);
      if (!row.favorite) {
        open.text_cell(row_ui, r, column, row.name, color);
        return;
      }
      const Ui ui = open.cell(row_ui, r, column);
      show_name_cell(ui);
      line(ui, row.name, color);
      return;
    }
    case 1: {
      const Ui ui = open.cell(row_ui, r, column);
      if (!row.version) return;
      swatch(ui, theme::era_color(*row.version));
      if (VersionRoom room;
          const std::optional<std::string_view> text = row.version->write_text(room)) {
        line(ui, *text, std::nullopt);
      } else {
        line(ui, row.version->to_string(), std::nullopt);
      }
      return;
    }
    case 2:
      open.text_cell(row_ui, r, column, row.mods, kMuted);
      return;
    case 3:
      open.text_cell(row_ui, r, column, row.state, row.active ? kStar : kMuted);
      return;
    default:
      open.cell(row_ui, r, column);
      return;
  }
}

// [SECTION] the row menu

namespace {

const Instance* selected_instance(const Window& window) {
  if (!window.selected) return nullptr;
  for (const app::InstanceEntry& entry : window.app.library.instances) {
    if (entry && entry->name.as_str() == *window.selected) return &*entry;
  }
  return nullptr;
}

// Renaming or deleting waits while the instance is downloaded or played.
bool busy(const App& app, const InstanceName& name) {
  return (app.downloads.current && app.downloads.current->name == name) ||
         (app.play.game && app.play.game->name == name);
}

}  // namespace

void row_menu(const Ui& ui, Window& window) {
  const Instance* found = selected_instance(window);
  if (!found) return;
  const Instance instance = *found;
  const InstanceName& name = instance.name;
  const App& app = window.app;
  using app::Action;

  const bool favorite = is_favorite(app, name);
  if (ui.menu_item(favorite ? "Remove from favorites" : "Add to favorites").clicked()) {
    window.actions.push_back(Action{Action::ToggleFavorite{name}});
  }
  const bool is_default = app.settings.default_instance == name;
  if (ui.menu_item("Set as default").enabled(!is_default).clicked()) {
    window.actions.push_back(Action{Action::SetDefaultInstance{name}});
  }
  if (ui.menu_item("Open folder").clicked()) {
    window.actions.push_back(Action{Action::OpenInstanceFolder{name}});
  }
  ui.separator();
  const bool idle = !busy(app, name);
  if (ui.menu_item("Rename\u2026").enabled(idle).clicked()) {
    window.dialog = dialogs::Dialog::rename(instance);
  }
  if (ui.menu_item("Delete\u2026").enabled(idle).clicked()) {
    window.dialog = dialogs::Dialog::delete_(instance);
  }
}

// [SECTION] show

void show(const Ui& ui, Window& window) {
  namespace table = tovu_ui::widget::table;
  const tovu_ui::Id table_id = tovu_ui::Id::with(ui.parent_id, "instances");
  const tovu_ui::Id state_id = table::TableState::memory_id(table_id);

  // The sort remembered before this frame's input: a header click shows from the next frame.
  const std::optional<TableSort> sort =
      ui.memory<table::TableState>(state_id, [](const table::TableState& s) { return s.sort; });
  // Every listed instance, but column texts only for the rows the table builds. Listed into the
  // window's own vector, which keeps its room from frame to frame, and only again when what
  // the listing reads changed.
  list_kept(window.app, window.filter, sort, window.list_memo, window.listed_rows);
  const std::vector<Listed>& shown = window.listed_rows;

  // The window's selection is the truth; the table only reports the user's changes.
  std::optional<std::uint64_t> selected_row;
  if (window.selected) {
    for (std::uint64_t r = 0; r < shown.size(); ++r) {
      if (shown[r].instance && shown[r].instance->name.as_str() == *window.selected) {
        selected_row = r;
        break;
      }
    }
  }
  ui.memory<table::TableState>(state_id, [&](table::TableState& s) {
    if (selected_row) {
      s.selection.select_only(*selected_row);
    } else {
      s.selection.clear();
    }
  });

  tovu_ui::widget::Table built(ui, table_id, shown.size());
  built.row_height = kRowHeight;
  built.selection_mode = table::SelectionMode::Single;
  // The columns go into the room the last pass handed back below.
  built.columns = std::move(window.table_columns);
  built.columns.clear();
  built.columns.reserve(4);
  tovu_ui::widget::OpenTable open =
      std::move(built)
          .name("Instance list")
          .column_with(Column{"Name", ColumnWidth::fit_content(90), true, true})
          .column_with(Column{"Version", ColumnWidth::fit_content(40), true, true})
          .column_with(Column{"Mods", ColumnWidth::fill(1, 90), false, true})
          .column_with(Column{"State", ColumnWidth::fill(1, 90), false, true})
          .begin();
  for (const std::uint64_t r : open.rows()) {
    const Ui row_ui = open.row(r);
    const Row row = row_of(window.app, shown[r]);
    for (std::uint64_t c = 0; c < open.config.columns.size(); ++c) {
      show_cell(open, row_ui, r, row, c);
    }
  }
  const table::TableResponse response = std::move(open).end();
  // Ending leaves the open table's columns in place: their room is kept for the next pass.
  window.table_columns = std::move(open.config.columns);

  if (response.selection_changed) {
    if (std::optional<std::uint64_t> r = response.selected_row();
        r && *r < shown.size() && shown[*r].instance) {
      window.selected = shown[*r].instance->name.as_str();
    }
  }

  tovu_ui::Response target = response.response;
  if (response.context) {
    target = response.context->response;
    if (response.context->row < shown.size()) {
      if (const Instance* instance = shown[response.context->row].instance) {
        window.selected = instance->name.as_str();
      }
    }
  }
  tovu_ui::widget::ContextMenu{tovu_ui::style::Style{}, std::nullopt, ui, target,
                               tovu_ui::Id::with(table_id, "row menu")}
      .show([&window](Ui& menu) { row_menu(menu, window); });

  if (!response.activated || *response.activated >= shown.size()) return;
  const Instance* activated = shown[*response.activated].instance;
  if (!activated || activated->files != GameFiles::Present || window.app.play.game) return;
  const app::LaunchReadiness readiness = launch_readiness(window.app, *activated);
  const bool can_start = std::holds_alternative<app::LaunchReadiness::Ready>(readiness.value) ||
                         std::holds_alternative<app::LaunchReadiness::NeedsWine>(readiness.value);
  if (!can_start) return;
  play_button::Offer offer = play_button::play(window.app, activated);
  if (offer.click) window.click(std::move(*offer.click));
}

}  // namespace orvik::ui::window::instance_table
