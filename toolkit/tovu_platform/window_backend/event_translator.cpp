/*
 * Turns SDL events into the toolkit's input events, with coordinates divided by the scale factor.
 * Free functions map modifiers, keycodes, scancodes and committed text; translate() calls them and
 * adds what it remembers between events: modifiers, pointer position, window size and whether a
 * composition is open. Events must therefore be fed in the order SDL gives them: text is judged by
 * the modifiers of the last key event, and buttons and wheels take the position of the last
 * motion.
 */
#include "tovu_platform/window_backend/event_translator.h"

#include <array>
#include <cmath>

namespace tovu_platform::window_backend {

namespace input = tovu_core::input;
using input::NamedKey;

namespace {

// Real codes run from 0 to 114, and this is the number after them.
constexpr std::uint8_t kOtherCode = 115;

// Physical positions, in the toolkit's key-code order.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> make_code_table() {
  // The numbers are cast straight to KeyCode later, so they must follow that enum's order.
  std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
  // Filled first, because the zero a fresh table holds would mean the A key.
  for (auto& v : t) v = kOtherCode;
  for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<std::uint8_t>(i);
  // SDL puts the 0 key after 9, while the toolkit's codes put it first, so it is set apart from
  // the loop.
  t[SDL_SCANCODE_0] = 26;
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>(27 + i);
  // The place in this list is the code: minus is 36, slash 46, space 47, and delete ends at 70,
  // just before F1. An entry added or moved shifts all codes behind it.
  const SDL_Scancode punctuation[] = {
      SDL_SCANCODE_MINUS,     SDL_SCANCODE_EQUALS,     SDL_SCANCODE_LEFTBRACKET,
      SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_SEMICOLON,
      SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE,     SDL_SCANCODE_COMMA,
      SDL_SCANCODE_PERIOD,    SDL_SCANCODE_SLASH,      SDL_SCANCODE_SPACE,
      SDL_SCANCODE_RETURN,    SDL_SCANCODE_TAB,        SDL_SCANCODE_BACKSPACE,
      SDL_SCANCODE_ESCAPE,    SDL_SCANCODE_CAPSLOCK,   SDL_SCANCODE_LSHIFT,
      SDL_SCANCODE_RSHIFT,    SDL_SCANCODE_LCTRL,      SDL_SCANCODE_RCTRL,
      SDL_SCANCODE_LALT,      SDL_SCANCODE_RALT,       SDL_SCANCODE_LGUI,
      SDL_SCANCODE_RGUI,      SDL_SCANCODE_LEFT,       SDL_SCANCODE_RIGHT,
      SDL_SCANCODE_UP,        SDL_SCANCODE_DOWN,       SDL_SCANCODE_HOME,
      SDL_SCANCODE_END,       SDL_SCANCODE_PAGEUP,     SDL_SCANCODE_PAGEDOWN,
      SDL_SCANCODE_INSERT,    SDL_SCANCODE_DELETE};
  std::uint8_t next = 36;
  for (SDL_Scancode s : punctuation) t[s] = next++;
  // SDL numbers F1 to F12 and F13 to F24 in two separate runs, so there are two loops: F12 gets 71
  // + 11 = 82 and F13 goes on with 83.
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(71 + i);
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<std::uint8_t>(83 + i);
  // As in the digit row, SDL puts keypad 0 after keypad 9.
  t[SDL_SCANCODE_KP_0] = 95;
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<std::uint8_t>(96 + i);
  const SDL_Scancode tail[] = {SDL_SCANCODE_KP_PLUS,     SDL_SCANCODE_KP_MINUS,
                               SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_KP_DIVIDE,
                               SDL_SCANCODE_KP_PERIOD,   SDL_SCANCODE_KP_ENTER,
                               SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SCROLLLOCK,
                               SDL_SCANCODE_PAUSE,       SDL_SCANCODE_APPLICATION};
  // Ten keys from 105 to 114, which ends right below kOtherCode.
  next = 105;
  for (SDL_Scancode s : tail) t[s] = next++;
  return t;
}
constexpr auto kCodeTable = make_code_table();

struct NamedEntry {
  SDL_Keycode sdl;
  NamedKey key;
};
// Left and right keys share one name here; the physical code still tells them apart. The names
// follow the key itself, so the Control key is named Control even though holding it sets the cmd
// modifier.
constexpr NamedEntry kNamed[] = {
    {SDLK_RETURN, NamedKey::Enter},       {SDLK_KP_ENTER, NamedKey::Enter},
    {SDLK_TAB, NamedKey::Tab},            {SDLK_SPACE, NamedKey::Space},
    {SDLK_BACKSPACE, NamedKey::Backspace}, {SDLK_DELETE, NamedKey::Delete},
    {SDLK_ESCAPE, NamedKey::Escape},      {SDLK_INSERT, NamedKey::Insert},
    {SDLK_LEFT, NamedKey::ArrowLeft},     {SDLK_RIGHT, NamedKey::ArrowRight},
    {SDLK_UP, NamedKey::ArrowUp},         {SDLK_DOWN, NamedKey::ArrowDown},
    {SDLK_HOME, NamedKey::Home},          {SDLK_END, NamedKey::End},
    {SDLK_PAGEUP, NamedKey::PageUp},      {SDLK_PAGEDOWN, NamedKey::PageDown},
    {SDLK_LSHIFT, NamedKey::Shift},       {SDLK_RSHIFT, NamedKey::Shift},
    {SDLK_LCTRL, NamedKey::Control},      {SDLK_RCTRL, NamedKey::Control},
    {SDLK_LALT, NamedKey::Alt},           {SDLK_RALT, NamedKey::Alt},
    {SDLK_LGUI, NamedKey::Super},         {SDLK_RGUI, NamedKey::Super},
    {SDLK_CAPSLOCK, NamedKey::CapsLock},  {SDLK_NUMLOCKCLEAR, NamedKey::NumLock},
    {SDLK_SCROLLLOCK, NamedKey::ScrollLock}, {SDLK_PRINTSCREEN, NamedKey::PrintScreen},
    {SDLK_PAUSE, NamedKey::Pause},        {SDLK_APPLICATION, NamedKey::ContextMenu},
    {SDLK_AUDIOPLAY, NamedKey::MediaPlayPause}, {SDLK_AUDIOSTOP, NamedKey::MediaStop},
    {SDLK_AUDIONEXT, NamedKey::MediaNext}, {SDLK_AUDIOPREV, NamedKey::MediaPrevious},
    {SDLK_VOLUMEUP, NamedKey::VolumeUp},  {SDLK_VOLUMEDOWN, NamedKey::VolumeDown},
    {SDLK_MUTE, NamedKey::VolumeMute},
};

// A button without a name of its own keeps SDL's number.
input::PointerButton button_of(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return input::PointerButton::primary();
    case SDL_BUTTON_RIGHT: return input::PointerButton::secondary();
    case SDL_BUTTON_MIDDLE: return input::PointerButton::middle();
    case SDL_BUTTON_X1: return {input::PointerButtonKind::Back, 0};
    case SDL_BUTTON_X2: return {input::PointerButtonKind::Forward, 0};
    default: return input::PointerButton::other(b);
  }
}

// SDL counts the editing cursor in characters; the toolkit in bytes.
std::size_t byte_offset(std::string_view text, Sint32 chars) {
  // Each step passes one lead byte and the continuation bytes (10xxxxxx) after it. In
  // "\xC3\xA9t\xC3\xA9", 1 character gives offset 2 and 3 give 5. A count past the end gives the
  // text's size, and a negative one gives 0.
  std::size_t i = 0;
  for (Sint32 n = 0; n < chars && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

// Either side of a pair counts, as the KMOD masks cover both. The result is in the order shift,
// ctrl, alt, cmd, so Super lands in ctrl and Control in cmd.
Modifiers modifiers_from_window_system(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_GUI) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_CTRL) != 0};
}

Key key_from_window_system(SDL_Keycode key) {
  // Searched before the character rule below, since Return, Tab, Space and others have keycodes
  // that are also code points.
  for (const NamedEntry& e : kNamed) {
    if (e.sdl == key) return Key::from_named(e.key);
  }
  // Works by distance from F1, so NamedKey must keep F1 to F12 in a row: F5 is F1 plus 4. F13 to
  // F24 have keycodes in a run of their own.
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return Key::from_named(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + key - SDLK_F1));
  }
  if (key >= SDLK_F13 && key <= SDLK_F24) {
    return Key::from_named(
        static_cast<NamedKey>(static_cast<int>(NamedKey::F13) + key - SDLK_F13));
  }
  // Character keys are their code point; the rest carry the scancode flag.
  if ((key & SDLK_SCANCODE_MASK) != 0 || key < 0x20 || (key >= 0x7F && key <= 0x9F) ||
      key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF)) {
    // Besides flagged keys, this turns away control codes, surrogates and values above the last
    // code point, none of which stands for a character key.
    return Key::unidentified();
  }
  return Key::from_char(static_cast<char32_t>(key));
}

KeyCode key_code_from_window_system(SDL_Scancode code) {
  // The table has SDL_NUM_SCANCODES entries, so a value outside that range must not index it.
  if (code < 0 || code >= SDL_NUM_SCANCODES) return KeyCode::Unidentified;
  return static_cast<KeyCode>(kCodeTable[code]);
}

// Gives back the whole text or nothing: a single control character refuses all of it.
std::optional<std::string> committed_text(std::optional<std::string_view> text,
                                          Modifiers modifiers) {
  if (modifiers.cmd) return std::nullopt;
  // Ctrl alone marks a shortcut, but together with Alt the text is typed. Cmd, checked above,
  // blocks it even with Alt.
  if (modifiers.ctrl && !modifiers.alt) return std::nullopt;
  if (!text) return std::nullopt;
  // Control characters, both blocks; UTF-8 encodes U+0080..U+009F as C2 80..C2 9F.
  for (std::size_t i = 0; i < text->size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters,
    // so accented letters would be lost without the cast.
    auto c = static_cast<unsigned char>((*text)[i]);
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    // C2 also begins ordinary characters, so the next byte decides: C2 85 is refused, C2 A0 is
    // kept.
    if (c == 0xC2 && i + 1 < text->size()) {
      auto d = static_cast<unsigned char>((*text)[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return std::nullopt;
    }
  }
  return std::string(*text);
}

// translate() divides by this, so a scale that is zero, negative, infinite or not a number is
// taken as 1.
float EventTranslator::effective_scale() const {
  return std::isfinite(scale_) && scale_ > 0 ? static_cast<float>(scale_) : 1.0f;
}

// Reports a change just once: a key event with the same modifiers as the last adds nothing.
void EventTranslator::update_modifiers(Uint16 mod, std::vector<Event>& out) {
  Modifiers m = modifiers_from_window_system(mod);
  if (m == modifiers_) return;
  modifiers_ = m;
  out.push_back(input::ModifiersChanged{m});
}

// The events come back in the order they must be delivered. Those the toolkit has no use for give
// an empty list.
std::vector<Event> EventTranslator::translate(const SDL_Event& e) {
  std::vector<Event> out;
  float s = effective_scale();
  switch (e.type) {
    case SDL_QUIT:
      out.push_back(input::CloseRequested{});
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Kept in logical units, because touch positions are worked out from it later.
          window_size_ = {static_cast<float>(e.window.data1) / s,
                          static_cast<float>(e.window.data2) / s};
          out.push_back(input::Resized{window_size_});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          out.push_back(input::CloseRequested{});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.push_back(input::FocusChanged{true});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.push_back(input::FocusChanged{false});
          break;
        case SDL_WINDOWEVENT_LEAVE:
          out.push_back(input::PointerLeft{});
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Has to come first: the key event below carries modifiers_, and a listener should hear of
      // the change before the key.
      update_modifiers(e.key.keysym.mod, out);
      Key key = key_from_window_system(e.key.keysym.sym);
      KeyCode code = key_code_from_window_system(e.key.keysym.scancode);
      if (e.type == SDL_KEYDOWN) {
        out.push_back(input::KeyDown{modifiers_, key, e.key.repeat != 0, code});
      } else {
        out.push_back(input::KeyUp{modifiers_, key, code});
      }
      break;
    }
    case SDL_TEXTINPUT:
      // SDL's text event has no modifiers, so those left by the last key event decide whether this
      // is typing or a shortcut.
      if (auto text = committed_text(std::string_view(e.text.text), modifiers_)) {
        out.push_back(input::Text{std::move(*text)});
      }
      break;
    case SDL_TEXTEDITING: {
      std::string_view text(e.edit.text);
      // An empty text with no composition open has nothing to end.
      if (text.empty() && !composing_) break;
      if (!composing_) {
        composing_ = true;
        out.push_back(input::ImeEnabled{});
      }
      std::optional<std::pair<std::size_t, std::size_t>> range;
      // The range stays unset when the text is empty or SDL gives a negative start.
      if (!text.empty() && e.edit.start >= 0) {
        // Both ends are counted from the start of the text, and a negative length is taken as 0,
        // which leaves a plain cursor.
        range = std::pair{byte_offset(text, e.edit.start),
                          byte_offset(text, e.edit.start + std::max<Sint32>(e.edit.length, 0))};
      }
      out.push_back(input::ImePreedit{std::string(text), range});
      // The empty preedit above goes out before ImeDisabled, so the listener can drop the
      // unfinished text while the composition is still open.
      if (text.empty()) {
        composing_ = false;
        out.push_back(input::ImeDisabled{});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      // Remembered for the button and wheel events, which report this point and not coordinates of
      // their own.
      pointer_ = {static_cast<float>(e.motion.x) / s, static_cast<float>(e.motion.y) / s};
      out.push_back(input::PointerMoved{pointer_});
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The event's own x and y are not used, so a press after an unreported move needs a motion
      // event fed in first.
      out.push_back(input::PointerPressed{button_of(e.button.button), pointer_});
      break;
    case SDL_MOUSEBUTTONUP:
      out.push_back(input::PointerReleased{button_of(e.button.button), pointer_});
      break;
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports both axes reversed; multiplying by -1 turns them back.
      float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      out.push_back(input::Scroll{input::ScrollUnit::Lines,
                                  {e.wheel.preciseX * flip, e.wheel.preciseY * flip}, pointer_});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      auto phase = e.type == SDL_FINGERDOWN   ? input::TouchPhase::Started
                   : e.type == SDL_FINGERUP   ? input::TouchPhase::Ended
                                              : input::TouchPhase::Moved;
      // SDL gives finger positions as fractions of the window, so they are multiplied by its size:
      // 0.5 across a window 400 wide is 200. That size is already logical, so the scale is not
      // applied again.
      out.push_back(input::Touch{static_cast<std::uint64_t>(e.tfinger.fingerId),
                                 {e.tfinger.x * window_size_.x, e.tfinger.y * window_size_.y},
                                 phase});
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace tovu_platform::window_backend
