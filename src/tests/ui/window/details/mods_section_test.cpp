/*
 * Checks when the Echo button is offered for an instance, and what its label, tooltip and enabled
 * flag are. The parameterised test builds a fixture, puts a finished release fetch and a mod
 * snapshot into the app state, lets the case add an install job or a running game, and only then
 * asks echo_button for its answer. A separate test covers an instance that must get no button
 * although a release is on offer.
 */
#include "ui/window/details/mods_section.h"

#include <gtest/gtest.h>

#include "../main_screen_fixture.h"

namespace orvik::ui::window::details::mods_section {
namespace {

using app::mods::ModsState;
using testing::MainScreenFixture;

struct EchoCase {
  const char* what;
  std::optional<const char*> installed;  // the Echo DLL in the game folder, by name
  std::function<void(MainScreenFixture&)> given;
  std::optional<EchoButton> expected;
};

void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.what; }

class EchoOffer : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoOffer, LabelTooltipAndEnabled) {
  MainScreenFixture f;
  f.harness.options.mods.sources.echo.address = "https://echo.example:8443";
  const instances::Instance& instance = f.add({.name = "MH", .version = "2.113"});
  orvik::mods::EchoReleases releases;
  releases.dll = orvik::mods::EchoRelease{"1.2", std::nullopt, "https://echo.example/e.dll", ""};
  f.app().mods.echo.state = app::mods::EchoFetch::Done{releases};
  app::mods::ModsSnapshot& s = f.snapshot(instance, {ModsState::Dll{{}, false}});
  if (GetParam().installed) {
    const std::string name = *GetParam().installed;
    // The update and up-to-date cases differ in nothing but this name, so the 1.1 or 1.2 in it
    // decides between an update button and none.
    s.echo = orvik::mods::EchoDll{{name, name + ".dll", true}, true};
  }
  if (GetParam().given) GetParam().given(f);

  const std::optional<EchoButton> got = echo_button(f.app(), instance);
  // A mismatch in presence ends the case here, so the comparisons below never dereference an empty
  // optional on either side.
  ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
  if (!got) return;
  EXPECT_EQ(got->label, GetParam().expected->label);
  EXPECT_EQ(got->tooltip, GetParam().expected->tooltip);
  EXPECT_EQ(got->enabled, GetParam().expected->enabled);
}

// An install job that has already ended: only its record matters here.
void installing(MainScreenFixture& f, std::string_view into, std::optional<std::string> mod) {
  auto job = platform::Job<app::mods::InstallResult>::spawn(
      f.app().waker, [] { return app::mods::InstallResult("done"); });
  std::optional<app::mods::ModRef> ref;
  // With nullopt, as in the loader case, the label stays Get Echo and the button is merely
  // disabled.
  if (mod) ref = app::mods::ModRef{*mod, "Echo"};
  f.app().mods.task.emplace(testing::name(into), ref, std::move(job));
}

INSTANTIATE_TEST_SUITE_P(
    , EchoOffer,
    ::testing::Values(
        EchoCase{"none installed", std::nullopt, nullptr,
                 EchoButton{"Get Echo", "Downloads Echo v1.2 from echo.example", true}},
        EchoCase{"an older build installed", "Echo v1.1", nullptr,
                 EchoButton{"Update Echo", "Downloads Echo v1.2 from echo.example", true}},
        EchoCase{"the offered build installed", "Echo v1.2", nullptr, std::nullopt},
        EchoCase{"Echo being installed here", std::nullopt,
                 [](MainScreenFixture& f) { installing(f, "MH", "didaz.ovar"); },
                 EchoButton{"Installing Echo\u2026", "Another install is running", false}},
        EchoCase{"a loader install elsewhere", std::nullopt,
                 [](MainScreenFixture& f) { installing(f, "Other", std::nullopt); },
                 EchoButton{"Get Echo", "Another install is running", false}},
        EchoCase{"the game is open", "Echo v1.1",
                 [](MainScreenFixture& f) {
                   app::test::record_game(f.app(), "MH");
                   // Both reasons to disable the button hold here: the tooltip must name the open
                   // game, while the label still reports the install.
                   installing(f, "MH", "didaz.ovar");
                 },
                 EchoButton{"Installing Echo\u2026", "Close the game first", false}}));

TEST(EchoOfferShown, OnlyTheDllBuildForA2113WindowsBuild) {
  MainScreenFixture f;
  const instances::Instance& newer = f.add({.name = "New", .version = "2.2"});
  orvik::mods::EchoReleases releases;
  // A DLL release is on offer, so a missing button can't be put down to an empty fetch result.
  releases.dll = orvik::mods::EchoRelease{"1.2", std::nullopt, "https://orvik.app/e.dll", ""};
  f.app().mods.echo.state = app::mods::EchoFetch::Done{releases};
  f.snapshot(newer, {ModsState::NoGeode{}});
  EXPECT_FALSE(echo_button(f.app(), newer));
}

}  // namespace
}  // namespace orvik::ui::window::details::mods_section
