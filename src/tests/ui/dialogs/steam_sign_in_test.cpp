/*
 * Checks Steam sign-in at three levels: the pure helpers for prompt texts and QR geometry, the
 * sign-in dialog in a window harness, and the prompts that a running download raises. For the
 * last, a shell script stands in for DepotDownloader; what it prints moves the download to a
 * stage, the window draws the prompt for that stage, and the reply goes back as an action that the
 * script writes to a file. Frames have to run between these steps, so the tests wait for a stage
 * before they look for its text.
 */
#include "ui/dialogs/steam_sign_in.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "../../../tests/depot/depot_stand_in.h"
#include "../support/window_harness.h"
#include "format/text.h"
#include "tovu_gfx/display/canvas.h"

namespace orvik::ui::dialogs::steam_sign_in {
namespace {

using tovu_core::geom::Rect;

// Rows written as text: '#' dark, anything else light.
QrRows rows_of(const std::vector<std::string>& text) {
  QrRows rows;
  for (const auto& line : text) {
    // Rows keep the length of their text and are not padded, so uneven rows can be passed on to
    // trimmed() as they are.
    auto& row = rows.emplace_back();
    for (char c : line) row.push_back(c == '#');
  }
  return rows;
}

TEST(SteamSignIn, PromptTexts) {
  struct Case {
    Prompt prompt;
    std::string text;
  };
  // The flag beside the code source leaves this text alone: the emailed case has it set and still
  // reads as a plain request. The hint about a failed code is looked up separately in the window
  // tests below.
  const Case cases[] = {
      {{Prompt::Password{"gamer"}}, "Steam signed you out. Enter the password for gamer."},
      {{Prompt::Password{}}, "Enter your Steam password."},
      {{Prompt::Code{{depot::CodeSource::MobileApp{}}, false}},
       "Enter the Steam Guard code from the Steam app."},
      {{Prompt::Code{{depot::CodeSource::Email{}}, true}},
       "Enter the Steam Guard code Steam emailed you."},
      {{Prompt::Code{{depot::CodeSource::EmailTo{"g***@example.com"}}, false}},
       "Enter the Steam Guard code Steam emailed to g***@example.com."},
  };
  for (const Case& c : cases) EXPECT_EQ(prompt_text(c.prompt), c.text);
}

TEST(SteamSignIn, TrimDropsBlankBorderRowsAndColumns) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> expected;
  };
  // In the first case the dark cells span columns 3 to 5 over the three middle rows, so each
  // result row is three wide: "....##" becomes ".##", and "...#" is filled out with light cells to
  // "#..".
  const Case cases[] = {
      {"blank first and last rows, three light columns in front",
       {"........", "...#.#..", "....##", "...#", "......"},
       {"#.#", ".##", "#.."}},
      {"short rows are light past their end", {"#", "..#", "#.#"}, {"#..", "..#", "#.#"}},
      {"all light trims to nothing", {"....", "..", ""}, {}},
      {"no rows", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimmed(rows_of(c.rows)), rows_of(c.expected)) << c.what;
  }
}

TEST(SteamSignIn, CodeGeometryOnTheCanvas) {
  struct Case {
    const char* what;
    std::uint32_t rows;
    std::uint32_t columns;
    std::uint32_t side;
    float module;
    float offset;
  };
  // The side is the larger of rows and columns plus four, two light modules at each edge, and an
  // empty code counts as one module: 1 + 4 = 5. A module is the whole part of 232 / side, and the
  // offset is half of what is left, rounded down. For 21 rows the side is 25, 232 / 25 gives 9,
  // and 232 - 225 = 7 leaves an offset of 3.
  const Case cases[] = {
      {"all light", 0, 0, 5, 46, 1},
      {"25 rows", 25, 25, 29, 8, 0},
      {"21 rows", 21, 21, 25, 9, 3},
      // Rows still arriving: the widest row sets the side, so the code stays on the canvas.
      {"wider than tall", 3, 25, 29, 8, 0},
  };
  for (const Case& c : cases) {
    const QrRows code(c.rows, std::vector<bool>(c.columns, true));
    const std::uint32_t side = code_side(code);
    EXPECT_EQ(side, c.side) << c.what;
    EXPECT_EQ(module_grid(232, side), (ModuleGrid{c.module, c.offset})) << c.what;
  }
  // 3 / 5 would round down to 0 and draw nothing, so the module is held at 1; the five modules
  // then overhang the three pixels, and the offset turns negative: (3 - 5) / 2 = -1.
  EXPECT_EQ(module_grid(3, 5), (ModuleGrid{1, -1})) << "at least one pixel per module";
}

TEST(SteamSignIn, DrawsWhiteThenOneBlackSquarePerDarkModule) {
  tovu_gfx::Canvas canvas(1);
  const QrRows code = rows_of({"#.", ".#"});
  draw_code(canvas, Rect::from_xywh(0, 0, 232, 232), code, code_side(code));
  const auto& cmds = canvas.commands();
  // One background fill plus one fill for each of the two dark modules; light modules add no
  // command, as the white is already there.
  ASSERT_EQ(cmds.size(), 3u);
  std::vector<Rect> rects;
  std::vector<tovu_core::color::Color> colors;
  for (const auto& cmd : cmds) {
    const auto* fill = std::get_if<tovu_gfx::cmd::Fill>(&cmd);
    // Stops here if a command is not a fill, since the next lines dereference the pointer.
    ASSERT_NE(fill, nullptr);
    rects.push_back(std::get<Rect>(fill->shape));
    colors.push_back(std::get<tovu_core::color::Color>(fill->paint.source));
  }
  // n = 6, m = 38, o = 2: the dark modules sit two modules in.
  EXPECT_EQ(rects, (std::vector<Rect>{Rect::from_xywh(0, 0, 232, 232),
                                      Rect::from_xywh(78, 78, 38, 38),
                                      Rect::from_xywh(116, 116, 38, 38)}));
  EXPECT_EQ(colors, (std::vector<tovu_core::color::Color>{
                        tovu_core::color::WHITE, tovu_core::color::BLACK,
                        tovu_core::color::BLACK}));
}

TEST(SteamSignIn, WideCodeStaysInsideTheCanvas) {
  tovu_gfx::Canvas canvas(1);
  // One row of 25 modules. A side taken from the row count would be 1 + 4 = 5, giving modules of
  // 46 pixels that run far past 232; taken from the width it is 29, with modules of 8.
  const QrRows code = rows_of({"#########################"});
  draw_code(canvas, Rect::from_xywh(0, 0, 232, 232), code, code_side(code));
  for (const auto& cmd : canvas.commands()) {
    const Rect r = std::get<Rect>(std::get<tovu_gfx::cmd::Fill>(cmd).shape);
    EXPECT_LE(r.max.x, 232);
    EXPECT_LE(r.max.y, 232);
  }
}

// [SECTION] the modals in the window

using app::Action;
using app::downloads::Stage;
using testing::NamedKey;
using testing::WindowHarness;
namespace fs = std::filesystem;

// Clicks the field for focus and types into it without clearing it, so a second call adds to what
// is there. The ASSERT ends this helper but not the calling test, which goes on after a field that
// wasn't found.
void fill(WindowHarness& h, std::string_view field, std::string_view text) {
  ASSERT_TRUE(h.click(field));
  h.type(text);
  h.frame();
}

template <class Lines>
bool mentions(const Lines& lines, std::string_view text) {
  return std::ranges::any_of(lines, [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  });
}

TEST(SteamSignInDialog, SendsTheTrimmedUserAndThePasswordAsTyped) {
  struct Case {
    const char* what;
    std::string user;
    std::string password;
    std::optional<NamedKey> enter_in;  // else a click on "Sign in"
    std::string press = "Sign in";
    std::optional<Action> expected;
    bool closed = true;
  };
  // The expected action for a sign-in: the user is given already trimmed, the password with its
  // spaces kept.
  const auto signed_in = [](std::string user, std::string password) {
    return Action{Action::StartDownloadSignedIn{app::test::name("Mine"), {user, password}}};
  };
  // Where no action is given the queue must stay empty. The cancel row relies on the default for
  // closed, so it expects the dialog to go away without queuing anything.
  const Case cases[] = {
      {"a user of spaces disables", "   ", "secret", {}, "Sign in", {}, false},
      {"a password of spaces is sent", " ana ", "  ", {}, "Sign in", signed_in("ana", "  ")},
      {"Enter with no user does nothing", "", "pw", NamedKey::Enter, "", {}, false},
      {"Enter counts as Sign in", "ana", " pw ", NamedKey::Enter, "", signed_in("ana", " pw ")},
      {"a QR code instead", "ana", "pw", {}, "Use a QR code",
       Action{Action::StartDownload{app::test::name("Mine")}}},
      {"cancel", "ana", "pw", {}, "Cancel", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness h;
    h.frame();
    h.window().dialog = Dialog{SteamSignIn{"Mine", {}, {}}};
    h.frame();
    // The password is filled last, so it has the focus when a case presses Enter. An empty user is
    // left untouched instead of being clicked.
    if (!c.user.empty()) fill(h, "Steam username", c.user);
    fill(h, "Steam password", c.password);
    if (c.enter_in) {
      h.key(*c.enter_in);
      h.frame();
    } else {
      // A true result doesn't mean the button acted: the row with a user of spaces clicks a
      // disabled Sign in and passes this line. The queue and the dialog below tell whether
      // anything happened.
      ASSERT_TRUE(h.click(c.press));
    }
    const std::vector<Action> queued = h.queued();
    if (c.expected) {
      ASSERT_EQ(queued.size(), 1u);
      // Compares the kind of action first; the credentials are compared just for a signed-in
      // download, and the instance name isn't compared.
      EXPECT_EQ(queued[0].value.index(), c.expected->value.index());
      if (const auto* want = std::get_if<Action::StartDownloadSignedIn>(&c.expected->value)) {
        const auto& got = std::get<Action::StartDownloadSignedIn>(queued[0].value);
        EXPECT_EQ(got.credentials.username, want->credentials.username);
        EXPECT_EQ(got.credentials.password, want->credentials.password);
      }
    } else {
      EXPECT_TRUE(queued.empty());
    }
    EXPECT_EQ(h.window().dialog.has_value(), !c.closed);
  }
}

// A NUL would reach the tool as a name cut short, a huge name as a command line too long to
// start: such names keep Sign in disabled and say why; a long but possible one goes through.
TEST(SteamSignInDialog, RefusesANameTheToolCantTake) {
  constexpr char kControl[] = "A Steam username can't hold control characters";
  constexpr char kLong[] = "That's far too long for a Steam username";
  struct Case {
    const char* what;
    std::string user;
    const char* problem;  // null: the name is sent
  };
  // The NUL case gives its length, 2 + 1 + 3 = 6, because a string built from the bare literal
  // would end at "al". The last case has a tab and a newline at its ends and is still sent, so
  // trimming comes before the check for control characters.
  const Case cases[] = {
      {"a NUL", std::string("al\0ice", 6), kControl},
      {"a tab inside", "al\tice", kControl},
      {"an escape", "al\x1bice", kControl},
      {"a DEL", "al\x7fice", kControl},
      {"one past the cap", std::string(257, 'a'), kLong},
      {"at the cap", std::string(256, 'a'), nullptr},
      {"white space around a fine name", " \tana\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness h;
    h.frame();
    h.window().dialog = Dialog{SteamSignIn{"Mine", c.user, "pw"}};
    h.frame();
    h.frame();
    // These compare addresses, not text. It works because the cases point at the two arrays above;
    // a case with its own copy of the message would match neither.
    EXPECT_EQ(h.find(kControl).has_value(), c.problem == kControl);
    EXPECT_EQ(h.find(kLong).has_value(), c.problem == kLong);
    ASSERT_TRUE(h.click("Sign in"));
    const std::vector<Action> queued = h.queued();
    if (c.problem) {
      EXPECT_TRUE(queued.empty());
      EXPECT_TRUE(h.window().dialog.has_value());
    } else {
      ASSERT_EQ(queued.size(), 1u);
      // The expected name goes through the same trimming, so the 256 letters arrive whole and "
      // \tana\n" arrives as "ana".
      EXPECT_EQ(std::get<Action::StartDownloadSignedIn>(queued[0].value).credentials.username,
                std::string(format::trim_white_space(c.user)));
    }
  }
}

TEST(SteamSignInDialog, AfterSignInThePasswordIsOnlyInTheAction) {
  const std::string password = "hunter2-only-typed";
  WindowHarness h;
  h.frame();
  h.window().dialog = Dialog{SteamSignIn{"Mine", {}, {}}};
  h.frame();
  fill(h, "Steam username", "ana");
  fill(h, "Steam password", password);
  // A masked field gives nothing to the clipboard.
  h.key(U'a', testing::kCommand);
  h.key(U'c', testing::kCommand);
  h.frame();
  // Looks for the tail of the password, so a copy that holds just that part fails as well.
  EXPECT_FALSE(h.last().output.copied_text.value_or("").contains("only-typed"));
  EXPECT_FALSE(h.find(password));
  ASSERT_TRUE(h.click("Sign in"));
  ASSERT_EQ(h.queued().size(), 1u);
  EXPECT_EQ(std::get<Action::StartDownloadSignedIn>(h.queued()[0].value).credentials.password,
            password);
  EXPECT_FALSE(h.window().dialog);
  EXPECT_TRUE(h.window().answer.empty());
  // One more frame runs after the sign-in is queued, so the log, the toasts and the settings file
  // are checked once the window has moved on.
  h.frame();
  EXPECT_FALSE(mentions(h.app().activity.log, password));
  EXPECT_FALSE(mentions(h.toasts(), password));
  EXPECT_FALSE(orvik::testing::read_text(h.env.data() / "settings.txt").contains(password));
}

// A download driven by a scripted DepotDownloader that asks what the scenario prints.
class SignInPrompts : public ::testing::Test {
 protected:
  // Sets up everything the download needs before starting it: the script on disk, the lookup that
  // returns it, an instance named Mine and the remembered user. The path of the answers file is
  // put in front of the scenario as a shell variable. start_download must return nothing, or the
  // test fails here.
  void start(const std::string& scenario, std::optional<std::string> user = "alice") {
    fs::create_directories(h.env.scratch());
    const fs::path program = orvik::testing::write_depot_stand_in(
        h.env.scratch(), "answers='" + answers().string() + "'\n" + scenario);
    h.env.options.find_depot = [program](const fs::path&) { return std::optional(program); };
    app::test::make_instance(h.env, "Mine", "2.2074");
    h.settings.steam_username = user;
    h.frame();
    ASSERT_FALSE(h.app().start_download(app::test::name("Mine"), std::nullopt));
  }
  // Runs frames until the current download is at this very stage. The payload is compared too, so
  // waiting for an emailed code doesn't stop at an app code. The check on current comes first
  // because there may be no download yet or any more.
  bool stage_is(const Stage& stage) {
    return h.frames_until([&] {
      return h.app().downloads.current && h.app().downloads.current->stage == stage;
    });
  }
  std::string answered() { return orvik::testing::read_text(answers()); }
  fs::path answers() { return h.env.scratch() / "answers"; }
  // Collects the prompt answers that are in the queue now. It isn't a history: once the code is
  // sent, the password sent before it is no longer among them.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const Action& a : h.queued()) {
      if (const auto* p = std::get_if<Action::AnswerPrompt>(&a.value)) out.push_back(p->text);
    }
    return out;
  }

  WindowHarness h;
};

// Prompts are printed without a line end, so they have to be recognised while the line is still
// open. IFS= and -r keep spaces and backslashes in the answer as sent, and each answer becomes one
// line of the file. The last read keeps the script running after the final code, so the download
// doesn't end while the test is looking.
constexpr char kPasswordThenCodes[] = R"SH(
printf "Enter account password for 'alice': "
IFS= read -r a; printf '%s\n' "$a" >> "$answers"
printf "STEAM GUARD! Please enter your 2-factor auth code from your authenticator app: "
IFS= read -r a; printf '%s\n' "$a" >> "$answers"
echo "The previous 2-factor auth code you have provided is incorrect."
printf "STEAM GUARD! Please enter the auth code sent to the email at a***@example.com: "
IFS= read -r a; printf '%s\n' "$a" >> "$answers"
read a
)SH";

TEST_F(SignInPrompts, PasswordThenCodesFromTheDownloadsStage) {
  start(kPasswordThenCodes);
  ASSERT_TRUE(stage_is(Stage{Stage::EnterPassword{}}));
  h.frame();
  EXPECT_TRUE(h.find("Steam signed you out. Enter the password for alice."));
  EXPECT_TRUE(h.find("Use a QR code"));

  // Escape leaves the prompt up: it is answered or cancelled, never dismissed.
  h.key(NamedKey::Escape);
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Steam password"));

  fill(h, "Steam password", "   ");
  ASSERT_TRUE(h.click("Continue"));
  EXPECT_TRUE(sent().empty()) << "a password of spaces keeps Continue disabled";
  // Adds to the three spaces already in the field, which makes the "   x " expected below.
  fill(h, "Steam password", "x ");
  h.key(NamedKey::Enter);
  h.frame();
  EXPECT_EQ(sent(), std::vector<std::string>{"   x "}) << "sent exactly as typed";
  EXPECT_TRUE(h.window().answer.empty());

  ASSERT_TRUE(stage_is(Stage{Stage::EnterCode{{depot::CodeSource::MobileApp{}}, false}}));
  h.frame();
  EXPECT_TRUE(h.find("Enter the Steam Guard code from the Steam app."));
  EXPECT_FALSE(h.find("Use a QR code"));
  EXPECT_FALSE(h.find("That code didn't work, try the newest one."));
  fill(h, "Steam Guard code", "  12345 ");
  ASSERT_TRUE(h.click("Continue"));
  EXPECT_EQ(sent(), std::vector<std::string>{"12345"}) << "a code loses its spaces";

  // The flag is now true because the script reported the previous code as incorrect before asking
  // again; the hint below depends on it.
  ASSERT_TRUE(
      stage_is(Stage{Stage::EnterCode{{depot::CodeSource::EmailTo{"a***@example.com"}}, true}}));
  h.frame();
  EXPECT_TRUE(h.find("Enter the Steam Guard code Steam emailed to a***@example.com."));
  EXPECT_TRUE(h.find("That code didn't work, try the newest one."));
  fill(h, "Steam Guard code", "67890");
  ASSERT_TRUE(h.click("Continue"));
  // The script is a separate process and writes its file some time after the click, so the test
  // runs frames until the last line is there before it compares the whole.
  ASSERT_TRUE(h.frames_until([&] { return answered().ends_with("67890\n"); }));
  EXPECT_EQ(answered(), "   x \n12345\n67890\n");
  // Signing in again: no prompt.
  EXPECT_FALSE(h.find("Continue"));
}

TEST_F(SignInPrompts, LeavingTheStageEmptiesTheAnswer) {
  start(kPasswordThenCodes);
  ASSERT_TRUE(stage_is(Stage{Stage::EnterPassword{}}));
  h.frame();
  fill(h, "Steam password", "half-typed");
  EXPECT_EQ(h.window().answer, "half-typed");
  ASSERT_TRUE(h.click("Cancel"));
  ASSERT_EQ(h.queued().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Action::CancelDownload>(h.queued()[0].value));
  // Cancel only queues an action. The download has to be gone first, and one more frame lets the
  // window notice and empty the answer.
  ASSERT_TRUE(h.frames_until([&] { return !h.app().downloads.current; }));
  h.frame();
  EXPECT_TRUE(h.window().answer.empty());
  EXPECT_FALSE(h.find("Steam password"));
}

TEST_F(SignInPrompts, PasswordPromptOffersAQrCodeInstead) {
  start(kPasswordThenCodes);
  ASSERT_TRUE(stage_is(Stage{Stage::EnterPassword{}}));
  h.frame();
  ASSERT_TRUE(h.click("Use a QR code"));
  ASSERT_EQ(h.queued().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Action::UseQrInstead>(h.queued()[0].value));
}

TEST_F(SignInPrompts, ApprovalShowsOnlyCancel) {
  // The script asks for nothing to be typed and then waits, so the approval stage lasts while the
  // window is checked.
  start(R"SH(
echo "STEAM GUARD! Use the Steam Mobile App to confirm your sign in..."
read a
)SH");
  ASSERT_TRUE(stage_is(Stage{Stage::Approve{}}));
  h.frame();
  EXPECT_TRUE(h.find("Approve the sign-in in the Steam app."));
  EXPECT_FALSE(h.find("Continue"));
  ASSERT_TRUE(h.click("Cancel"));
  EXPECT_TRUE(std::holds_alternative<Action::CancelDownload>(h.queued().at(0).value));
}

TEST_F(SignInPrompts, QrCodeShowsWhileTheStageLasts) {
  // The read after the code holds the script there, which keeps the QR stage up while the test
  // looks at it. This run has no remembered user.
  start(R"SH(
echo "Use the Steam Mobile App to sign in with this QR code:"
echo "                      "
echo "    ██████  ██  ██    "
echo "    ██    ██████      "
echo "    ██████  ██  ██    "
echo "                      "
read a
echo "Success! Next time you can login with -username alice_s -remember-password instead."
read a
)SH",
        std::nullopt);
  // Waiting for the stage alone would be too early, since the rows are printed after the line that
  // announces them. Five lines are printed, but the blank first and last ones don't count, so
  // three rows make the code complete.
  ASSERT_TRUE(h.frames_until([&] {
    const auto& d = h.app().downloads.current;
    return d && d->stage.is<Stage::ScanQr>() && d->qr_rows.size() == 3;
  }));
  h.frame();
  const std::optional<testing::NamedRect> code = h.find("Steam sign-in QR code");
  ASSERT_TRUE(code);
  // The same 232 that the geometry tests pass in; the size is fixed, although this code is much
  // smaller than a real one.
  EXPECT_EQ(code->rect.width(), 232);
  EXPECT_EQ(code->rect.height(), 232);
  EXPECT_TRUE(h.find("Steam Guard  \u203a  Scan a QR code, then approve"));

  h.key(NamedKey::Escape);
  h.frame();
  h.frame();
  EXPECT_TRUE(h.find("Steam sign-in QR code")) << "Escape leaves it up";

  ASSERT_TRUE(h.click("Cancel"));
  EXPECT_TRUE(std::holds_alternative<Action::CancelDownload>(h.queued().at(0).value));
  ASSERT_TRUE(h.frames_until([&] { return !h.app().downloads.current; }));
  h.frame();
  EXPECT_FALSE(h.find("Steam sign-in QR code"));
}

}  // namespace
}  // namespace orvik::ui::dialogs::steam_sign_in
