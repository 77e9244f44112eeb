#pragma once

// Geode's mod search on a loopback HTTPS server, page by page, held back while a test looks at
// the loading state.

#include <fmt/format.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../support/https_server.h"
#include "mods/geode_server.h"

namespace orvik::app::mods::test {

inline nlohmann::json index_mod(const std::string& id) {
  return {{"id", id},
          {"download_count", 1200},
          {"developers", {{{"username", "dev"}, {"display_name", "Dev"}}}},
          {"versions", {{{"name", "Mod " + id}, {"version", "1.0.0"}, {"description", "d"}}}}};
}

inline std::string page_of(const std::vector<std::string>& ids, std::uint64_t total) {
  nlohmann::json data = nlohmann::json::array();
  for (const std::string& id : ids) data.push_back(index_mod(id));
  return nlohmann::json{{"payload", {{"data", data}, {"count", total}}}}.dump();
}

inline std::vector<std::string> ids_between(int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(fmt::format("m{:02}", i));
  return out;
}

// Holds each request while held, so a test can look at the loading state.
class IndexServer {
 public:
  IndexServer() : trust_(https_.ca_file()) {
    https_.http().Get("/v1/mods", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      const std::string page = req.get_param_value("page");
      asked_.push_back(page + "|" + req.get_param_value("query"));
      released_.wait(lock, [&] { return !held_; });
      auto found = pages_.find(page);
      res.set_content(found == pages_.end() ? page_of({}, 0) : found->second, "application/json");
    });
    https_.start();
  }
  ~IndexServer() { release(); }

  void page(int number, std::string body) {
    std::lock_guard lock(mutex_);
    pages_[std::to_string(number)] = std::move(body);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }
  // "{page}|{query}" per request, in order.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  orvik::mods::GeodeServer server() const { return {https_.url("/v1"), https_.url("")}; }

 private:
  // Declared before the server, so a request still in flight when a test ends finds them.
  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> asked_;
  bool held_ = false;
  orvik::testing::HttpsServer https_;
  orvik::testing::TrustServer trust_;
};

}  // namespace orvik::app::mods::test
