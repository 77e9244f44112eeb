/*
 * Copies text between the toolkit and SDL's clipboard, and falls back to a substitute clipboard
 * when SDL's video was never started.
 */
#include "tovu_platform/window_backend/system_clipboard.h"

#include <SDL.h>

namespace tovu_platform::window_backend {

std::optional<std::string> SystemClipboard::text() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  // The buffer belongs to the caller, so it is copied first and then released with SDL_free.
  std::string out(t);
  SDL_free(t);
  return out;
}

void SystemClipboard::set_text(const std::string& text) {
  SDL_SetClipboardText(text.c_str());
}

std::unique_ptr<Clipboard> default_clipboard() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return std::make_unique<SystemClipboard>();
  return std::make_unique<NoClipboard>();
}

}  // namespace tovu_platform::window_backend
