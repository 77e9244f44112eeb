/*
 * Makes requests against local HTTPS and plain HTTP servers and checks what the client sends,
 * accepts and refuses. A fixture test adds its handlers to server_, starts it, builds a request
 * with text_request or download_request and passes it to read_text, read_bytes or read_pieces.
 * Many tests run the text and the download kind side by side, because they treat error statuses
 * and body bytes differently and have their own caps and time limits. Handlers run on the server's
 * threads, so counters they share with a test are atomic. The trust store set by set_trust_store
 * applies to later requests, which is why it is set up before any request is made.
 */
#include "net/request.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../support/child_run.h"
#include "../support/https_server.h"

namespace orvik::net {
namespace {

using namespace std::chrono_literals;
using testing::HttpsServer;
using testing::PlainServer;
using testing::TrustServer;

// Streams `piece` until the client goes away or the server stops, for at most ten seconds.
void stream_forever(httplib::Response& res, std::string piece, std::chrono::milliseconds pause) {
  // Taken once per response, when the handler runs. The provider is called after the handler has
  // returned, so it captures the start, the piece and the pause by copy; references to them would
  // dangle.
  auto start = std::chrono::steady_clock::now();
  res.set_chunked_content_provider("application/octet-stream",
                                   [=](size_t, httplib::DataSink& sink) {
                                     // Returning false ends the response, so a client that fails
                                     // to hang up can't hold a server thread for good.
                                     if (std::chrono::steady_clock::now() - start > 10s)
                                       return false;
                                     if (pause > 0ms) std::this_thread::sleep_for(pause);
                                     return sink.write(piece.data(), piece.size());
                                   });
}

// The order of the members matters: server_ is built first because trust_ takes its CA file, and
// trust_ is destroyed before server_.
class RequestTest : public ::testing::Test {
 protected:
  RequestTest() : trust_(server_.ca_file()) {}

  HttpsServer server_;
  TrustServer trust_;
};

TEST_F(RequestTest, QueryPairsAreEncodedInOrderWithOneUserAgent) {
  // Sends back the request target as it arrived, still encoded, and puts each User-Agent header in
  // its own brackets. A header sent twice would show as "[orvik][orvik]".
  server_.http().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    std::string agents;
    auto [first, last] = req.headers.equal_range("User-Agent");
    for (auto it = first; it != last; ++it) agents += "[" + it->second + "]";
    res.set_content(req.target + " " + agents, "text/plain");
  });
  server_.http().Get("/hop", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server_.url("/echo"));
  });
  server_.start();

  struct Case {
    std::string path;
    QueryPairs query;
    std::string seen;
  };
  // The é in the third case is two bytes in UTF-8, C3 A9, and becomes %C3%A9, while the characters
  // ~ - . _ stay as they are. The fourth case already has a query, so its pair is joined with "&"
  // and not with a second "?".
  const Case cases[] = {
      {"/echo", {}, "/echo [orvik]"},
      {"/echo", {{"gd", "2.2"}, {"platform", "win"}}, "/echo?gd=2.2&platform=win [orvik]"},
      {"/echo",
       {{"q", "a b&c=d/é"}, {"k~-._", "?#+%"}},
       "/echo?q=a%20b%26c%3Dd%2F%C3%A9&k~-._=%3F%23%2B%25 [orvik]"},
      {"/echo?page=2", {{"per", "10"}}, "/echo?page=2&per=10 [orvik]"},
      {"/hop", {}, "/echo [orvik]"},  // and again after a redirect
  };
  for (const auto& c : cases) {
    auto answer = read_text(text_request(server_.url(c.path), c.query));
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->body, c.seen);
    EXPECT_EQ(answer->status, 200);
  }
  // The same single header is expected from the download kind of request.
  auto download = read_bytes(download_request(server_.url("/echo")));
  ASSERT_TRUE(download) << download.error().message();
  EXPECT_EQ(download->body, "/echo [orvik]");
}

TEST_F(RequestTest, RedirectsAreFollowedUpToTen) {
  server_.http().Get(R"(/hop/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    // The number in the path is how many redirects are left: /hop/10 leads to /hop/9 and so on to
    // /hop/0, which makes exactly ten. Odd numbers answer 302 and even ones 301, so both kinds are
    // followed in one chain.
    int left = std::stoi(req.matches[1]);
    if (left == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect(server_.url("/hop/" + std::to_string(left - 1)), left % 2 ? 302 : 301);
    }
  });
  server_.start();

  auto ten = read_bytes(download_request(server_.url("/hop/10")));
  ASSERT_TRUE(ten) << ten.error().message();
  EXPECT_EQ(ten->body, "arrived");
  // The answer carries the address that was reached last, not the one that was asked for.
  EXPECT_EQ(ten->address, server_.url("/hop/0"));

  // One redirect more than the limit is a failure, not an answer holding the last 30x response.
  EXPECT_FALSE(read_bytes(download_request(server_.url("/hop/11"))));
  EXPECT_FALSE(read_text(text_request(server_.url("/hop/11"))));
}

TEST_F(RequestTest, OnlyHttpsIsEverFetched) {
  PlainServer plain;
  std::atomic<int> plain_hits = 0;
  plain.http().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++plain_hits;
    res.set_content("plain", "text/plain");
  });
  plain.start();
  server_.http().Get("/to", [&](const httplib::Request& req, httplib::Response& res) {
    // The target comes from the query, so one handler can redirect to every place in the list
    // below.
    res.set_redirect(req.get_param_value("where"));
  });
  server_.start();

  const std::string places[] = {
      plain.url("/secret"),
      "file:///etc/passwd",
      "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/x",
      "gopher://127.0.0.1/",
      "data:text/plain,hello",
  };
  // Each place is tried twice, as the target of a redirect from an HTTPS address and as the
  // address of the request itself, since a limit on one need not cover the other.
  for (const auto& where : places) {
    auto redirected = read_text(text_request(server_.url("/to"), {{"where", where}}));
    EXPECT_FALSE(redirected) << where << " got " << redirected->body;
    EXPECT_FALSE(read_bytes(download_request(where))) << where;
  }
  // A failed result alone doesn't prove that nothing was sent; the counter shows that the plain
  // server was never reached.
  EXPECT_EQ(plain_hits, 0);
}

TEST_F(RequestTest, CertificatesAreVerified) {
  server_.http().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server_.start();
  // Shows that the address works with the right CA, so the failures below come from the
  // certificate checks.
  ASSERT_TRUE(read_text(text_request(server_.url("/"))));

  // The certificate names 127.0.0.1, not localhost.
  auto other_name =
      read_text(text_request("https://localhost:" + std::to_string(server_.port()) + "/"));
  EXPECT_FALSE(other_name);

  // The same address has just answered, so a failure now also shows that a new trust store takes
  // effect for requests made after it is set.
  set_trust_store(testing::stranger_ca_file());
  EXPECT_FALSE(read_text(text_request(server_.url("/"))));
  set_trust_store(std::nullopt);  // the system's authorities never signed it either
  EXPECT_FALSE(read_text(text_request(server_.url("/"))));
}

// For text the status and the body both reach the caller, since an error answer may carry an
// explanation in its JSON. For downloads the body would be taken for the file, so the status
// becomes the error.
TEST_F(RequestTest, ErrorStatusesAreAnswersForTextAndFailuresForDownloads) {
  server_.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content(R"({"error":"Latest version not found","payload":null})", "application/json");
  });
  server_.http().Get("/broken",
                     [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  // A status of 600 lies above the error range of 400 to 599, so even a download returns its body.
  server_.http().Get("/odd", [](const httplib::Request&, httplib::Response& res) {
    res.status = 600;
    res.set_content("beyond", "text/plain");
  });
  server_.start();

  auto text = read_text(text_request(server_.url("/missing")));
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(text->status, 404);
  EXPECT_EQ(text->body, R"({"error":"Latest version not found","payload":null})");

  auto download = read_bytes(download_request(server_.url("/missing")));
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().message(), "http status: 404");
  // An error status with no body must fail in the same way as one with a body.
  auto empty = read_bytes(download_request(server_.url("/broken")));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "http status: 500");
  auto broken_text = read_text(text_request(server_.url("/broken")));
  ASSERT_TRUE(broken_text) << broken_text.error().message();
  EXPECT_EQ(broken_text->status, 500);

  auto beyond = read_bytes(download_request(server_.url("/odd")));
  ASSERT_TRUE(beyond) << beyond.error().message();
  EXPECT_EQ(beyond->body, "beyond");
}

TEST_F(RequestTest, BodiesOverTheCapAreRefusedWhileTheyStream) {
  constexpr std::uint64_t cap = 1000;
  server_.http().Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
  });
  // No Content-Length: only counting what arrives can catch it.
  server_.http().Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The size is captured by value because the provider runs after this handler has returned.
    auto size = std::stoul(req.matches[1]);
    res.set_chunked_content_provider("text/plain", [size](size_t offset, httplib::DataSink& sink) {
      // The offset is the number of bytes already sent. For 1001 the pieces are 300, 300, 300 and
      // 101 bytes, so the cap of 1000 is passed only within the last one.
      if (offset >= size) {
        sink.done();
        return true;
      }
      std::string piece(std::min<size_t>(300, size - offset), 'y');
      return sink.write(piece.data(), piece.size());
    });
  });
  // Announces 500 bytes and sends 5000: the announced length bounds what is read.
  server_.http().Get("/lying", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(500, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      std::string piece(5000, 'l');
      return sink.write(piece.data(), piece.size());
    });
  });
  server_.http().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    stream_forever(res, std::string(4096, 'z'), 0ms);
  });
  server_.start();

  struct Case {
    std::string path;
    bool fits;
  };
  // The cap is inclusive: 1000 bytes fit and 1001 don't, whether or not the length was announced.
  const Case cases[] = {
      {"/sized/1000", true},   {"/sized/1001", false},   {"/sized/0", true},
      {"/chunked/1000", true}, {"/chunked/1001", false}, {"/chunked/5000", false},
      {"/endless", false},     {"/lying", true},
  };
  for (const auto& c : cases) {
    for (bool download : {false, true}) {
      Request request =
          download ? download_request(server_.url(c.path), cap) : text_request(server_.url(c.path));
      // text_request takes no cap, so it is set on the finished request; for a download this
      // repeats the value already passed.
      request.cap = cap;
      auto start = std::chrono::steady_clock::now();
      auto answer = download ? read_bytes(request) : read_text(request);
      if (c.fits) {
        ASSERT_TRUE(answer) << c.path << ": " << answer.error().message();
        // The lying server is held to the 500 bytes it announced, which is tighter than the cap.
        EXPECT_LE(answer->body.size(), c.path == "/lying" ? 500 : cap);
      } else {
        ASSERT_FALSE(answer) << c.path;
        EXPECT_EQ(answer.error().message(), "the response body is larger than request limit: 1000");
        // The endless stream would run for ten seconds, so finishing within five shows that the
        // client hung up by itself once the cap was passed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.path;
      }
    }
  }
}

TEST_F(RequestTest, TheRealCapsAreRefusedFromTheAnnouncedLength) {
  // Announces one byte over the cap; the client must give up before taking it all.
  std::atomic<std::uint64_t> sent = 0;
  // Makes a handler that announces the given length. The length is copied, since the handler
  // outlives this call, while sent is shared by reference so that both routes add to one total.
  auto announce = [&sent](std::uint64_t length) {
    return [length, &sent](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(length, "application/octet-stream",
                               [&sent](size_t, size_t, httplib::DataSink& sink) {
                                 std::string piece(65536, 'a');
                                 // Counted before the write, so a piece whose write fails is
                                 // included and the total is never less than what was sent.
                                 sent += piece.size();
                                 return sink.write(piece.data(), piece.size());
                               });
    };
  };
  server_.http().Get("/text", announce(kTextCap + 1));
  server_.http().Get("/download", announce(kDownloadCap + 1));
  server_.start();

  auto text = read_text(text_request(server_.url("/text")));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "the response body is larger than request limit: 10485760");
  auto download = read_bytes(download_request(server_.url("/download")));
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().message(), "the response body is larger than request limit: 209715200");
  // The limit is 33,554,432 bytes for both transfers together, far below the 209,715,201 that the
  // download announces.
  EXPECT_LT(sent, 32u << 20);  // what the sockets' buffers took before the client hung up
}

TEST_F(RequestTest, TheTimeOutCoversTheWholeExchange) {
  // Data keeps arriving, just never fast enough to finish.
  server_.http().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    // One byte every 50 ms is about 20 bytes in the second allowed. The connection is never idle
    // for long, so a limit on silence alone would not end it.
    stream_forever(res, "t", 50ms);
  });
  server_.start();

  for (bool download : {false, true}) {
    Request request = download ? download_request(server_.url("/trickle"))
                               : text_request(server_.url("/trickle"));
    request.timeout = 1s;
    auto start = std::chrono::steady_clock::now();
    auto answer = download ? read_bytes(request) : read_text(request);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().message().find("timed out"), std::string::npos) << answer.error().message();
    // The lower bound rules out a failure for some other, earlier reason, with 100 ms of slack for
    // the clock. The upper bound is well under the ten seconds after which the server would stop
    // by itself.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 5s);
  }
}

TEST_F(RequestTest, BodiesKeepTheirBytes) {
  // The length is given because the literal starts with a zero byte; without it the string would
  // be empty.
  const std::string binary("\x00\xff\x80zip\x00\r\n", 9);
  server_.http().Get("/binary", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(binary, "application/octet-stream");
  });
  server_.http().Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
    // The first word ends in a lone E9 byte, which is not valid UTF-8, and the last two bytes are
    // a valid é.
    res.set_content("caf\xe9 ok \xc3\xa9", "text/plain");
  });
  server_.start();

  auto bytes = read_bytes(download_request(server_.url("/binary")));
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(bytes->body, binary);
  auto text = read_text(text_request(server_.url("/latin1")));
  ASSERT_TRUE(text) << text.error().message();
  // In text the stray byte is replaced by EF BF BD, the UTF-8 form of U+FFFD, and the valid pair
  // is left alone. Downloads get no such repair, as the check on the binary body shows.
  EXPECT_EQ(text->body, "caf\xef\xbf\xbd ok \xc3\xa9");
}

TEST_F(RequestTest, PiecesArriveInOrderAndTheReaderCanStop) {
  std::string body;
  // The letters repeat every 26 bytes, so a piece that is lost, doubled or out of place changes
  // the joined result.
  for (int i = 0; i < 20000; ++i) body += static_cast<char>('a' + i % 26);
  server_.http().Get("/file", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server_.start();

  std::string got;
  std::optional<std::uint64_t> seen_total;
  auto whole =
      read_pieces(download_request(server_.url("/file")),
                  [&](std::string_view piece,
                      std::optional<std::uint64_t> total) -> std::expected<void, NetError> {
                    got.append(piece);
                    seen_total = total;
                    return {};
                  });
  ASSERT_TRUE(whole) << whole.error().message();
  // The bytes went to the callback piece by piece, so the answer's own body stays empty.
  EXPECT_TRUE(whole->body.empty());
  EXPECT_EQ(got, body);
  // The total is optional; here the server announces a length, so it must be present and equal the
  // body's size.
  EXPECT_EQ(seen_total, body.size());

  int calls = 0;
  auto stopped = read_pieces(
      download_request(server_.url("/file")),
      [&](std::string_view, std::optional<std::uint64_t>) -> std::expected<void, NetError> {
        ++calls;
        // An error from the callback ends the transfer and comes back with its message unchanged.
        // The count of one shows that no piece is delivered after it.
        return std::unexpected(NetError{"disk full"});
      });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "disk full");
  EXPECT_EQ(calls, 1);
}

// A child forked by a test that leaves through the normal exit path runs the test program's
// clean-ups at exit: the CA the parent's servers are trusted by must still be there after it.
TEST(TestCa, OutlivesAChildThatLeavesThroughExit) {
  HttpsServer server;  // makes the CA; no thread runs before start, so the fork is safe
  const int status = testing::exit_status_while_workers_run(1, 1, [] {});
  // WEXITSTATUS has a meaning only when WIFEXITED holds, so the order of the two matters; a child
  // killed by a signal fails here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::filesystem::exists(server.ca_file()));
  server.http().Get("/x", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("here", "text/plain");
  });
  server.start();
  // A whole exchange after the child has gone shows that the CA file is still usable, not merely
  // present.
  TrustServer trust(server.ca_file());
  auto answer = read_text(text_request(server.url("/x")));
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body, "here");
}

// Checks only the fields of the built requests; nothing is fetched, and names under .invalid never
// resolve.
TEST(RequestSettings, TheTwoKindsOfRequest) {
  Request text = text_request("https://example.invalid/v1", {{"a", "b"}});
  EXPECT_EQ(text.timeout, 30s);
  EXPECT_FALSE(text.error_statuses_fail);
  // This is 10 MiB, 10 times 1,048,576. The download cap below is 200 MiB, and an explicit second
  // argument replaces it, here with 100 MiB.
  EXPECT_EQ(text.cap, 10'485'760u);
  EXPECT_EQ(text.query, (QueryPairs{{"a", "b"}}));
  Request download = download_request("https://example.invalid/f.zip");
  EXPECT_EQ(download.timeout, 300s);
  EXPECT_TRUE(download.error_statuses_fail);
  EXPECT_EQ(download.cap, 209'715'200u);
  EXPECT_EQ(download_request("https://example.invalid/f.zip", 104'857'600).cap, 104'857'600u);
}

}  // namespace
}  // namespace orvik::net
