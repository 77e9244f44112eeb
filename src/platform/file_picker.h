#pragma once

// The file and folder dialog (zenity), one at a time, on a background job.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/job.h"

namespace orvik::platform {

enum class PickKind { GameFolder, ModDll, GeodeModFile };

// Why no dialog could be shown, worded for the user.
struct PickError {
  std::string text;

  std::string message() const { return text; }
  friend bool operator==(const PickError&, const PickError&) = default;
};

// The chosen path, nothing for a cancel, or why no dialog could be shown.
using PickResult = std::expected<std::optional<std::filesystem::path>, PickError>;

inline constexpr const char* kDialogProgram = "zenity";

// The folder a dialog opens in: the given one when it is a folder, else the home folder
// (HOME, when set and not empty), else the given path anyway.
std::filesystem::path start_folder(const std::filesystem::path& given);

// Shows the dialog of the kind and blocks until it closes.
PickResult pick_path(PickKind kind, const std::filesystem::path& start,
                     const std::filesystem::path& program = kDialogProgram);

class FilePicker {
 public:
  explicit FilePicker(std::filesystem::path program = kDialogProgram)
      : program_(std::move(program)) {}

  // Starts a dialog unless one is open already (then the request is dropped).
  void open_for(PickKind kind, const std::filesystem::path& folder, const Waker& waker);

  // The finished dialog's result, once; nothing while it is open or when none was started.
  std::optional<PickResult> take_result() { return platform::take_result(job_); }

  bool is_open() const { return job_.has_value(); }

 private:
  std::filesystem::path program_;
  std::optional<Job<PickResult>> job_;
};

}  // namespace orvik::platform
