#pragma once

// A real HTTPS server on 127.0.0.1 for tests, with a certificate authority made at test time.
//
//   orvik::testing::HttpsServer server;
//   server.http().Get("/x", [](const httplib::Request&, httplib::Response& res) { ... });
//   server.start();
//   orvik::net::set_trust_store(server.ca_file());  // or a TrustServer guard
//   ... request server.url("/x") ...

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace orvik::testing {

// The CA file of another authority, one that signed no server: trusting only it must fail.
const std::filesystem::path& stranger_ca_file();

class HttpsServer {
 public:
  // Bound to a free port at once, so handlers can name the server's own addresses.
  HttpsServer();
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Register handlers here before start().
  httplib::Server& http();
  void start();

  int port() const { return port_; }
  // "https://127.0.0.1:{port}{path}"
  std::string url(std::string_view path) const;
  // The CA that signed the server's certificate, as a PEM file.
  const std::filesystem::path& ca_file() const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// A plain-HTTP server on 127.0.0.1, for checking that nothing ever reaches one.
class PlainServer {
 public:
  PlainServer();
  ~PlainServer();
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;

  httplib::Server& http() { return server_; }
  void start();
  std::string url(std::string_view path) const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Makes every request of the test trust the server's CA, and only it, while in scope.
class TrustServer {
 public:
  explicit TrustServer(const std::filesystem::path& ca_file);
  ~TrustServer();
  TrustServer(const TrustServer&) = delete;
  TrustServer& operator=(const TrustServer&) = delete;
};

}  // namespace orvik::testing
