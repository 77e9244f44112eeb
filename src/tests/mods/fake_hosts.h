#pragma once

// Geode's web API and the code host's release API, faked on one loopback HTTPS server. Every
// request's target (path and query, as sent) is recorded in order.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../support/https_server.h"
#include "mods/geode_server.h"

namespace orvik::testing {

class FakeHosts {
 public:
  FakeHosts() : trust_(https_.ca_file()) {
    https_.http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      targets_.push_back(req.target);
      // An answer for the exact target wins over one for the path alone.
      auto found = answers_.find(req.target);
      if (found == answers_.end()) found = answers_.find(req.path);
      if (found == answers_.end()) {
        res.status = 404;
        res.set_content("{\"message\": \"Not Found\"}", "application/json");
        return;
      }
      res.status = found->second.status;
      res.set_content(found->second.body, found->second.type);
    });
    https_.start();
  }

  // What a GET of target (a path, or a path with its query) answers.
  void answer(const std::string& target, std::string body, int status = 200,
              std::string type = "application/json") {
    std::lock_guard lock(mutex_);
    answers_[target] = {std::move(body), status, std::move(type)};
  }

  std::vector<std::string> targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

  std::string url(std::string_view path) const { return https_.url(path); }
  mods::GeodeServer server() const { return {https_.url("/v1"), https_.url("")}; }

 private:
  struct Answer {
    std::string body;
    int status = 200;
    std::string type;
  };
  // Before the server, so a request still in flight when a test ends finds them.
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> targets_;
  HttpsServer https_;
  TrustServer trust_;
};

}  // namespace orvik::testing
