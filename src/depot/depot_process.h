#pragma once

// One running DepotDownloader. Two reader threads turn its output into events and send them,
// then one Exited message, over a channel the owner drains without blocking. The owner
// answers prompts on the tool's standard input and may cancel at any time.
//
// The waker wakes the owner. It is called when a send finds nothing waiting in the
// channel, so the owner must take everything waiting each time it drains (as it does once per
// frame); output that arrives faster than the owner drains costs no further wake-ups.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "depot/depot_error.h"
#include "depot/depot_event.h"
#include "depot/download_request.h"
#include "platform/channel.h"
#include "platform/fd.h"
#include "platform/process.h"
#include "platform/waker.h"

namespace orvik::depot {

struct DepotUpdate {
  struct Exited {
    bool success = false;  // exited with code 0
    friend bool operator==(const Exited&, const Exited&) = default;
  };
  std::variant<DepotEvent, Exited> value;

  const DepotEvent* event() const { return std::get_if<DepotEvent>(&value); }
  const Exited* exited() const { return std::get_if<Exited>(&value); }
};

class DepotProcess {
 public:
  // Starts the tool with the request's arguments and all three streams piped; the error is
  // the system's when it cannot be started.
  static std::expected<DepotProcess, std::error_code> start(const std::filesystem::path& program,
                                                            const DownloadRequest& request,
                                                            platform::Waker waker);

  DepotProcess(DepotProcess&&) noexcept = default;
  DepotProcess& operator=(DepotProcess&&) noexcept;
  // Kills the tool, then drops the channel and the tool's input.
  ~DepotProcess();

  // Writes the text and one "\n" to the tool's input. Errors never hold the text.
  std::expected<void, DepotError> answer(std::string_view text);

  // Kills the tool; returns at once (the readers reap it and send Exited). Errors (the tool
  // already gone) are ignored.
  void cancel();

  // Everything the readers have sent so far, in order; never blocks.
  std::vector<DepotUpdate> drain() { return updates_.drain(); }
  platform::Receiver<DepotUpdate>& updates() { return updates_; }

 private:
  struct Input;
  DepotProcess(platform::Receiver<DepotUpdate> updates, std::shared_ptr<platform::Child> child,
               std::shared_ptr<Input> input);
  void shut_down();

  platform::Receiver<DepotUpdate> updates_;
  std::shared_ptr<platform::Child> child_;
  std::shared_ptr<Input> input_;
};

// Bytes as text: valid UTF-8 as it is; otherwise byte by byte, ASCII kept, 0xDB (code page
// 437's full block) as U+2588 and every other byte as U+FFFD.
std::string output_text(std::string_view bytes);

// Reads the stream to its end in 8 KiB reads, classifies each complete line and each
// unterminated tail that is a prompt, and sends the events of each read as one batch. Ends
// at the end of the stream, on a read error, or when the receiver is gone. A line longer than
// kLineCap is classified by its first kLineCap bytes and the rest of it is dropped, so a line
// without an end never holds more than that.
inline constexpr std::size_t kLineCap = 64 << 10;
void forward_lines(int fd, platform::Sender<DepotUpdate>& updates, const platform::Waker& waker);

}  // namespace orvik::depot
