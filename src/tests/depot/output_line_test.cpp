/*
 * Checks how the tool's console output is turned into DepotEvent values. parse_output_line takes a
 * whole line, and parse_prompt takes a tail that has no line break yet, because a prompt waits on
 * the same line for its answer. An empty result means there is nothing to report, while an unknown
 * whole line comes back as Other with its text. The tables compare events for equality, and
 * debug_text makes a mismatch readable.
 */
#include "depot/output_line.h"

#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace orvik::depot {
namespace {

using E = DepotEvent;
using std::nullopt;

// Wraps one event kind as an optional DepotEvent, so that table rows can mix events with nullopt.
std::optional<DepotEvent> ev(auto value) {
  return DepotEvent{std::move(value)};
}

// Terminal control codes that may stand, even repeated, before the text of a line. A line made of
// nothing else counts as empty.
const std::string kEsc = "\x1b[?1h\x1b=";
// The full block character, several bytes long in UTF-8, so a QR row has to be split by characters
// and not by bytes.
const std::string kBlock = "\u2588";

// Shared by the whole-line and the prompt tables; nullopt in expected means that the parser
// reports no event.
struct Case {
  std::string line;
  std::optional<DepotEvent> expected;
};

TEST(OutputLine, ClassifiesEveryKindInOrder) {
  // The closing colon matters: the row without it is Other on a whole line, and the same text
  // gives nothing in the prompt test.
  const std::string pw = "Enter account password for \"ann\": ";
  // QR characters are read in pairs. Block, space, block, space, block is five characters, so
  // three pairs with the last one half full, and gives three true cells; two spaces followed by
  // two blocks give false, true. One foreign character makes the line Other. For a manifest the
  // date runs from the first opening bracket to the final closing one, so "(x) (y)" yields "x)
  // (y". Progress above 100 is refused, and so is a percent sign with no space after it. Byte
  // counts reach 18446744073709551615, and one more turns the line into Other.
  const Case cases[] = {
      // 3: nothing to say
      {"", nullopt},
      {"   \r\n", nullopt},
      {"\r", nullopt},
      {kEsc, nullopt},
      {kEsc + kEsc + "\n", nullopt},
      // 4: QR rows, leading spaces included in the pairs
      {kBlock + " " + kBlock + " " + kBlock + "\n", ev(E::QrRow{{true, true, true}})},
      {"  " + kBlock + kBlock + "\r\n", ev(E::QrRow{{false, true}})},
      {kBlock + "x" + kBlock, ev(E::Other{kBlock + "x" + kBlock})},
      // 5
      {"Use the Steam Mobile App to sign in with this QR code:  \n", ev(E::QrFollows{})},
      {kEsc + "Use the Steam Mobile App to sign in with this QR code:", ev(E::QrFollows{})},
      {"Use the Steam Mobile App to log in with this QR code:",
       ev(E::Other{"Use the Steam Mobile App to log in with this QR code:"})},
      // 6
      {"Success! Next time you can login with -username ann -remember-password instead of "
       "entering your password again.",
       ev(E::LoginRemembered{"ann"})},
      {"Success! Next time you can login with -username  -remember-password",
       ev(E::LoginRemembered{""})},
      {"Success! Next time you can login with -username ann",
       ev(E::Other{"Success! Next time you can login with -username ann"})},
      // 7: prompts on whole lines too
      {pw + "\n", ev(E::PasswordPrompt{})},
      {"Enter account password for \"ann\"\n", ev(E::Other{"Enter account password for \"ann\""})},
      // 8 to 12
      {"The previous 2-factor auth code you have provided is incorrect.", ev(E::WrongCode{})},
      {"Failed to authenticate with Steam: InvalidPassword",
       ev(E::SignInFailed{"InvalidPassword"})},
      {"Unable to login to Steam3: RateLimitExceeded", ev(E::SignInFailed{"RateLimitExceeded"})},
      {"STEAM GUARD! Use the Steam Mobile App to confirm your sign in...", ev(E::ApproveInApp{})},
      {"Got 5 licenses for account!", ev(E::SignedIn{})},
      {"Got licenses for account!", ev(E::SignedIn{})},
      {"Got 5 licenses for account", ev(E::Other{"Got 5 licenses for account"})},
      // 13
      {"Manifest 8116233212370963345 (10/07/2024 16:42:43)",
       ev(E::ManifestFound{gd::ManifestId{8116233212370963345u}, "10/07/2024 16:42:43"})},
      {"Manifest 0 (x) (y)", ev(E::ManifestFound{gd::ManifestId{0}, "x) (y"})},
      {"Manifest 12a3 (x)", ev(E::Other{"Manifest 12a3 (x)"})},
      {"Manifest 123 (x", ev(E::Other{"Manifest 123 (x"})},
      {"Manifest 123 ()", ev(E::ManifestFound{gd::ManifestId{123}, ""})},
      // 14
      {" 45.67% game/Resources/a b.png\r\n",
       ev(E::DownloadProgress{45.67f, "game/Resources/a b.png"})},
      {"100.00% x", ev(E::DownloadProgress{100.0f, "x"})},
      {"0% ", ev(E::DownloadProgress{0.0f, ""})},
      {"100.01% x", ev(E::Other{"100.01% x"})},
      {"abc% x", ev(E::Other{"abc% x"})},
      {"nan% x", ev(E::Other{"nan% x"})},
      {"-1% x", ev(E::Other{"-1% x"})},
      {"45.67%x", ev(E::Other{"45.67%x"})},
      // 15
      {"Total downloaded: 100 bytes (2000 bytes uncompressed) from 1 depots",
       ev(E::Finished{100, 2000})},
      {"Total downloaded: +18446744073709551615 bytes (0 bytes uncompressed)",
       ev(E::Finished{18446744073709551615u, 0})},
      {"Total downloaded: 18446744073709551616 bytes (0 bytes uncompressed)",
       ev(E::Other{"Total downloaded: 18446744073709551616 bytes (0 bytes uncompressed)"})},
      {"Total downloaded: 1 bytes (2 bytes)", ev(E::Other{"Total downloaded: 1 bytes (2 bytes)"})},
      // 16, 17
      {"Unable to download manifest 123 for depot 322171",
       ev(E::Failure{"Unable to download manifest 123 for depot 322171"})},
      {"Encountered error downloading depot manifest: timeout. Aborting.",
       ev(E::Failure{"Encountered error downloading depot manifest: timeout. Aborting."})},
      {"Depot 322171 - File x was not completely downloaded.",
       ev(E::Failure{"Depot 322171 - File x was not completely downloaded."})},
      {"  The operation was canceled.  ", ev(E::Failure{"The operation was canceled."})},
      {"Encountered error downloading depot manifest 322171 123",
       ev(E::ManifestError{"Encountered error downloading depot manifest 322171 123"})},
      // 18
      {"  Pre-allocating game/x\n", ev(E::Other{"Pre-allocating game/x"})},
  };
  for (const Case& c : cases) {
    auto got = parse_output_line(c.line);
    // The debug text is printed for both sides, with "nothing" for an empty optional, which must
    // not be dereferenced.
    EXPECT_EQ(got, c.expected) << "line: " << c.line
                               << "\n got: " << (got ? debug_text(*got) : "nothing")
                               << "\n want: " << (c.expected ? debug_text(*c.expected) : "nothing");
  }
}

TEST(OutputLine, Prompts) {
  // Both spellings, "2 factor" and "2-factor", lead to this event, with or without the "STEAM
  // GUARD!" opening.
  auto mobile = ev(E::CodePrompt{CodeSource{CodeSource::MobileApp{}}});
  const Case cases[] = {
      {"Enter account password for \"ann\": ", ev(E::PasswordPrompt{})},
      {"Enter account password for \"ann\"", nullopt},  // an unterminated tail: not yet
      {"STEAM GUARD! Please enter your 2 factor auth code from your authenticator app: ", mobile},
      {"Please enter your 2-factor auth code from your authenticator app: ", mobile},
      {"STEAM GUARD! Please enter the auth code sent to the email at a***@example.com: ",
       ev(E::CodePrompt{CodeSource{CodeSource::EmailTo{"a***@example.com"}}})},
      {"Please enter the auth code sent to the email at  x@y.z ::",
       ev(E::CodePrompt{CodeSource{CodeSource::EmailTo{"x@y.z"}}})},
      {"Please enter the authentication code sent to your email address: ",
       ev(E::CodePrompt{CodeSource{CodeSource::Email{}}})},
      {"Please enter something else: ", nullopt},
      {"  ", nullopt},
      {":", nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_prompt(c.line), c.expected) << c.line;
}

// Calls progress() directly to pin which number spellings count. "1e2" is 100 and passes, while
// "1e3" is a valid number but lies above 100. A comma, a hexadecimal prefix, a double sign or a
// missing number is refused.
TEST(OutputLine, ProgressAcceptsWhatAFloatParserAccepts) {
  struct P {
    const char* number;
    // Empty when the number must be refused.
    std::optional<float> value;
  };
  for (P p : {P{"45.67", 45.67f}, P{"+5", 5.0f}, P{".5", 0.5f}, P{"5.", 5.0f}, P{"1e2", 100.0f},
              P{"1e3", nullopt}, P{"inf", nullopt}, P{"", nullopt}, P{"1,5", nullopt},
              P{"0x10", nullopt}, P{"+-1", nullopt}}) {
    auto e = progress(std::string(p.number) + "% f");
    if (!p.value) {
      EXPECT_FALSE(e) << p.number;
      continue;
    }
    // Stops the test here on an empty result, because the next line dereferences it.
    ASSERT_TRUE(e) << p.number;
    EXPECT_EQ(e->get_if<E::DownloadProgress>()->percent, *p.value) << p.number;
  }
}

TEST(OutputLine, DebugTextNamesTheKind) {
  // Quotes inside the text are escaped, so the end of the quoted value stays clear.
  EXPECT_EQ(debug_text(DepotEvent{E::Failure{"a \"b\""}}), "Failure(\"a \\\"b\\\"\")");
  EXPECT_EQ(debug_text(DepotEvent{E::CodePrompt{CodeSource{CodeSource::EmailTo{"x@y"}}}}),
            "CodePrompt(EmailTo(\"x@y\"))");
  // A true cell prints as # and a false one as a dot.
  EXPECT_EQ(debug_text(DepotEvent{E::QrRow{{true, false}}}), "QrRow(#.)");
}

}  // namespace
}  // namespace orvik::depot
