#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvik::app {

// A path made from a text written into room of its own, made again only when the text changes:
// making a path splits it into its parts, which allocates, and the screens ask for the same few
// paths every frame.
class KeptPath {
 public:
  const std::filesystem::path& of(std::string_view text) {
    if (path_.native() != text) path_ = std::filesystem::path(text);
    return path_;
  }
  // Room to write the text into, kept with the path: then of(text()).
  std::string& text() { return text_; }

 private:
  std::filesystem::path path_;
  std::string text_;
};

}  // namespace orvik::app
