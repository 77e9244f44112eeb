/*
 * Feeds hand-made SDL events to EventTranslator::translate and compares the returned toolkit
 * events, and checks the free mapping functions directly. The translator tests send several events
 * through one object, because what it returns for text, buttons, wheels and compositions depends
 * on state left by earlier events. The mapping tests need no such state: they compare tables of
 * SDL keycodes and scancodes with the expected toolkit values.
 */
#include "tovu_platform/window_backend/event_translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

namespace tovu_platform::window_backend {
namespace {

namespace input = tovu_core::input;
using input::NamedKey;

// The event starts zeroed, so repeat is 0 and the key counts as a first press.
SDL_Event key_event(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  return e;
}

// Copies at most one byte less than the buffer. As the event starts zeroed, the last byte stays
// zero and the text is terminated even when it is cut short.
SDL_Event text_event(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  return e;
}

SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The order matters: SDL's text event carries no modifiers, so the translator judges it by those
// of the key event before it. Each case therefore presses the key first and then sends the text.
TEST(EventTranslator, KeyPressThenItsTextAndCommandBlocksText) {
  struct Case {
    const char* name;
    Uint16 mod;
    const char* text;
    bool typed;
  };
  // Control arrives as cmd and blocks text; Super arrives as ctrl and blocks it too, unless Alt is
  // held as well. The last three cases hold no modifier, so there the bytes alone decide.
  const Case cases[] = {
      {"plain a", 0, "a", true},
      {"control is command", KMOD_LCTRL, "a", false},
      {"super is control", KMOD_LGUI, "a", false},
      {"super and alt type", KMOD_LGUI | KMOD_LALT, "a", true},
      {"control character", 0, "\x08", false},
      {"C1 control", 0, "\xC2\x85", false},
      {"accented letter", 0, "\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh translator for each case, so modifiers held in one case cannot suppress the change
    // event expected in the next.
    EventTranslator t;
    auto down = t.translate(key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, c.mod));
    ASSERT_FALSE(down.empty());
    // The key is the last event, since a ModifiersChanged may stand in front of it.
    const auto& k = std::get<input::KeyDown>(down.back());
    EXPECT_EQ(k.key, input::Key::from_char(U'a'));
    EXPECT_EQ(k.code, input::KeyCode{0});
    EXPECT_EQ(k.modifiers, modifiers_from_window_system(c.mod));
    // A change of modifiers is announced before the key.
    EXPECT_EQ(down.size(), c.mod ? 2u : 1u);
    auto text = t.translate(text_event(c.text));
    ASSERT_EQ(text.size(), c.typed ? 1u : 0u);
    if (c.typed) {
      EXPECT_EQ(std::get<input::Text>(text[0]).text, c.text);
    }
  }
}

// The fields run shift, ctrl, alt, cmd. Control on either side sets cmd, and the Super key sets
// ctrl.
TEST(EventTranslator, ModifiersMapControlToCommand) {
  EXPECT_EQ(modifiers_from_window_system(KMOD_RCTRL), (input::Modifiers{false, false, false, true}));
  EXPECT_EQ(modifiers_from_window_system(KMOD_LGUI), (input::Modifiers{false, true, false, false}));
  EXPECT_EQ(modifiers_from_window_system(KMOD_LSHIFT | KMOD_RALT),
            (input::Modifiers{true, false, true, false}));
}

// Buttons and wheels report the position of the last motion, not coordinates of their own. The
// first press carries 40, 40, but with no motion before it the position is still 0, 0.
TEST(EventTranslator, PointerPositionsAreLogicalAndRemembered) {
  EventTranslator t;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 40;
  press.button.y = 40;
  auto early = t.translate(press);
  EXPECT_EQ(std::get<input::PointerPressed>(early[0]).position, (Vec2{0, 0}));

  t.set_scale_factor(2.0);
  // Positions are divided by the scale: 200 / 2 = 100 and 100 / 2 = 50. The press and the scroll
  // below must repeat this point.
  auto moved = t.translate(motion(200, 100));
  EXPECT_EQ(std::get<input::PointerMoved>(moved[0]).position, (Vec2{100, 50}));
  press.button.button = SDL_BUTTON_X1;
  EXPECT_EQ(std::get<input::PointerPressed>(t.translate(press)[0]).button.kind,
            input::PointerButtonKind::Back);

  // The zeroed direction is SDL's normal one, so the sign of preciseY is kept.
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = -1;
  auto scroll = std::get<input::Scroll>(t.translate(wheel)[0]);
  EXPECT_EQ(scroll.unit, input::ScrollUnit::Lines);
  EXPECT_EQ(scroll.delta, (Vec2{0, -1}));
  EXPECT_EQ(scroll.position, (Vec2{100, 50}));

  // A scale that is zero, negative or not a number counts as 1, so 30, 10 comes through unchanged
  // instead of being divided by it.
  for (double bad : {0.0, std::numeric_limits<double>::quiet_NaN(), -2.0}) {
    t.set_scale_factor(bad);
    EXPECT_EQ(std::get<input::PointerMoved>(t.translate(motion(30, 10))[0]).position,
              (Vec2{30, 10}));
  }
}

// Sizes are scaled like positions: 800 by 600 at scale 2 gives 400 by 300. Entering and exposing
// give no toolkit event, so the result is empty and must not be indexed.
TEST(EventTranslator, WindowEvents) {
  EventTranslator t;
  t.set_scale_factor(2.0);
  auto window = [&](Uint8 ev, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    e.window.data1 = a;
    e.window.data2 = b;
    return t.translate(e);
  };
  EXPECT_EQ(std::get<input::Resized>(window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)[0]).size,
            (Vec2{400, 300}));
  EXPECT_TRUE(std::holds_alternative<input::CloseRequested>(window(SDL_WINDOWEVENT_CLOSE)[0]));
  EXPECT_FALSE(std::get<input::FocusChanged>(window(SDL_WINDOWEVENT_FOCUS_LOST)[0]).focused);
  EXPECT_TRUE(std::holds_alternative<input::PointerLeft>(window(SDL_WINDOWEVENT_LEAVE)[0]));
  EXPECT_TRUE(window(SDL_WINDOWEVENT_ENTER).empty());
  EXPECT_TRUE(window(SDL_WINDOWEVENT_EXPOSED).empty());
}

TEST(EventTranslator, CompositionFromEditingEvents) {
  EventTranslator t;
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  std::strcpy(e.edit.text, "\xC3\xA9t\xC3\xA9");  // three characters, five bytes
  // The selection is counted in characters, from 1 up to 3. The first character takes two bytes,
  // so it begins at byte 2, and it ends at byte 5, the end of the text.
  e.edit.start = 1;
  e.edit.length = 2;
  auto first = t.translate(e);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<input::ImeEnabled>(first[0]));
  auto pre = std::get<input::ImePreedit>(first[1]);
  EXPECT_EQ(pre.cursor, (std::pair<std::size_t, std::size_t>{2, 5}));
  // An empty text ends the composition: first an empty preedit, then ImeDisabled, hence two events
  // with the end in second place.
  e.edit.text[0] = '\0';
  auto end = t.translate(e);
  ASSERT_EQ(end.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<input::ImeDisabled>(end[1]));
  EXPECT_TRUE(t.translate(e).empty());  // nothing open, nothing to end
}

// Space would also pass as a character, but the named table is searched first. Keys that carry
// SDL's scancode flag and are not listed there, such as keypad 5, come out unidentified.
TEST(KeyMapping, LogicalKeys) {
  struct Case {
    SDL_Keycode sdl;
    input::Key want;
  };
  const Case cases[] = {
      {SDLK_RETURN, input::Key::from_named(NamedKey::Enter)},
      {SDLK_SPACE, input::Key::from_named(NamedKey::Space)},
      {SDLK_BACKSPACE, input::Key::from_named(NamedKey::Backspace)},
      {SDLK_LGUI, input::Key::from_named(NamedKey::Super)},
      {SDLK_F1, input::Key::from_named(NamedKey::F1)},
      {SDLK_F24, input::Key::from_named(NamedKey::F24)},
      {SDLK_AUDIONEXT, input::Key::from_named(NamedKey::MediaNext)},
      {SDLK_MUTE, input::Key::from_named(NamedKey::VolumeMute)},
      {SDLK_APPLICATION, input::Key::from_named(NamedKey::ContextMenu)},
      {SDLK_z, input::Key::from_char(U'z')},
      {SDLK_SLASH, input::Key::from_char(U'/')},
      {0xE9, input::Key::from_char(U'\u00e9')},
      {SDLK_UNKNOWN, input::Key::unidentified()},
      {SDLK_MODE, input::Key::unidentified()},  // AltGraph
      {SDLK_AC_BACK, input::Key::unidentified()},
      {SDLK_KP_5, input::Key::unidentified()},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_window_system(c.sdl), c.want) << c.sdl;
}

TEST(KeyMapping, EveryScancodeGivesItsCodeOrOther) {
  struct Case {
    SDL_Scancode sdl;
    int want;
  };
  // Mostly the first and last code of each run, where a missing or extra table entry would show:
  // the digits run from 26 to 35, so minus must be 36.
  const Case cases[] = {
      {SDL_SCANCODE_A, 0},         {SDL_SCANCODE_Z, 25},         {SDL_SCANCODE_0, 26},
      {SDL_SCANCODE_1, 27},        {SDL_SCANCODE_9, 35},         {SDL_SCANCODE_MINUS, 36},
      {SDL_SCANCODE_SLASH, 46},    {SDL_SCANCODE_SPACE, 47},     {SDL_SCANCODE_CAPSLOCK, 52},
      {SDL_SCANCODE_LSHIFT, 53},   {SDL_SCANCODE_RGUI, 60},      {SDL_SCANCODE_LEFT, 61},
      {SDL_SCANCODE_DOWN, 64},     {SDL_SCANCODE_HOME, 65},      {SDL_SCANCODE_DELETE, 70},
      {SDL_SCANCODE_F1, 71},       {SDL_SCANCODE_F12, 82},       {SDL_SCANCODE_F13, 83},
      {SDL_SCANCODE_F24, 94},      {SDL_SCANCODE_KP_0, 95},      {SDL_SCANCODE_KP_9, 104},
      {SDL_SCANCODE_KP_PLUS, 105}, {SDL_SCANCODE_KP_ENTER, 110}, {SDL_SCANCODE_PRINTSCREEN, 111},
      {SDL_SCANCODE_APPLICATION, 114}, {SDL_SCANCODE_NONUSBACKSLASH, 115},
      {SDL_SCANCODE_LANG1, 115},   {SDL_SCANCODE_UNKNOWN, 115},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(key_code_from_window_system(c.sdl)), c.want) << c.sdl;
  }
  // Each of the 115 codes belongs to exactly one physical key.
  std::set<int> codes;
  // Counts scancodes with a real code, while the set keeps the distinct codes. Two keys sharing
  // one code would make the set smaller than the count.
  int named = 0;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    int code = static_cast<int>(key_code_from_window_system(static_cast<SDL_Scancode>(s)));
    ASSERT_LE(code, 115);
    if (code != 115) {
      ++named;
      codes.insert(code);
    }
  }
  EXPECT_EQ(named, 115);
  EXPECT_EQ(codes.size(), 115u);
  // One past the last scancode must give Unidentified and not an index beyond the table.
  EXPECT_EQ(key_code_from_window_system(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)),
            input::KeyCode::Unidentified);
}

}  // namespace
}  // namespace tovu_platform::window_backend
