#include "depot/depot_process.h"

#include <mutex>
#include <utility>

#include "common/try.h"
#include "common/utf8.h"
#include "depot/output_line.h"
#include "format/text.h"
#include "platform/os_error.h"
#include "platform/thread.h"

namespace orvik::depot {

namespace fs = std::filesystem;

struct DepotProcess::Input {
  std::mutex mutex;
  platform::FileDescriptor fd;
};

// [SECTION] Reading output

std::string output_text(std::string_view bytes) {
  if (format::is_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 3);
  for (char b : bytes) {
    auto byte = static_cast<unsigned char>(b);
    if (byte < 0x80) {
      text += b;
    } else {
      common::utf8::append(text, byte == 0xDB ? U'\u2588' : U'\uFFFD');
    }
  }
  return text;
}

namespace {

// Only a tail that ends in a colon (before white space) can be a prompt; testing that first
// keeps a long unterminated line from being converted again at every read.
bool may_be_prompt(std::string_view tail) {
  std::size_t end = tail.find_last_not_of(" \t\r\n\v\f");
  return end != std::string_view::npos && tail[end] == ':';
}

}  // namespace

void forward_lines(int fd, platform::Sender<DepotUpdate>& updates, const platform::Waker& waker) {
  constexpr std::size_t kReadSize = 8192;
  std::string pending;
  char buffer[kReadSize];
  std::vector<DepotUpdate> batch;
  const auto take_line = [&](std::string_view raw) {
    auto event =
        format::is_utf8(raw) ? parse_output_line(raw) : parse_output_line(output_text(raw));
    if (event) batch.push_back(DepotUpdate{std::move(*event)});
  };
  // The rest of a line longer than kLineCap is dropped up to its end.
  bool dropping = false;
  for (;;) {
    auto n = platform::read_some(fd, buffer);
    if (!n || *n == 0) return;
    // Only the new bytes can hold a line end: the older ones were searched already.
    std::size_t from = pending.size();
    pending.append(buffer, *n);

    std::size_t start = 0;
    for (std::size_t newline; (newline = pending.find('\n', from)) != std::string::npos;) {
      std::string_view raw(pending.data() + start, newline + 1 - start);
      start = from = newline + 1;
      if (dropping) {
        dropping = false;
        continue;
      }
      take_line(raw);
    }
    pending.erase(0, start);
    if (dropping) {
      pending.clear();
    } else if (pending.size() > kLineCap) {
      // A line without an end in sight: its beginning stands for it.
      take_line(std::string_view(pending).substr(0, kLineCap));
      pending.clear();
      dropping = true;
    }
    // The tool writes its prompts without a line end and waits on the same line.
    if (may_be_prompt(pending)) {
      if (auto prompt = parse_prompt(output_text(pending))) {
        pending.clear();
        batch.push_back(DepotUpdate{std::move(*prompt)});
      }
    }

    if (batch.empty()) continue;
    platform::Sent sent = updates.send_all(std::move(batch));
    batch.clear();
    if (!sent.delivered) return;
    if (sent.was_empty) waker.wake();
  }
}

// [SECTION] The process

DepotProcess::DepotProcess(platform::Receiver<DepotUpdate> updates,
                           std::shared_ptr<platform::Child> child, std::shared_ptr<Input> input)
    : updates_(std::move(updates)), child_(std::move(child)), input_(std::move(input)) {}

DepotProcess& DepotProcess::operator=(DepotProcess&& other) noexcept {
  if (this != &other) {
    shut_down();
    updates_ = std::move(other.updates_);
    child_ = std::move(other.child_);
    input_ = std::move(other.input_);
  }
  return *this;
}

DepotProcess::~DepotProcess() {
  shut_down();
}

void DepotProcess::shut_down() {
  if (child_) (void)child_->kill();
  updates_.close();
  if (input_) {
    std::lock_guard lock(input_->mutex);
    input_->fd.reset();
  }
  child_.reset();
  input_.reset();
}

std::expected<DepotProcess, std::error_code> DepotProcess::start(const fs::path& program,
                                                                 const DownloadRequest& request,
                                                                 platform::Waker waker) {
  platform::Command command;
  command.program = program;
  command.args = request.to_arguments();
  command.in = platform::Stdio::Piped;
  command.out = platform::Stdio::Piped;
  command.err = platform::Stdio::Piped;
  // A wrapper script's runtime must end with it on cancel, or the download goes on.
  command.own_group = true;
  platform::Child spawned = TRY(platform::spawn(command));

  platform::FileDescriptor out = spawned.take_stdout();
  platform::FileDescriptor err = spawned.take_stderr();
  auto input = std::make_shared<Input>();
  input->fd = spawned.take_stdin();
  auto child = std::make_shared<platform::Child>(std::move(spawned));
  auto [sender, receiver] = platform::channel<DepotUpdate>();

  std::thread stderr_reader =
      platform::start_thread([err = std::move(err), updates = sender, waker]() mutable {
        forward_lines(err.get(), updates, waker);
      });
  platform::spawn_detached([out = std::move(out), updates = std::move(sender),
                            waker = std::move(waker), child,
                            stderr_reader = std::move(stderr_reader)]() mutable {
    forward_lines(out.get(), updates, waker);
    out.reset();
    stderr_reader.join();
    // Blocks without holding anything cancel() needs.
    auto status = child->wait();
    bool success = status && status->success();
    child.reset();
    platform::Sent sent = updates.send(DepotUpdate{DepotUpdate::Exited{success}});
    if (sent.delivered && sent.was_empty) waker.wake();
  });
  return DepotProcess(std::move(receiver), std::move(child), std::move(input));
}

std::expected<void, DepotError> DepotProcess::answer(std::string_view text) {
  if (!input_) return std::unexpected(DepotError{"DepotDownloader has no input"});
  std::lock_guard lock(input_->mutex);
  if (!input_->fd) return std::unexpected(DepotError{"DepotDownloader has no input"});
  std::string line(text);
  line += '\n';
  TRY(platform::write_all(input_->fd.get(), line),
      [](std::error_code code) { return DepotError{platform::os_error_text(code)}; });
  return {};
}

void DepotProcess::cancel() {
  if (child_) (void)child_->kill();
}

}  // namespace orvik::depot
