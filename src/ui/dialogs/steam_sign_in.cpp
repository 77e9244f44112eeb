/*
 * Asks for what a Steam sign-in needs and draws the QR code. The prompt and QR modals follow the
 * current download: prompt_for turns its stage into a Prompt, which decides the sentence and the
 * body, while a QR stage sends its rows through trimmed and code_side to draw_code. The sign-in
 * form is only a body, drawn inside a modal that its caller opens. Typed text lives in strings the
 * caller owns and is moved out of them on submit. Decisions leave as actions appended to
 * `actions`.
 */
#include "ui/dialogs/steam_sign_in.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "common/overloaded.h"
#include "depot/download_request.h"
#include "format/text.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/display/shape.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/grid.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/modal.h"
#include "tovu_ui/widget/spacer.h"
#include "tovu_ui/widget/text_input.h"
#include "ui/form.h"
#include "ui/theme.h"

namespace orvik::ui::dialogs::steam_sign_in {

namespace {

using tovu_core::geom::Rect;
using tovu_ui::layout::Size;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;
using Stage = app::downloads::Stage;

using theme::palette::kText;
constexpr char kTitle[] = "Sign in to Steam";
// Light margin in modules on each side, which scanners need to find the code. code_side adds it
// twice and draw_code shifts every dark module by it, so both must use the same value.
constexpr float kQuietZone = 2;

std::string trimmed_text(std::string_view text) {
  return std::string(format::trim_white_space(text));
}

// The dialogs of this module are answered or cancelled, never dismissed.
template <class F>
void show_fixed_modal(const Ui& ui, float width, F&& body) {
  // A fresh `true` on each call, so the modal stays up for as long as the caller keeps asking for
  // it. It goes away when the download's stage changes, not through this flag.
  bool open = true;
  tovu_ui::widget::Modal modal = ui.modal(open).with_title(kTitle).with_style([&](Style s) {
    s.width = Size::fixed(width);
    return s;
  });
  // Dismissing would queue no action and leave the download waiting for its answer, so the scrim
  // and Escape are both turned off.
  modal.close_on_scrim_click = false;
  modal.close_on_escape = false;
  std::move(modal).show(std::forward<F>(body));
}

Style fill_row(float gap) {
  Style s;
  s.width = Size::fraction(1);
  s.gap = gap;
  s.align_items = tovu_ui::style::Align::Center;
  return s;
}

// Drops the parse error, since the callers just skip their action when the name isn't valid.
std::optional<InstanceName> instance_name(const std::string& name) {
  auto parsed = InstanceName::from_str(name);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Handles the password and code prompts; prompt_dialog sends approval elsewhere. Whatever isn't a
// password is treated as a code here, so a new kind of prompt needs its own branch in
// prompt_dialog.
void show_prompt_body(const Ui& ui, const Prompt& prompt, std::string& answer,
                      std::vector<app::Action>& actions) {
  const bool password = std::holds_alternative<Prompt::Password>(prompt.value);
  ui.label(prompt_text(prompt));
  if (const auto* code = std::get_if<Prompt::Code>(&prompt.value); code && code->rejected) {
    ui.label("That code didn't work, try the newest one.").muted().font_size(12);
  }
  // The field edits the caller's `answer` in place, which keeps half-typed text between frames.
  // Its own submit and the "Continue" button set the same flag.
  bool submitted = ui.text_input(answer)
                       .name(password ? "Steam password" : "Steam Guard code")
                       .password(password)
                       .width(Size::fraction(1))
                       .submitted();
  // Spaces alone count as no answer, for a password too, although a password that passes is sent
  // untrimmed.
  const bool can_continue = !format::trim_white_space(answer).empty();
  bool use_qr = false;
  bool cancel = false;
  ui.row().style([](Style) { return fill_row(8); }).show([&](Ui& row) {
    if (password) use_qr = row.button("Use a QR code").clicked();
    row.spacer();
    cancel = row.button("Cancel").clicked();
    submitted |= row.button("Continue").primary().enabled(can_continue).clicked();
  });
  // At most one action is queued per frame: the QR code wins over "Cancel", and both win over a
  // submit. `can_continue` is tested again because the field can submit while the button is
  // disabled.
  if (use_qr) {
    actions.push_back(app::Action{app::Action::UseQrInstead{}});
  } else if (cancel) {
    actions.push_back(app::Action{app::Action::CancelDownload{}});
  } else if (submitted && can_continue) {
    // Steam Guard codes lose stray spaces; a password goes exactly as typed.
    std::string text = std::exchange(answer, {});
    // So " AB12C " is sent as "AB12C". The exchange above has already emptied the field for the
    // next prompt.
    if (!password) text = trimmed_text(text);
    actions.push_back(app::Action{app::Action::AnswerPrompt{std::move(text)}});
  }
}

// There is nothing to type or confirm here: the user approves in the Steam app, and the modal goes
// once the download leaves this stage.
void show_approve_body(const Ui& ui, std::vector<app::Action>& actions) {
  ui.label(prompt_text(Prompt{Prompt::Approve{}}));
  ui.row().style([](Style) { return fill_row(8); }).show([&](Ui& row) {
    row.spacer();
    if (row.button("Cancel").clicked()) {
      actions.push_back(app::Action{app::Action::CancelDownload{}});
    }
  });
}

}  // namespace

// The generic last branch takes every stage without its own overload, so a newly added stage
// compiles and shows no prompt until a branch is written for it.
std::optional<Prompt> prompt_for(const app::downloads::Download& download) {
  return std::visit(
      common::Overloaded{
          [&](const Stage::EnterPassword&) -> std::optional<Prompt> {
            return Prompt{Prompt::Password{download.user}};
          },
          [&](const Stage::EnterCode& code) -> std::optional<Prompt> {
            return Prompt{Prompt::Code{code.source, code.rejected}};
          },
          [](const Stage::Approve&) -> std::optional<Prompt> { return Prompt{Prompt::Approve{}}; },
          [](const auto&) -> std::optional<Prompt> { return std::nullopt; },
      },
      download.stage.value);
}

// Neither visit has a generic branch, so a new kind of prompt or code source won't compile until
// it has a sentence.
std::string prompt_text(const Prompt& prompt) {
  return std::visit(
      common::Overloaded{
          [](const Prompt::Password& p) -> std::string {
            if (!p.user) return "Enter your Steam password.";
            return fmt::format("Steam signed you out. Enter the password for {}.", *p.user);
          },
          [](const Prompt::Code& c) -> std::string {
            return std::visit(
                common::Overloaded{
                    [](const depot::CodeSource::MobileApp&) -> std::string {
                      return "Enter the Steam Guard code from the Steam app.";
                    },
                    [](const depot::CodeSource::Email&) -> std::string {
                      return "Enter the Steam Guard code Steam emailed you.";
                    },
                    [](const depot::CodeSource::EmailTo& e) -> std::string {
                      return fmt::format("Enter the Steam Guard code Steam emailed to {}.",
                                         e.address);
                    },
                },
                c.source.value);
          },
          [](const Prompt::Approve&) -> std::string {
            return "Approve the sign-in in the Steam app.";
          },
      },
      prompt.value);
}

// Works in two passes: the first finds the outermost dark columns over all rows, the second copies
// that span from each row with a dark cell. Rows 0010, 00000 and 011 give columns 1 to 2, and so
// the rows 01 and 11.
QrRows trimmed(const QrRows& rows) {
  std::optional<std::size_t> left;
  std::size_t right = 0;
  for (const auto& row : rows) {
    auto first = std::find(row.begin(), row.end(), true);
    if (first == row.end()) continue;
    auto last = std::find(row.rbegin(), row.rend(), true);
    const auto lo = static_cast<std::size_t>(first - row.begin());
    // `last` is a reverse iterator, so its distance from rbegin counts cells from the right end.
    // With five cells and the last dark one at index 3, that distance is 1 and 5 - 1 - 1 gives 3.
    const auto hi = row.size() - 1 - static_cast<std::size_t>(last - row.rbegin());
    // The first row with a dark cell sets `left` through value_or; later rows can only lower it.
    left = std::min(left.value_or(lo), lo);
    right = std::max(right, hi);
  }
  QrRows out;
  // No dark cell anywhere gives an empty result, and `left` must not be dereferenced below in that
  // case.
  if (!left) return out;
  for (const auto& row : rows) {
    if (std::find(row.begin(), row.end(), true) == row.end()) continue;
    // Every kept row gets the same width and starts out light, so a short row simply keeps its
    // light tail.
    std::vector<bool>& kept = out.emplace_back(right - *left + 1, false);
    for (std::size_t c = *left; c <= right && c < row.size(); ++c) kept[c - *left] = row[c];
  }
  return out;
}

// 25 rows of 25 modules give 25 + 2 * 2 = 29. Empty rows give 1 + 4 = 5, so the side is never
// zero.
std::uint32_t code_side(const QrRows& trimmed_rows) {
  std::size_t extent = trimmed_rows.size();
  for (const auto& row : trimmed_rows) extent = std::max(extent, row.size());
  return static_cast<std::uint32_t>(std::max<std::size_t>(extent, 1)) +
         2 * static_cast<std::uint32_t>(kQuietZone);
}

// Rounds the module down to whole pixels and splits the rest evenly, since fractional edges would
// blur. Width 232 and side 37 give a module of 6, which covers 222 pixels, and an offset of 5. A
// module is at least one pixel, so a side larger than the width gives a negative offset.
ModuleGrid module_grid(float width, std::uint32_t side) {
  const float n = static_cast<float>(std::max<std::uint32_t>(side, 1));
  const float module = std::max(std::floor(width / n), 1.0f);
  return ModuleGrid{module, std::floor((width - module * n) / 2)};
}

void draw_code(tovu_gfx::Canvas& canvas, const Rect& area, const QrRows& trimmed_rows,
               std::uint32_t side) {
  // White must go down first: it forms the quiet zone and the light modules, as only dark ones are
  // painted after it.
  canvas.fill(tovu_gfx::Paint::solid(tovu_core::color::WHITE),
              tovu_gfx::Shape{Rect::from_xywh(0, 0, area.width(), area.height())});
  // Sized from the width alone and used for both axes, so the area has to be square.
  const ModuleGrid grid = module_grid(area.width(), side);
  const tovu_gfx::Paint black = tovu_gfx::Paint::solid(tovu_core::color::BLACK);
  for (std::size_t r = 0; r < trimmed_rows.size(); ++r) {
    for (std::size_t c = 0; c < trimmed_rows[r].size(); ++c) {
      if (!trimmed_rows[r][c]) continue;
      // With a module of 6 and an offset of 5, column 0 starts at 5 + 6 * 2 = 17.
      const float x = grid.offset + grid.module * (static_cast<float>(c) + kQuietZone);
      const float y = grid.offset + grid.module * (static_cast<float>(r) + kQuietZone);
      canvas.fill(black, tovu_gfx::Shape{Rect::from_xywh(x, y, grid.module, grid.module)});
    }
  }
}

void show_sign_in(const Ui& ui, const std::string& name, std::string& user, std::string& password,
                  std::vector<app::Action>& actions) {
  bool submitted = false;
  std::optional<std::string> user_problem;
  ui.grid()
      .columns({Size::fixed(112), Size::fraction(1)})
      .column_gap(12)
      .row_gap(8)
      .style([](Style s) {
        s.width = Size::fraction(1);
        return s;
      })
      .show([&](Ui& grid) {
        form::field_label(grid, "Username");
        submitted |=
            grid.text_input(user).name("Steam username").width(Size::fraction(1)).submitted();
        // Refused here, so the tool never gets a name cut short or too long to pass.
        user_problem = depot::username_problem(format::trim_white_space(user));
        // The problem also blocks "Sign in" below, so the hint tells the user why the button is
        // disabled.
        if (user_problem) form::hint_row(grid, *user_problem);
        form::field_label(grid, "Password");
        submitted |= grid.text_input(password)
                         .name("Steam password")
                         .password()
                         .width(Size::fraction(1))
                         .submitted();
      });
  ui.label("This is only sent to and saved through DepotDownloader.").muted().font_size(12);
  // The username is judged trimmed, as it will be sent. The password is judged as typed, so one
  // made of spaces passes here, unlike in the later prompt.
  const bool can_sign_in =
      !format::trim_white_space(user).empty() && !user_problem && !password.empty();
  bool use_qr = false;
  bool cancel = false;
  ui.row().style([](Style) { return fill_row(8); }).show([&](Ui& row) {
    use_qr = row.button("Use a QR code").clicked();
    row.spacer();
    cancel = row.button("Cancel").clicked();
    submitted |= row.button("Sign in").primary().enabled(can_sign_in).clicked();
  });
  // Starts the download with the instance alone; typed credentials aren't passed on. The form
  // closes even when the name doesn't parse.
  if (use_qr) {
    if (auto instance = instance_name(name)) {
      actions.push_back(app::Action{app::Action::StartDownload{std::move(*instance)}});
    }
    ui.close_overlay();
  } else if (cancel) {
    // No CancelDownload here, unlike in the other modals, because this form comes before the
    // download starts.
    ui.close_overlay();
  } else if (submitted && can_sign_in) {
    // The password leaves the record here: from now on only the action holds it.
    app::downloads::Credentials credentials{trimmed_text(user), std::exchange(password, {})};
    // If the name doesn't parse, the credentials are dropped with this scope and no action is
    // queued.
    if (auto instance = instance_name(name)) {
      actions.push_back(app::Action{
          app::Action::StartDownloadSignedIn{std::move(*instance), std::move(credentials)}});
    }
    ui.close_overlay();
  }
}

void prompt_dialog(const Ui& ui, const app::App& app, std::string& answer,
                   std::vector<app::Action>& actions) {
  const auto& download = app.downloads.current;
  // No download and a stage without a question both end up as nullopt, so one check below covers
  // them.
  const std::optional<Prompt> prompt = download ? prompt_for(*download) : std::nullopt;
  if (!prompt) {
    // A half-typed password never comes back with a later prompt.
    answer.clear();
    return;
  }
  show_fixed_modal(ui, 420, [&](Ui& body) {
    if (std::holds_alternative<Prompt::Approve>(prompt->value)) {
      show_approve_body(body, actions);
    } else {
      show_prompt_body(body, *prompt, answer, actions);
    }
  });
}

void qr_dialog(const Ui& ui, const app::App& app, std::vector<app::Action>& actions) {
  const auto& download = app.downloads.current;
  // Being at the QR stage isn't enough: until the rows have arrived there is nothing to draw, so
  // no modal is shown.
  if (!download || !download->stage.is<Stage::ScanQr>() || download->qr_rows.empty()) return;
  // Worked out again on each call, so a replaced code is drawn, at its own size, the next time
  // this runs.
  const QrRows rows = trimmed(download->qr_rows);
  const std::uint32_t side = code_side(rows);
  show_fixed_modal(ui, 380, [&](Ui& body) {
    body.column()
        .style([](Style s) {
          s.width = Size::fraction(1);
          s.gap = 14;
          s.align_items = tovu_ui::style::Align::Center;
          return s;
        })
        .show([&](Ui& column) {
          column.label("Scan with the Steam app:").style([](Style s) {
            s.color(kText);
            return s;
          });
          column.canvas()
              .name("Steam sign-in QR code")
              .style([](Style s) {
                // Width and height must stay equal, because draw_code takes its module size from
                // the width.
                s.width = Size::fixed(232);
                s.height = Size::fixed(232);
                return s;
              })
              .node()
              .show_painted([&](tovu_ui::ui::UiCanvas& canvas, Rect area,
                                const tovu_ui::Response&) {
                draw_code(canvas.canvas, area, rows, side);
              });
          column.label("Steam Guard  \u203a  Scan a QR code, then approve").style([](Style s) {
            s.color(kText);
            s.font_weight = 600;
            return s;
          });
          column.label("The code changes every few seconds.").muted().font_size(12);
          column.row()
              .style([](Style) {
                Style s = fill_row(8);
                // Overrides the column's centring for this row, so the spacer can push "Cancel" to
                // the right edge.
                s.align_self = tovu_ui::style::Align::Stretch;
                return s;
              })
              .show([&](Ui& row) {
                row.spacer();
                if (row.button("Cancel").clicked()) {
                  actions.push_back(app::Action{app::Action::CancelDownload{}});
                }
              });
        });
  });
}

}  // namespace orvik::ui::dialogs::steam_sign_in
