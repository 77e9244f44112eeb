/*
 * Draws the dialog that lists Geode index mods for one instance and turns presses into actions.
 * Each frame show_browser takes in a page that arrived, finds the instance and has facts_of gather
 * what is installed or running. row_state and echo_state reduce those facts to an InstallState,
 * and show_mod draws the row with the button caption_of picks for it. Presses are only noted while
 * drawing; the install action, the search and the next page are issued once the panel is finished,
 * because the widgets read the same index until then.
 */
#include "ui/mods/browse.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "app/mods/coordinator.h"
#include "app/play/coordinator.h"
#include "format/format.h"
#include "format/text.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/scroll_area.h"
#include "tovu_ui/widget/spacer.h"
#include "tovu_ui/widget/text_input.h"
#include "tovu_ui/widget/tooltip.h"
#include "ui/mods/geode.h"
#include "ui/theme.h"

namespace orvik::ui::mods {

namespace {

using orvik::mods::IndexMod;
using tovu_core::Id;
using tovu_ui::layout::Size;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;
using ModChange = app::mods::ModChange;

// The texts are string literals, so a Caption can be returned and copied without owning anything.
struct Caption {
  const char* text;
  bool enabled;
  const char* tooltip;  // none when null
};

// Only Install and Update give a pressable button. Busy and GameOpen keep the word "Install" but
// disable it, and the tooltip says what is in the way.
Caption caption_of(InstallState state) {
  switch (state) {
    case InstallState::Install:
      return {"Install", true, "Install with dependencies"};
    case InstallState::Update:
      return {"Update", true, "Install the newest version"};
    case InstallState::Installed:
      return {"Installed", false, nullptr};
    case InstallState::Installing:
      return {"Installing\u2026", false, "Downloading"};
    case InstallState::Busy:
      return {"Install", false, "Another install is running"};
    case InstallState::GameOpen:
      return {"Install", false, "Close the game first"};
  }
  // Reached only by a value outside the enum; the button then stays disabled.
  return {"Install", false, nullptr};
}

// Counts below 1000 are printed whole, larger ones with one decimal: 950 gives "950", 1234 gives
// "1.2K" and 2,500,000 gives "2.5M".
std::string download_count(std::uint64_t count) {
  if (count < 1000) return fmt::format("{}", count);
  if (count < 1'000'000) return fmt::format("{:.1f}K", static_cast<double>(count) / 1000);
  return fmt::format("{:.1f}M", static_cast<double>(count) / 1'000'000);
}

// Collected once per frame and shared by the rows, so a row only has to compare ids. When the
// state is not Geode, or its mod list is not there, installed stays empty and no index row reads
// as installed.
RowFacts facts_of(const app::App& app, const instances::Instance& instance) {
  RowFacts s;
  // Kept in a local because the pointer from get_if points into it.
  const app::mods::ModsState state = app.mods.cache.mods_state(instance);
  if (const auto* geode = std::get_if<app::mods::ModsState::Geode>(&state.value)) {
    // The list sits behind two holders, and both must be set before it is read.
    if (geode->mods && *geode->mods) {
      for (const auto& mod : **geode->mods) s.installed.push_back(mod.info.id);
    }
  }
  // Only a task for this instance that names a mod marks a row as installing. An install into
  // another instance leaves this unset and shows through busy instead, which is asked without
  // naming an instance.
  if (const auto& task = app.mods.task; task && task->instance == instance.name && task->mod) {
    s.installing = task->mod->id;
  }
  s.game_open = is_game_open(app, instance);
  s.busy = app.mods.installing();
  return s;
}

// True when the row's button was pressed.
bool show_mod(const Ui& ui, const IndexMod& mod, InstallState state) {
  // Set inside the nested callback and read after show returns, so the callback has to run during
  // show.
  bool pressed = false;
  ui.row()
      .style([](Style) {
        Style s;
        s.width = Size::fraction(1);
        s.gap = 10;
        s.padding = tovu_ui::style::Sides{8, 10, 8, 10};
        s.align_items = tovu_ui::style::Align::Center;
        s.bg(theme::palette::kSurface);
        s.with_border(
            tovu_ui::style::Border{tovu_gfx::Paint::solid(theme::palette::kBorder), {1, 1, 1, 1}});
        s.corner_radii = tovu_ui::style::Sides{6, 6, 6, 6};
        return s;
      })
      .show([&](Ui& row) {
        row.column()
            .style([](Style s) {
              s.width = Size::fraction(1);
              s.gap = 3;
              return s;
            })
            .show([&](Ui& text) {
              text.label(first_chars(mod.name, kRowTextChars)).truncate().style([](Style s) {
                s.color(theme::palette::kText);
                s.font_weight = 600;
                return s;
              });
              text.label(first_chars(byline(mod), kRowTextChars)).muted().font_size(12).truncate();
              text.label(mod.description ? one_line(*mod.description, kRowTextChars)
                                         : std::string())
                  .font_size(12)
                  .max_lines(2)
                  .style([](Style s) {
                    s.color(theme::palette::kTextMuted);
                    return s;
                  });
            });
        const Caption caption = caption_of(state);
        const tovu_ui::Response button = row.button(caption.text).enabled(caption.enabled).show();
        if (caption.tooltip) row.tooltip_for(button, caption.tooltip);
        // The caption is checked as well as the click, so a row whose state can't be installed
        // never reports a press.
        pressed = button.clicked && caption.enabled;
      });
  return pressed;
}

// The Echo build on offer for a search near Echo's name, shown as an index mod.
std::optional<IndexMod> echo_row(const app::App& app, const instances::Instance& instance,
                                 const std::string& searched, const RowFacts& facts,
                                 InstallState& state) {
  // Matches when either text contains the other, ignoring case: "ech" is part of "echo" and "my
  // echo" contains it, while "geode" fails both tests.
  const std::string lowered = format::to_lower(searched);
  // The empty search has to leave here: looking for an empty string succeeds at position 0, so the
  // test below would let it through.
  if (lowered.empty()) return std::nullopt;
  if (lowered.find("echo") == std::string::npos &&
      std::string_view("echo").find(lowered) == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<app::mods::EchoOffer> offer = app::echo_offer(app, instance);
  if (!offer) return std::nullopt;
  const std::string& id = app.mods.sources.echo_mod_id;
  // Written only when a row is returned; on the early returns the caller's value stays as it was.
  state = echo_state(facts, offer->installed, id);
  return IndexMod{id,
                  "Echo",
                  {app::mods::echo_host(app.mods.sources.echo)},
                  offer->release.description,
                  offer->release.version,
                  0};
}

// Entries that hold no instance are skipped. The result points into app.library and is null when
// no entry has the name, so it must not be kept past a change to the library.
const instances::Instance* find_instance(const app::App& app, const std::string& name) {
  for (const auto& entry : app.library.instances) {
    if (entry.has_value() && entry->name.as_str() == name) return &*entry;
  }
  return nullptr;
}

}  // namespace

// The order decides which state wins. The mod being installed comes first, since its own task
// would otherwise make it read as Busy; Installed comes before GameOpen, so an open game doesn't
// hide that a mod is there. An unset installing equals no id.
InstallState row_state(const RowFacts& facts, const std::string& id) {
  if (facts.installing == id) return InstallState::Installing;
  if (std::ranges::find(facts.installed, id) != facts.installed.end()) {
    return InstallState::Installed;
  }
  if (facts.game_open) return InstallState::GameOpen;
  if (facts.busy) return InstallState::Busy;
  return InstallState::Install;
}

// Like row_state, but told by the offer whether this build, another one or none is installed.
InstallState echo_state(const RowFacts& facts, app::mods::EchoInstalled installed,
                        const std::string& echo_id) {
  if (facts.installing == echo_id) return InstallState::Installing;
  if (installed == app::mods::EchoInstalled::This) return InstallState::Installed;
  if (facts.game_open) return InstallState::GameOpen;
  if (facts.busy) return InstallState::Busy;
  // Update is a pressable state, so it comes after the game and busy checks that must disable the
  // button.
  if (installed == app::mods::EchoInstalled::Other) return InstallState::Update;
  return InstallState::Install;
}

// Missing parts leave no stray separator, as only those present are joined. Version "1.2", three
// developers led by Ann and 1234 downloads give "v1.2 - Ann +2 - 1.2K downloads"; a version that
// already starts with "v" gets no second one, and a count of 0 adds nothing.
std::string byline(const IndexMod& mod) {
  std::vector<std::string> parts;
  if (!mod.version.empty()) {
    parts.push_back(mod.version.starts_with('v') ? mod.version : "v" + mod.version);
  }
  if (mod.developers.size() == 1) {
    parts.push_back(mod.developers[0]);
  } else if (mod.developers.size() > 1) {
    parts.push_back(fmt::format("{} +{}", mod.developers[0], mod.developers.size() - 1));
  }
  if (mod.download_count != 0) {
    parts.push_back(fmt::format("{} downloads", download_count(mod.download_count)));
  }
  return fmt::format("{}", fmt::join(parts, " - "));
}

// A running job outranks an error, so a retry shows as loading rather than offering itself again.
std::optional<FooterButton> footer_button(const GeodeIndex& index) {
  if (index.job) {
    // With nothing listed yet, the list area already says that it is loading.
    if (index.mods.empty()) return std::nullopt;
    return FooterButton::Loading;
  }
  if (index.error) return FooterButton::TryAgain;
  if (index.has_more()) return FooterButton::LoadMore;
  return std::nullopt;
}

std::string footer_text(const GeodeIndex& index) {
  if (index.error) return *index.error;
  // A count the answer didn't give as a number reads as 0: never show fewer than are listed.
  const std::uint64_t listed = index.mods.size();
  // With 20 listed, a total of 135 gives "20 of 135 mods" and a total of 0 gives "20 of 20 mods".
  if (listed > 0) return fmt::format("{} of {} mods", listed, std::max(listed, index.total));
  return {};
}

void show_browser(GeodeIndex& index, tovu_ui::widget::Modal panel, const app::App& app,
                  std::vector<app::Action>& actions) {
  // Comes before anything reads the index, so a page that has arrived is drawn in this same frame.
  index.collect();
  const std::optional<app::mods::Target>& target = index.target;
  const instances::Instance* instance = target ? find_instance(app, target->name) : nullptr;
  // Past this check the target is known to be set, since an instance is only looked up with one;
  // target->version below relies on that.
  if (!instance) {
    *panel.open = false;
    return;
  }
  const RowFacts facts = facts_of(app, *instance);
  const std::string& echo_id = app.mods.sources.echo_mod_id;
  bool search_asked = false;
  bool next_asked = false;
  // Holds one change per frame; it is queued after the panel, when the rows are done.
  std::optional<ModChange> install;

  std::move(panel)
      .with_title(fmt::format("Geode mods for GD {}", target->version))
      .with_style([](Style s) {
        s.width = Size::fixed(640);
        return s;
      })
      .show([&](Ui& body) {
        body.row()
            .style([](Style s) {
              s.width = Size::fraction(1);
              s.gap = 8;
              s.align_items = tovu_ui::style::Align::Center;
              return s;
            })
            .show([&](Ui& row) {
              search_asked |= row.text_input(index.query)
                                  .placeholder("Search Geode's mods")
                                  .name("Search Geode's mods")
                                  .width(Size::fraction(1))
                                  .submitted();
              search_asked |= row.button("Search").clicked();
            });

        // The results, or a line saying why there are none.
        body.scroll_area()
            .name("Geode's mods")
            .style([](Style s) {
              s.width = Size::fraction(1);
              s.height = Size::fixed(420);
              return s;
            })
            .show([&](Ui& area) {
              area.column()
                  .style([](Style s) {
                    s.width = Size::fraction(1);
                    s.gap = 6;
                    return s;
                  })
                  .show([&](Ui& list) {
                    // An error is left to the footer, so this line covers only loading and an
                    // empty answer.
                    if (index.mods.empty() && !index.error) {
                      std::string status;
                      if (index.job) {
                        status = "Loading\u2026";
                      } else if (!index.searched.empty()) {
                        status = fmt::format("No mods match \"{}\".", index.searched);
                      } else {
                        status = fmt::format("No mods for GD {}.", target->version);
                      }
                      list.label(status).muted();
                    }
                    InstallState echo = InstallState::Install;
                    if (auto offered = echo_row(app, *instance, index.searched, facts, echo)) {
                      // Ids are scoped by mod id, so a row's widgets stay tied to the mod and not
                      // to its position in the list.
                      const Ui scoped = list.with_scope(Id::with(list.scope, "index mod", echo_id));
                      if (show_mod(scoped, *offered, echo)) {
                        install = ModChange{ModChange::InstallEcho{}};
                      }
                    }
                    for (const IndexMod& mod : index.mods) {
                      // The index's own entry for Echo is skipped even when echo_row offers
                      // nothing, so Echo is installed from here only through InstallEcho.
                      if (mod.id == echo_id) continue;
                      const Ui scoped = list.with_scope(Id::with(list.scope, "index mod", mod.id));
                      if (show_mod(scoped, mod, row_state(facts, mod.id))) {
                        install = ModChange{ModChange::InstallIndexMod{mod.id, mod.name}};
                      }
                    }
                  });
            });

        // The footer: what the search found or why it failed, and its one button.
        body.row()
            .style([](Style s) {
              s.width = Size::fraction(1);
              s.gap = 8;
              s.align_items = tovu_ui::style::Align::Center;
              return s;
            })
            .show([&](Ui& row) {
              row.label(footer_text(index)).muted().font_size(12).max_lines(2).style([](Style s) {
                s.width = Size::fraction(1);
                return s;
              });
              const std::optional<FooterButton> button = footer_button(index);
              if (!button) return;
              switch (*button) {
                case FooterButton::Loading:
                  row.button("Loading\u2026").enabled(false).show();
                  break;
                case FooterButton::TryAgain:
                  // Trying again and loading more raise the same flag, as both ask for the page
                  // after index.page.
                  next_asked = row.button("Try again").clicked();
                  break;
                case FooterButton::LoadMore:
                  next_asked = row.button("Load more").clicked();
                  break;
              }
            });
      });

  if (install) {
    actions.push_back(app::Action{app::Action::ChangeMods{instance->name, std::move(*install)}});
  }
  // A new search wins over a further page asked for in the same frame.
  if (search_asked) {
    index.search(app.waker);
  } else if (next_asked) {
    index.load_page(index.page + 1, app.waker);
  }
}

}  // namespace orvik::ui::mods
