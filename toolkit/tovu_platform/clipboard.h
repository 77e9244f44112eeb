#pragma once

#include <optional>
#include <string>

namespace tovu_platform {

// Plain text on a clipboard. Failures never reach the caller: a failed read is no text, a
// failed write is lost.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> text() = 0;
  virtual void set_text(const std::string& text) = 0;
  virtual std::string debug() const = 0;
};

// Copy and paste inside the window when the system clipboard cannot be opened.
class NoClipboard final : public Clipboard {
 public:
  std::optional<std::string> text() override { return text_; }
  void set_text(const std::string& text) override { text_ = text; }
  std::string debug() const override;

 private:
  std::optional<std::string> text_;
};

}  // namespace tovu_platform
