#pragma once

#include <memory>

#include "tovu_platform/clipboard.h"

namespace tovu_platform::window_backend {

// The X11 CLIPBOARD selection, through SDL.
class SystemClipboard final : public Clipboard {
 public:
  std::optional<std::string> text() override;
  void set_text(const std::string& text) override;
  std::string debug() const override { return "SystemClipboard"; }
};

// SDL's clipboard when its video side runs, else the in-window substitute.
std::unique_ptr<Clipboard> default_clipboard();

}  // namespace tovu_platform::window_backend
