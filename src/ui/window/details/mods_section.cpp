/*
 * Draws an instance's mod controls from what the app has already read about its game folder. The
 * header line comes from the loader kind, the body from the cached snapshot, whose state variant
 * picks which list, hint or install button appears. Clicks become queued actions that carry the
 * instance's name, so the lists keep showing the snapshot's values until the app supplies new
 * ones. The interface is rebuilt on each pass; what has to last between frames, the armed state of
 * a "Remove" button, sits in the interface's memory under a key made from the mod's file name.
 */
#include "ui/window/details/mods_section.h"

#include <fmt/format.h>

#include <optional>
#include <source_location>
#include <string>
#include <utility>

#include "app/mods/cache.h"
#include "app/mods/coordinator.h"
#include "app/mods/install.h"
#include "app/play/coordinator.h"
#include "common/overloaded.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/spacer.h"
#include "tovu_ui/widget/toggle.h"
#include "tovu_ui/widget/tooltip.h"
#include "ui/mods/geode.h"
#include "ui/theme.h"
#include "ui/window/window.h"

// [SECTION] shared pieces
// [SECTION] header
// [SECTION] Echo
// [SECTION] DLL mods
// [SECTION] body

namespace orvik::ui::window::details::mods_section {

namespace {

using app::Action;
using app::App;
using app::mods::ModChange;
using app::mods::ModLoader;
using app::mods::ModsSnapshot;
using app::mods::ModsState;
using instances::Instance;
using tovu_core::color::Color;
using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

constexpr Color kTitle = theme::palette::kText;
constexpr Color kMuted = theme::palette::kTextMuted;
constexpr std::uint32_t kHeaderButtonHeight = 24;
constexpr std::uint32_t kEchoButtonHeight = 22;

// Per listed DLL mod: the first click on "Remove" arms it, the second deletes.
struct RemoveArmed {
  // Off by default, so a mod whose button was not clicked yet shows "Remove".
  bool on = false;
};

// [SECTION] shared pieces

template <class Change>
void change(std::vector<Action>& actions, const Instance& instance, Change c) {
  // Wraps twice: the specific change into a ModChange, then that and the instance's name into an
  // Action.
  actions.push_back(Action{Action::ChangeMods{instance.name, ModChange{std::move(c)}}});
}

// Has the shape the widgets' style callback takes, so it can be handed to style() by name.
Style fill_width(Style s) {
  return std::move(s.with_width(Size::fraction(1)));
}

void note(const Ui& ui, std::string_view text) {
  std::move(ui.label(text)).muted();
}

// A button with its tooltip; whether it was clicked.
bool button(const Ui& ui, tovu_ui::widget::Button b, std::string_view tooltip) {
  // The button has to be shown first: the tooltip attaches to the response that showing it
  // returns.
  const tovu_ui::Response r = b.show();
  if (!tooltip.empty()) ui.tooltip_for(r, tooltip);
  return r.clicked;
}

// A switch whose flip is reported with its new value.
std::optional<bool> toggle(const Ui& ui, std::string_view label, bool on,
                           std::string_view tooltip = {},
                           std::source_location loc = std::source_location::current()) {
  // The widget writes the flip into this local copy, which leaves the caller's state as it was.
  bool value = on;
  // The location is the caller's, taken by the default argument. Without passing it on, every
  // switch made here would report this same line.
  const tovu_ui::Response r = std::move(ui.toggle(value, label, loc)).style(fill_width).show();
  if (!tooltip.empty()) ui.tooltip_for(r, tooltip);
  // An empty result means no flip, which differs from a flip to off: switching off returns an
  // optional holding false, and that still passes the callers' "if". Test the optional first, then
  // read its value.
  if (r.changed && value != on) return value;
  return std::nullopt;
}

}  // namespace

// [SECTION] header

namespace {

// What the header line shows. The views carry no ownership; decide_header fills them from string
// literals, which outlive any frame.
struct Header {
  std::string_view title = "Mods";
  std::string_view text;
  std::optional<std::string_view> button;
  // Set whenever button is set: show_header dereferences it on a click without checking.
  std::optional<Action> action;
};

// Picks the texts and the button without drawing. Versions before 2.2 get the bare "Mods" title
// whatever the loader, since the defaults leave text, button and action empty.
Header decide_header(const Instance& instance, ModLoader loader) {
  if (gd::is_before_2_2(instance.config.version)) return {};
  switch (loader) {
    case ModLoader::GeodeInstalled:
      // An outside game folder is the user's own install: Geode stays in it.
      if (instance.config.game_folder) return {"Geode Mods", {}, std::nullopt, std::nullopt};
      return {"Geode Mods", {}, "Remove Geode", Action{Action::RemoveLoader{instance.name}}};
    case ModLoader::InstallingGeode:
      return {"Mods", "Installing Geode\u2026", std::nullopt, std::nullopt};
    case ModLoader::GeodeInstallable:
      return {"Mods", "No mod loader", "Install Geode",
              Action{Action::InstallGeode{instance.name}}};
    case ModLoader::NoGeode:
      return {"Mods", "No mod loader", std::nullopt, std::nullopt};
  }
  // Reached only by a value outside the listed kinds. The switch has no default label, so a
  // compiler that checks enum switches can point out a newly added kind.
  return {};
}

}  // namespace

tovu_ui::widget::Container pane_row(const Ui& ui) {
  // Styled in place: a style callback would move the whole style in and out.
  tovu_ui::widget::Container line = ui.row();
  line.own_style.width = Size::fraction(1);
  line.own_style.min_height = 28;
  line.own_style.gap = 8;
  line.own_style.align_items = Align::Center;
  // Returned before it is shown, so the caller still has to call show() with the line's contents.
  return line;
}

bool show_header(const Ui& ui, Window& window, const Instance& instance) {
  const ModLoader loader = window.app.mods.known_loader(instance);
  Header header = decide_header(instance, loader);
  // Set inside the row's callback, which captures it by reference, and returned once the row has
  // been shown.
  bool browse = false;
  ui.space(4);
  pane_row(ui).show([&](Ui& row) {
    {
      tovu_ui::widget::Label title = row.label(header.title);
      title.own_style.color(kTitle);
      title.own_style.font_weight = 600;
    }
    if (!header.text.empty()) {
      tovu_ui::widget::Label text = row.label(header.text);
      text.own_style.color(kMuted);
    }
    // Takes up the free width, which puts the buttons at the far end of the line.
    row.spacer();
    if (header.button &&
        std::move(row.button(*header.button)).height(kHeaderButtonHeight).clicked()) {
      // Moving out is fine here because the header is a local decided afresh on each pass.
      window.actions.push_back(std::move(*header.action));
    }
    // The buttons below work on Geode mods. Returning here leaves browse false for the other
    // loaders.
    if (loader != ModLoader::GeodeInstalled) return;
    // Reported to the caller instead of queued, unlike the loader button's action.
    browse = button(row, std::move(row.button("Browse mods\u2026")).height(kHeaderButtonHeight),
                    "Browse Geode mods");
    // While the picker is busy the button is disabled, so a second pick can't start over the
    // first.
    const bool idle = window.mod_picker.is_idle();
    if (button(row,
               std::move(row.button("Add mod\u2026")).height(kHeaderButtonHeight).enabled(idle),
               "Add a .geode file")) {
      window.mod_picker.open(instance, window.app.waker);
    }
  });
  return browse;
}

// [SECTION] Echo

std::optional<EchoButton> echo_button(const App& app, const Instance& instance) {
  const std::optional<app::mods::EchoOffer> offer = app::echo_offer(app, instance);
  // The Geode-mod build is offered by the index browser.
  if (!offer || !offer->dll || offer->installed == app::mods::EchoInstalled::This) {
    return std::nullopt;
  }
  const std::optional<app::mods::GeodeTask>& task = app.mods.task;
  // True only if the running task is for this instance and its mod is Echo. A task for another
  // instance or mod leaves the label at "Get Echo" or "Update Echo" but still disables the button
  // below.
  const bool installing_here = task && task->instance == instance.name && task->mod &&
                               task->mod->id == app.mods.sources.echo_mod_id;
  EchoButton out;
  out.label = installing_here                                       ? "Installing Echo\u2026"
              : offer->installed == app::mods::EchoInstalled::Other ? "Update Echo"
                                                                    : "Get Echo";
  const bool open = is_game_open(app, instance);
  // The open game is named before a running install; the version and host appear only when neither
  // stands in the way.
  out.tooltip = open   ? std::string("Close the game first")
                : task ? std::string("Another install is running")
                       : fmt::format("Downloads Echo v{} from {}", offer->release.version,
                                     app::mods::echo_host(app.mods.sources.echo));
  out.enabled = !installing_here && !open && !task;
  return out;
}

namespace {

void show_echo(const Ui& ui, const ModsSnapshot* snapshot, const Instance& instance,
               std::vector<Action>& actions) {
  // A null snapshot means the folder hasn't been read yet, and one without Echo has nothing to
  // switch.
  if (!snapshot || !snapshot->echo) return;
  const orvik::mods::EchoDll& echo = *snapshot->echo;
  // A scope of its own keeps these widgets' ids apart from those of the DLL list below.
  const Ui scoped = ui.with_scope(tovu_ui::Id::with(ui.scope, "echo"));
  if (std::optional<bool> on = toggle(scoped, echo.mod.name, echo.mod.enabled)) {
    change(actions, instance, ModChange::SetEchoEnabled{echo.mod.file_name, *on});
  }
  if (!echo.loaded) {
    std::move(scoped.label("Orvik Loader will load Echo when the game starts."))
        .muted()
        .font_size(12);
  }
}

void show_echo_offer(const Ui& ui, const App& app, const Instance& instance,
                     std::vector<Action>& actions) {
  const std::optional<EchoButton> offer = echo_button(app, instance);
  if (!offer) return;
  if (button(ui,
             std::move(ui.button(offer->label))
                 .muted()
                 .height(kEchoButtonHeight)
                 .enabled(offer->enabled),
             offer->tooltip)) {
    // Names no version or build: the change only says that Echo is wanted.
    change(actions, instance, ModChange::InstallEcho{});
  }
}

// [SECTION] DLL mods

void show_dll_list(const Ui& ui, const ModsState::Dll& dll, const Instance& instance,
                   std::vector<Action>& actions) {
  // Under Mega Hack the padding grows by 24 a level: 0 for its own switch, 24 for the Extensions
  // row, 48 here. With Orvik Loader there are no parent switches, so it stays 0.
  std::move(ui.column())
      .style([&](Style s) {
        return fill_width(std::move(s)).with_padding({0, 0, 0, dll.own ? 0.0f : 48.0f});
      })
      .show([&](Ui& list) {
        // A failed read is kept apart from an empty folder, so an error isn't mistaken for "No
        // mods."
        if (!dll.mods) {
          note(list, fmt::format("Couldn't read the mods: {}", dll.mods.error()));
          return;
        }
        if (dll.mods->empty()) {
          note(list, "No mods.");
          return;
        }
        for (const orvik::mods::DllMod& mod : *dll.mods) {
          // Scoped by file name and not by position, so a mod keeps its armed state when the rows
          // around it change.
          const Ui scoped = list.with_scope(tovu_ui::Id::with(list.scope, mod.file_name));
          std::move(scoped.row())
              .style([](Style s) { return s.with_gap(8).with_align_items(Align::Center); })
              .show([&](Ui& row) {
                if (std::optional<bool> on = toggle(row, mod.name, mod.enabled)) {
                  change(actions, instance, ModChange::SetDllModEnabled{mod.file_name, *on});
                }
                const tovu_ui::Id armed_key = tovu_ui::Id::with(scoped.scope, "remove armed");
                // Read before the button is built, because it decides both the label and what a
                // click does.
                const bool armed =
                    row.memory<RemoveArmed>(armed_key, [](RemoveArmed& a) { return a.on; });
                tovu_ui::widget::Button remove =
                    armed ? std::move(row.button("Delete file")).danger() : row.button("Remove");
                if (!remove.clicked()) return;
                // Both passes of a frame see the click: it counts once.
                if (!row.once_per_frame(tovu_ui::Id::with(armed_key, "click"))) return;
                // Uses the value read before the flip below. First click: armed is false, nothing
                // is queued, the flag turns on. Second click: armed is true, the removal is
                // queued, the flag turns off. Were both passes counted, the first click would arm
                // in one pass and delete in the next.
                if (armed) change(actions, instance, ModChange::RemoveDllMod{mod.file_name});
                row.memory<RemoveArmed>(armed_key, [](RemoveArmed& a) { a.on = !a.on; });
              });
        }
      });
}

// Serves both DLL setups. With dll.own the mods belong to Orvik Loader; otherwise they are Mega
// Hack's extensions, with a switch for the whole folder.
void show_dll_mods(const Ui& ui, const ModsState::Dll& dll, const ModsSnapshot* snapshot,
                   const Instance& instance, ModPicker& picker, const platform::Waker& waker,
                   std::vector<Action>& actions) {
  // Doesn't depend on dll.own: Mega Hack keeps its switch beside Orvik Loader when the snapshot
  // lists both.
  if (snapshot && snapshot->mega_hack) {
    if (std::optional<bool> on =
            toggle(ui, "Mega Hack", snapshot->mega_hack->enabled, "Disables Mega Hack")) {
      change(actions, instance, ModChange::SetMegaHackEnabled{*on});
    }
  }
  // No snapshot counts as switched off, which also keeps "Add mod…" disabled under Mega Hack.
  const bool extensions_on = snapshot && snapshot->extensions_on;
  std::move(ui.row())
      .style([&](Style s) {
        return s.with_gap(8)
            .with_align_items(Align::Center)
            .with_padding({0, 0, 0, dll.own ? 0.0f : 24.0f});
      })
      .show([&](Ui& row) {
        if (dll.own) {
          // A label stands where the switch would be, at full width like it, so the buttons keep
          // their place in both setups.
          std::move(row.label("Orvik Loader")).style(fill_width);
        } else if (std::optional<bool> on = toggle(row, "Extensions", extensions_on)) {
          change(actions, instance, ModChange::SetExtensionsEnabled{*on});
        }
        // Mega Hack loads nothing from a folder it has switched off.
        const bool can_add = picker.is_idle() && (dll.own || extensions_on);
        if (std::move(row.button("Add mod\u2026")).enabled(can_add).clicked()) {
          picker.open(instance, waker);
        }
        if (row.button("Open folder").clicked()) {
          change(actions, instance, ModChange::OpenModsFolder{});
        }
        // Install and remove exclude each other: the setup that lacks Orvik Loader offers it, the
        // one that has it offers to take it out.
        if (!dll.own) {
          if (button(row, row.button("Install Orvik Loader"),
                     "Loads your mods with Mega Hack disabled. Moves them to orvik-mods")) {
            change(actions, instance, ModChange::InstallOrvikLoader{});
          }
        } else if (button(row, row.button("Remove Orvik Loader"),
                          snapshot && snapshot->mega_hack
                              ? "Moves your mods back to Mega Hack's extensions"
                              : "Saves installed mods")) {
          change(actions, instance, ModChange::RemoveOrvikLoader{});
        }
      });
  // Listed even while the extensions are off, so single mods can still be switched or removed.
  show_dll_list(ui, dll, instance, actions);
}

}  // namespace

// [SECTION] body

void show_body(const Ui& ui, const App& app, const Instance& instance, ModPicker& picker,
               std::vector<Action>& actions) {
  const ModsSnapshot* snapshot = app.mods.cache.snapshot(instance);
  // Not read yet: the cache's no-loader state without game files.
  static const ModsState kUnread{ModsState::NoLoader{false}};
  // A reference is enough, as the fallback is static. Its game_files is false, so until the first
  // read the body shows "No mod loader." with the install button disabled.
  const ModsState& state = snapshot ? snapshot->state : kUnread;
  tovu_ui::widget::Container column = ui.column();
  column.own_style.width = Size::fraction(1);
  column.own_style.height = Size::fraction(1);
  column.own_style.gap = 8;
  std::move(column).show([&](Ui& body) {
    // Echo is drawn outside the visit because the snapshot holds it beside the state, not within
    // it.
    show_echo(body, snapshot, instance, actions);
    show_echo_offer(body, app, instance, actions);
    // There is no catch-all case, so a new kind of state won't compile until it is handled here.
    std::visit(
        common::Overloaded{
            [&](const ModsState::Geode& geode) {
              if (!geode.mods) {
                note(body, fmt::format("Couldn't read Geode's mods: {}", geode.mods.error()));
              } else if ((*geode.mods)->empty()) {
                // Two steps deep: the outer value says whether the read worked, the inner one
                // points to the list.
                note(body, "No Geode mods.");
              } else {
                ui::mods::show_geode_mods(body, app, instance, *geode.mods, actions);
              }
            },
            [&](const ModsState::NoGeode&) { note(body, "Mods for this version need Geode."); },
            [&](const ModsState::NoLoader& none) {
              // With Echo present a flat "No mod loader." would contradict the switch above, so
              // the text speaks of other DLL mods.
              note(body,
                   snapshot && snapshot->echo ? "No loader for other DLL mods." : "No mod loader.");
              if (button(
                      body, std::move(body.button("Install Orvik Loader")).enabled(none.game_files),
                      none.game_files ? "Loads DLLs from orvik-mods" : "Download the game first")) {
                change(actions, instance, ModChange::InstallOrvikLoader{});
              }
            },
            [&](const ModsState::MacTooOld&) {
              const gd::GdVersion& version = instance.config.version;
              // The advice and its button make sense only if the catalog has a Windows build of
              // this same version; otherwise the note stands alone.
              if (!app.catalog.find(version, gd::GdPlatform::Windows)) {
                note(body, "Pre-2.2 mac builds can't run.");
                return;
              }
              note(body, fmt::format("Pre-2.2 mac builds can't run. Use the Windows build of "
                                     "{} for mods.",
                                     version));
              if (button(body, body.button("Make a Windows instance"),
                         fmt::format("New Windows instance of {}", version))) {
                // Queued directly and not through change(), because it makes a new instance and
                // leaves this one as it is.
                actions.push_back(Action{
                    Action::CreateInstance{version, gd::GdPlatform::Windows, std::nullopt, false}});
              }
            },
            [&](const ModsState::Dll& dll) {
              show_dll_mods(body, dll, snapshot, instance, picker, app.waker, actions);
            },
        },
        state.value);
  });
}

}  // namespace orvik::ui::window::details::mods_section
