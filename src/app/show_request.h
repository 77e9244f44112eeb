#pragma once

// A second launcher started on a data folder that one already runs on asks the running one to
// show its window, through a Unix socket beside the lock file. Only the data folder's user can
// reach it: the socket is made 0600 in that user's folder, and both ends check the other's user
// id. The one request there is means "show"; whatever else a caller sends is dropped unread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace orvik::app {

inline constexpr std::string_view kShowSocketName = "orvik.sock";

// Answers show requests while it lives. Made only by the process that holds the data folder's
// lock, which is why it may replace a socket file an earlier run left behind.
class ShowRequests {
 public:
  // Listening fails quietly (none): the launcher then runs as before, unreachable.
  static std::unique_ptr<ShowRequests> listen(const std::filesystem::path& data_dir,
                                              std::function<void()> show);
  ~ShowRequests();
  ShowRequests(const ShowRequests&) = delete;
  ShowRequests& operator=(const ShowRequests&) = delete;

 private:
  struct State;
  explicit ShowRequests(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::thread thread_;
};

// The second start's side: true once the running launcher took the request. Writes nothing.
bool ask_to_show(const std::filesystem::path& data_dir,
                 std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace orvik::app
