#pragma once

// The modals that answer DepotDownloader's sign-in questions while a download runs: the
// sign-in form before a download, the password, Steam Guard and approval prompt, and the QR
// code. The prompt and the QR modal mirror the download's stage and keep no state.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/downloads/transfer.h"
#include "app/messages.h"
#include "depot/depot_event.h"
#include "tovu_core/geom/rect.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::dialogs::steam_sign_in {

// What the prompt modal asks for.
struct Prompt {
  struct Password {
    std::optional<std::string> user;  // the user Steam signed out
    friend bool operator==(const Password&, const Password&) = default;
  };
  struct Code {
    depot::CodeSource source;
    bool rejected = false;  // Steam refused the code sent before
    friend bool operator==(const Code&, const Code&) = default;
  };
  struct Approve {
    friend bool operator==(const Approve&, const Approve&) = default;
  };
  std::variant<Password, Code, Approve> value;
  friend bool operator==(const Prompt&, const Prompt&) = default;
};

// The prompt the download's stage asks for, if any.
std::optional<Prompt> prompt_for(const app::downloads::Download& download);
// The instruction sentence of a prompt.
std::string prompt_text(const Prompt& prompt);

// DepotDownloader's QR code: rows of modules, true for dark. Rows may differ in length.
using QrRows = std::vector<std::vector<bool>>;

// Without blank rows and blank border columns; cells past the end of a short row are light.
QrRows trimmed(const QrRows& rows);
// The side of the drawn code in modules: the trimmed code's larger extent (at least 1) and a
// quiet zone of two modules all round.
std::uint32_t code_side(const QrRows& trimmed_rows);

// Whole-pixel modules centred on a square canvas.
struct ModuleGrid {
  float module = 1;
  float offset = 0;
  friend bool operator==(const ModuleGrid&, const ModuleGrid&) = default;
};
ModuleGrid module_grid(float width, std::uint32_t side);

// Paints the code, black on white, into a canvas covering `area` (local, from the origin).
void draw_code(tovu_gfx::Canvas& canvas, const tovu_core::geom::Rect& area,
               const QrRows& trimmed_rows, std::uint32_t side);

// The body of the sign-in modal; the dialog dispatch opens the modal around it. A press that
// starts the download closes the overlay.
void show_sign_in(const tovu_ui::ui::Ui& ui, const std::string& name, std::string& user,
                  std::string& password, std::vector<app::Action>& actions);

void qr_dialog(const tovu_ui::ui::Ui& ui, const app::App& app, std::vector<app::Action>& actions);
void prompt_dialog(const tovu_ui::ui::Ui& ui, const app::App& app, std::string& answer,
                   std::vector<app::Action>& actions);

}  // namespace orvik::ui::dialogs::steam_sign_in
