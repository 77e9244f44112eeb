/*
 * Draws the installed Geode mods of one instance as a searchable grid of cards with a detail
 * sheet, and holds text helpers the index browser uses too. show_geode_mods copies the GridState
 * out of UI memory, lets the widgets change the copy and writes it back at the end. ordered
 * filters and sorts the mods into pointers, which the two-column list draws through show_card; a
 * clicked card's id goes into the state and opens show_sheet. Switches and pins change no mod
 * here: they queue a ChangeMods action, and only while the game is closed.
 */
#include "ui/mods/geode.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/play/coordinator.h"
#include "common/utf8.h"
#include "format/format.h"
#include "format/text.h"
#include "format/unicode.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/dropdown.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/separator.h"
#include "tovu_ui/widget/spacer.h"
#include "tovu_ui/widget/text_input.h"
#include "tovu_ui/widget/toggle.h"
#include "tovu_ui/widget/tooltip.h"
#include "tovu_ui/widget/virtual_list.h"
#include "ui/icons.h"
#include "ui/markdown.h"
#include "ui/theme.h"

// [SECTION] pure helpers
// [SECTION] widgets of a card and the sheet
// [SECTION] the screen

namespace orvik::ui::mods {

namespace {

using orvik::mods::GeodeMod;
using orvik::mods::ModTime;
using tovu_core::Id;
using tovu_core::color::Color;
using tovu_ui::layout::Size;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;
using ModChange = app::mods::ModChange;

using theme::palette::kBorder;
using theme::palette::kHover;
using theme::palette::kSurface;
using theme::palette::kText;
constexpr Color kMutedText = theme::palette::kTextMuted;
constexpr Color kRaised = theme::palette::kSurfaceRaised;

constexpr std::uint64_t kMebibyte = 1'048'576;
constexpr std::int64_t kDay = 86'400;
// A month counts as 30 days, which makes it 2,592,000 seconds.
constexpr std::int64_t kMonth = 30 * kDay;

}  // namespace

// [SECTION] pure helpers

std::string_view sort_label(Sort sort) {
  switch (sort) {
    case Sort::Name:
      return "Name";
    case Sort::OnFirst:
      return "On first";
    case Sort::RecentlyUpdated:
      return "Recently updated";
    case Sort::Developer:
      return "Developer";
  }
  // Reached only by a value outside the enum.
  return "Name";
}

// The dropdown's option labels, found by argument-dependent lookup.
std::string debug_text(Sort sort) {
  return std::string(sort_label(sort));
}

// The result points into mods, so it is valid only while that vector lives unchanged. A search
// that is empty after trimming keeps every mod; otherwise the name, the id or one of the
// developers has to contain it.
std::vector<const GeodeMod*> ordered(const std::vector<GeodeMod>& mods, std::string_view search,
                                     Sort sort) {
  // Keeps the lower-cased sort keys beside the pointer, so they are made once per mod and not
  // again at each comparison.
  struct Entry {
    const GeodeMod* mod;
    std::string name;       // lower-cased
    std::string developer;  // the first, lower-cased; empty without one
  };
  const std::string query = format::to_lower(format::trim_white_space(search));
  std::vector<Entry> entries;
  entries.reserve(mods.size());
  for (const GeodeMod& mod : mods) {
    Entry entry{&mod, format::to_lower(mod.info.name), {}};
    if (!query.empty()) {
      // The search looks at all developers, while the Developer sort below goes by the first one
      // alone.
      const bool by_developer =
          std::ranges::any_of(mod.info.developers, [&](const std::string& developer) {
            return format::to_lower(developer).find(query) != std::string::npos;
          });
      const bool hit = entry.name.find(query) != std::string::npos ||
                       mod.info.id.find(query) != std::string::npos || by_developer;
      if (!hit) continue;
    }
    if (!mod.info.developers.empty()) entry.developer = format::to_lower(mod.info.developers[0]);
    entries.push_back(std::move(entry));
  }
  // Newest first, with nanoseconds settling equal seconds. A mod without a time goes after those
  // that have one, and two without a time count as equal, which the sort needs for a consistent
  // order.
  auto newer = [](const std::optional<ModTime>& a, const std::optional<ModTime>& b) {
    if (!a || !b) return a.has_value() && !b.has_value();
    return std::pair(a->seconds, a->nanoseconds) > std::pair(b->seconds, b->nanoseconds);
  };
  // Pinned mods lead whatever the sort is, and the chosen order applies within each group. The
  // stable sort leaves equal mods in the order they had in the input.
  std::ranges::stable_sort(entries, [&](const Entry& a, const Entry& b) {
    if (a.mod->pinned != b.mod->pinned) return a.mod->pinned;
    switch (sort) {
      case Sort::Name:
        return a.name < b.name;
      case Sort::OnFirst:
        // Enabled mods come first, then each half goes by name.
        if (a.mod->enabled != b.mod->enabled) return a.mod->enabled;
        return a.name < b.name;
      case Sort::RecentlyUpdated:
        return newer(a.mod->modified, b.mod->modified);
      case Sort::Developer:
        // The key is empty for a mod without developers, and an empty string is less than any
        // other, so those mods come before the named developers.
        if (a.developer != b.developer) return a.developer < b.developer;
        return a.name < b.name;
    }
    return false;
  });
  std::vector<const GeodeMod*> out;
  out.reserve(entries.size());
  for (const Entry& entry : entries) out.push_back(entry.mod);
  return out;
}

// From 1,048,576 bytes on the size has one decimal, so 1,572,864 gives "1.5 MB". Smaller sizes are
// whole kilobytes rounded up: 1 byte gives "1 KB", 1025 give "2 KB", and only 0 gives "0 KB".
std::string size_text(std::uint64_t bytes) {
  if (bytes >= kMebibyte) {
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / static_cast<double>(kMebibyte));
  }
  return fmt::format("{} KB", (bytes + 1023) / 1024);
}

// Counts elapsed spans of 24 hours. A time in the future makes the difference negative and reads
// as "Today".
std::string ago(const ModTime& then, std::chrono::system_clock::time_point now) {
  const std::int64_t now_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::int64_t since = now_seconds - then.seconds;
  if (since < kDay) return "Today";
  if (since < 2 * kDay) return "Yesterday";
  // Days are used up to 59 and months from day 60 on, so both numbers are at least 2 and the
  // plural fits: 59 days give "59 days ago", 60 give "2 months ago" and 100 give "3 months ago".
  if (since < 2 * kMonth) return fmt::format("{} days ago", since / kDay);
  return fmt::format("{} months ago", since / kMonth);
}

// The first developer stands for the rest: version "1.2" with three developers led by Ann gives
// "1.2 - Ann +2", and without developers only the version is left.
std::string mod_byline(const orvik::mods::GeodeModInfo& info) {
  const auto& developers = info.developers;
  if (developers.empty()) return info.version;
  if (developers.size() == 1) return fmt::format("{} - {}", info.version, developers[0]);
  return fmt::format("{} - {} +{}", info.version, developers[0], developers.size() - 1);
}

namespace {

// Characters are decoded as a label decodes them: an ill-formed sequence is one character.
std::string cut_to_chars(std::string_view text, std::size_t max_chars, bool collapse) {
  std::string out;
  std::size_t chars = 0;
  bool gap = false;  // white space since the last character kept
  // The loop moves on by the decoded length, so a multi-byte character is kept or dropped whole
  // and never split.
  for (std::size_t pos = 0; pos < text.size();) {
    const common::utf8::Decoded d = common::utf8::decode(text, pos);
    const std::string_view piece = text.substr(pos, d.length);
    pos += d.length;
    // An ill-formed sequence is not taken for white space; its bytes are copied as they stand and
    // count as one character.
    if (collapse && d.valid && format::is_white_space(d.c)) {
      // White space is only remembered here and written before the next kept character. That drops
      // it at the start, where out is still empty, and at the end, where no character follows.
      gap = !out.empty();
      continue;
    }
    // A pending space counts together with the character after it, so the text is never cut right
    // behind a space that was just collapsed.
    const std::size_t adding = (gap ? 1 : 0) + 1;
    // chars never exceeds max_chars, so the subtraction can't wrap. With collapsing on, "a  b"
    // fits a limit of 3 as "a b", while a limit of 2 has one left, needs two and gives "a…". The
    // ellipsis is not counted, so a cut text can be one character longer than the limit.
    if (max_chars - chars < adding) return out + "\u2026";
    if (gap) out += ' ';
    out += piece;
    chars += adding;
    gap = false;
  }
  return out;
}

}  // namespace

// Turns line breaks and runs of white space into single spaces, which makes a text of several
// lines fit for a short label.
std::string one_line(std::string_view text, std::size_t max_chars) {
  return cut_to_chars(text, max_chars, true);
}

// Leaves white space as it is: "abcd" with a limit of 3 gives "abc…".
std::string first_chars(std::string_view text, std::size_t max_chars) {
  return cut_to_chars(text, max_chars, false);
}

// [SECTION] widgets of a card and the sheet

namespace {

// What the sheet shows of a mod's about text, read once per archive version.
struct AboutMemory {
  // The id, the time and the size together tell one archive version from another. read is separate
  // from text because a mod may have no about text, and that answer is worth remembering too.
  std::string id;
  std::optional<ModTime> modified;
  std::uint64_t size = 0;
  bool read = false;
  std::optional<std::string> text;
};

// Takes and returns the style by value, the shape a style callback needs.
Style colored(Style s, Color color) {
  s.color(color);
  return s;
}

// Builds on a fresh Style, so a callback that returns it drops the default style it was handed.
// Callers that want more, such as a fixed height, set it on the result.
Style fill_row(float gap) {
  Style s;
  s.width = Size::fraction(1);
  s.gap = gap;
  s.align_items = tovu_ui::style::Align::Center;
  return s;
}

Style fill_column(float gap) {
  Style s;
  s.width = Size::fraction(1);
  s.gap = gap;
  return s;
}

void show_name(const Ui& ui, const std::string& name) {
  ui.label(name).truncate().style([](Style s) {
    s.color(kText);
    s.font_weight = 600;
    s.width = Size::fraction(1);
    return s;
  });
}

// Without a description the label is still drawn, with no text.
void show_description(const Ui& ui, const std::optional<std::string>& description) {
  ui.label(description ? one_line(*description) : std::string())
      .font_size(12)
      .max_lines(2)
      .style([](Style s) { return colored(std::move(s), kMutedText); });
}

// The change is carried out by whoever handles the actions, so mod and instance still show the old
// state for the rest of this frame.
void queue(std::vector<app::Action>& actions, const instances::Instance& instance,
           ModChange change) {
  actions.push_back(app::Action{app::Action::ChangeMods{instance.name, std::move(change)}});
}

void show_pin(const Ui& ui, const GeodeMod& mod, bool game_open,
              const instances::Instance& instance, std::vector<app::Action>& actions) {
  const char* label = mod.pinned ? "Unpin" : "Pin to the top";
  const tovu_ui::Response pin =
      icons::icon_button(ui, mod.pinned ? icons::Icon::PinFilled : icons::Icon::Pin, label);
  ui.tooltip_for(pin, label);
  // A click while the game is open queues nothing. Otherwise the action carries the wanted state,
  // the opposite of the present one, and not a request to toggle.
  if (pin.clicked && !game_open) {
    queue(actions, instance, ModChange{ModChange::SetGeodeModPinned{mod.info.id, !mod.pinned}});
  }
}

// True when the card was clicked outside its switch and pin.
bool show_card(const Ui& ui, const GeodeMod& mod, bool game_open,
               const instances::Instance& instance, std::vector<app::Action>& actions) {
  // Scoping by mod id ties the card's widgets to the mod, so they keep their identity when a
  // search or sort moves the card.
  const Ui scoped = ui.with_scope(Id::with(ui.scope, "geode card", mod.info.id));
  tovu_ui::style::Transition ease;
  ease.duration = std::chrono::milliseconds(80);
  ease.easing = tovu_ui::style::Easing::ease_out();
  // It takes focus like a button, so it shows the focus as one does.
  const std::shared_ptr<const Style> focus = icons::button_focus(ui);
  const tovu_ui::Response card =
      scoped.column()
          .name(mod.info.name)
          .senses(tovu_ui::Senses{.click = true, .hover = true, .focus = true})
          .style([&](Style) {
            Style s = fill_column(4);
            s.height = Size::fixed(112);
            s.padding = tovu_ui::style::Sides{8, 10, 10, 10};
            s.corner_radii = tovu_ui::style::Sides{6, 6, 6, 6};
            s.with_border(tovu_ui::style::Border{tovu_gfx::Paint::solid(kBorder), {1, 1, 1, 1}});
            s.bg(mod.pinned ? kRaised : kSurface);
            s.transition = ease;
            s.on_hover([](Style h) {
              h.bg(kHover);
              return h;
            });
            s.focus = focus;
            return s;
          })
          .show([&](Ui& inside) {
            inside.row().style([](Style) { return fill_row(8); }).show([&](Ui& line) {
              // The switch works on a copy, since the mod is const here; the new value travels
              // only in the queued action.
              bool enabled = mod.enabled;
              // The switch has no visible label, so it is named after the mod to tell one card's
              // switch from another's.
              const bool flipped = line.toggle(enabled, "")
                                       .name(fmt::format("Load {}", mod.info.name))
                                       .enabled(!game_open)
                                       .changed();
              if (flipped && !game_open) {
                queue(actions, instance,
                      ModChange{ModChange::SetGeodeModEnabled{mod.info.id, enabled}});
              }
              show_name(line, mod.info.name);
              show_pin(line, mod, game_open, instance, actions);
            });
            inside.label(mod_byline(mod.info)).muted().font_size(12).truncate();
            show_description(inside, mod.info.description);
          });
  scoped.tooltip_for(card, "Details");
  return card.clicked;
}

void chip(const Ui& ui, std::string_view text) {
  ui.label(text).font_size(12).style([](Style s) {
    s.color(kMutedText);
    s.bg(kRaised);
    s.padding = tovu_ui::style::Sides{2, 8, 2, 8};
    s.corner_radii = tovu_ui::style::Sides{4, 4, 4, 4};
    return s;
  });
}

// Puts the title and whatever content draws into one column; content is called once, with that
// column as its parent.
template <class F>
void section(const Ui& ui, std::string_view title, F&& content) {
  ui.column().style([](Style) { return fill_column(6); }).show([&](Ui& inside) {
    inside.label(title).font_size(12).style([](Style s) {
      s.color(kMutedText);
      s.font_weight = 600;
      return s;
    });
    std::forward<F>(content)(inside);
  });
}

// The fixed width of the name lines up the values of successive facts.
void fact(const Ui& ui, std::string_view name, std::string_view value) {
  ui.row().style([](Style) { return fill_row(12); }).show([&](Ui& row) {
    row.label(name).style([](Style s) {
      s.color(kMutedText);
      s.width = Size::fixed(110);
      s.clip = true;
      return s;
    });
    row.label(value).font_size(12).style([](Style s) {
      s.color(kText);
      s.font_family = tovu_text::collection::GenericFamily::Monospace;
      return s;
    });
  });
}

void dependency(const Ui& ui, const orvik::mods::ManifestDependency& dep) {
  ui.row().style([](Style) { return fill_row(12); }).show([&](Ui& row) {
    row.label(dep.id).font_size(12).style([](Style s) {
      s.color(kText);
      s.font_family = tovu_text::collection::GenericFamily::Monospace;
      s.width = Size::fraction(1);
      s.clip = true;
      return s;
    });
    row.label(dep.version).font_size(12).style([](Style s) {
      return colored(std::move(s), kMutedText);
    });
  });
}

// The same switch and pin as on the card, queuing the same actions, so a mod can be changed
// without leaving the sheet.
void show_sheet_controls(const Ui& ui, const GeodeMod& mod, bool game_open,
                         const instances::Instance& instance, std::vector<app::Action>& actions) {
  ui.row().style([](Style) { return fill_row(12); }).show([&](Ui& row) {
    bool enabled = mod.enabled;
    if (row.toggle(enabled, "Load this mod").enabled(!game_open).changed() && !game_open) {
      queue(actions, instance, ModChange{ModChange::SetGeodeModEnabled{mod.info.id, enabled}});
    }
    row.spacer();
    show_pin(row, mod, game_open, instance, actions);
  });
}

// Parts a mod doesn't have are left out with their headings. Unlike on the card, the description
// is shown in full.
void show_details(const Ui& ui, const GeodeMod& mod, const std::optional<std::string>& about,
                  bool game_open, const instances::Instance& instance,
                  std::vector<app::Action>& actions) {
  const orvik::mods::GeodeModInfo& info = mod.info;
  ui.label(mod_byline(info)).muted();
  ui.row().style([](Style) { return fill_row(6); }).show([&](Ui& chips) {
    chip(chips, mod.enabled ? "On" : "Off");
    if (mod.pinned) chip(chips, "Pinned");
    for (const std::string& tag : info.tags) chip(chips, tag);
  });
  if (info.description) {
    ui.label(*info.description).style([](Style s) { return colored(std::move(s), kText); });
  }
  section(ui, "Facts", [&](const Ui& facts) {
    fact(facts, "ID", info.id);
    if (!info.developers.empty()) {
      fact(facts, "By", fmt::format("{}", fmt::join(info.developers, ", ")));
    }
    if (info.gd) fact(facts, "Made for GD", *info.gd);
    if (info.geode) fact(facts, "Needs Geode", *info.geode);
    if (mod.modified) fact(facts, "Updated", ago(*mod.modified, std::chrono::system_clock::now()));
    fact(facts, "Size", size_text(mod.size));
  });
  if (!info.dependencies.empty()) {
    section(ui, "Needs", [&](const Ui& needs) {
      for (const auto& dep : info.dependencies) dependency(needs, dep);
    });
  }
  if (!info.links.empty()) {
    ui.row().style([](Style) { return fill_row(6); }).show([&](Ui& links) {
      for (const auto& link : info.links) {
        // The link's key gives each button an id of its own in the row.
        const Ui scoped = links.with_scope(Id::with(links.scope, "link", link.key));
        if (scoped.button(format::capitalized(link.key)).clicked()) {
          actions.push_back(app::Action{app::Action::OpenLink{link.text}});
        }
      }
    });
  }
  if (about) {
    section(ui, "About", [&](const Ui& inside) {
      inside.column().style([](Style) { return fill_column(8); }).show([&](Ui& blocks) {
        markdown::show_markdown(blocks, *about);
      });
    });
  }
  ui.separator();
  show_sheet_controls(ui, mod, game_open, instance, actions);
}

// The about text of the mod's archive; the archive is opened again only when it changed.
std::optional<std::string> about_of(const Ui& ui, const instances::Instance& instance,
                                    const GeodeMod& mod) {
  // The key names the instance and not the mod, so each instance remembers one about text, and
  // opening another mod replaces it.
  const Id key = Id::with(tovu_ui::kRootId, "geode about", instance.name.as_str());
  return ui.memory<AboutMemory>(key, [&](AboutMemory& memory) {
    // Runs every frame the sheet is open, so the archive is read only when the mod, its time or
    // its size differs from what is remembered. Dropping one of these tests could leave an old
    // text on show.
    if (!memory.read || memory.id != mod.info.id || memory.modified != mod.modified ||
        memory.size != mod.size) {
      memory = AboutMemory{mod.info.id, mod.modified, mod.size, true,
                           orvik::mods::read_about(instance.game_dir(), mod.info.id)};
    }
    return memory.text;
  });
}

void show_sheet(const Ui& ui, GridState& state, const GeodeMod& mod, bool game_open,
                const instances::Instance& instance, std::vector<app::Action>& actions) {
  const std::optional<std::string> about = about_of(ui, instance, mod);
  // Starts as true on each frame; the modal clears it when the sheet is closed.
  bool open = true;
  ui.modal(open)
      .with_title(mod.info.name)
      .with_style([](Style s) {
        s.width = Size::fixed(620);
        return s;
      })
      .show([&](Ui& body) {
        body.scroll_area()
            .name("Mod details")
            .style([](Style s) {
              s.width = Size::fraction(1);
              s.height = Size::fixed(480);
              return s;
            })
            .show([&](Ui& content) {
              content.column().style([](Style) { return fill_column(14); }).show([&](Ui& col) {
                show_details(col, mod, about, game_open, instance, actions);
              });
            });
      });
  // This changes the caller's working copy, which show_geode_mods stores after this call.
  if (!open) state.opened.reset();
}

}  // namespace

// [SECTION] the screen

void show_geode_mods(const Ui& ui, const app::App& app, const instances::Instance& instance,
                     const app::mods::GeodeModList& mods, std::vector<app::Action>& actions) {
  static const std::vector<GeodeMod> kNone;
  // A missing list draws like an empty one; the empty vector is static, so the reference stays
  // valid.
  const std::vector<GeodeMod>& all = mods ? *mods : kNone;
  const Id key = Id::with(tovu_ui::kRootId, "geode grid", instance.name.as_str());
  // Works on a copy so that no memory callback is open while drawing, as about_of uses ui.memory
  // itself further down.
  GridState state = ui.memory<GridState>(key, [](GridState& s) { return s; });
  const bool game_open = is_game_open(app, instance);

  const auto on = std::ranges::count_if(all, [](const GeodeMod& m) { return m.enabled; });
  std::string header = fmt::format("{} of {} on", on, all.size());
  if (game_open) header += ". Close the game to change them";
  ui.row().style([](Style) { return fill_row(8); }).show([&](Ui& row) {
    row.label(header).muted().font_size(12).style([](Style s) {
      s.width = Size::fraction(1);
      s.clip = true;
      s.max_lines = 1;
      return s;
    });
    row.text_input(state.search)
        .placeholder("Search mods")
        .name("Search mods")
        .width(Size::fixed(150));
    row.dropdown(state.sort, {Sort::Name, Sort::OnFirst, Sort::RecentlyUpdated, Sort::Developer})
        .name("Sort mods")
        .style([](Style s) {
          s.width = Size::fixed(150);
          return s;
        });
  });

  const std::vector<const GeodeMod*> shown = ordered(all, state.search, state.sort);
  std::optional<std::string> clicked;
  if (shown.empty()) {
    ui.label("No mods match.").muted();
  } else {
    // Two cards share a row, and the count rounds up so an odd last mod gets its own: 5 mods make
    // 3 rows. Cards are 112 high in rows of 120, which leaves the same 8 between rows as between
    // the two cards.
    auto list = ui.virtual_list((shown.size() + 1) / 2).name("Geode mods").row_height(120);
    list.area.own_style.width = Size::fraction(1);
    list.area.own_style.height = Size::fraction(1);
    std::move(list).show([&](Ui row_ui, std::uint64_t i) {
      row_ui.row()
          .style([](Style) {
            Style s = fill_row(8);
            s.height = Size::fixed(112);
            s.align_items = tovu_ui::style::Align::Stretch;
            return s;
          })
          .show([&](Ui& row) {
            for (std::size_t cell = 0; cell < 2; ++cell) {
              const std::size_t index = 2 * i + cell;
              // An odd count leaves the last row one card short; an empty column takes the place
              // so the card keeps its half of the width. With 5 mods, row 2 asks for indexes 4 and
              // 5, and 5 is past the end.
              if (index >= shown.size()) {
                row.column().style([](Style) { return fill_column(0); }).show([](Ui&) {});
                continue;
              }
              if (show_card(row, *shown[index], game_open, instance, actions)) {
                clicked = shown[index]->info.id;
              }
            }
          });
    });
  }

  // Applied after the list is drawn and before the sheet, so the sheet opens in the frame of the
  // click.
  if (clicked) state.opened = clicked;
  if (state.opened) {
    // Searches all mods and not just those shown, so the sheet stays open when the search text no
    // longer matches its mod. An id that isn't in the list draws no sheet.
    auto found =
        std::ranges::find_if(all, [&](const GeodeMod& m) { return m.info.id == *state.opened; });
    if (found != all.end()) show_sheet(ui, state, *found, game_open, instance, actions);
  }
  // Must stay last: the search text, the sort and the opened mod may all have changed in the copy,
  // and a change made after this would be lost.
  ui.memory<GridState>(key, [&](GridState& s) { s = std::move(state); });
}

}  // namespace orvik::ui::mods
