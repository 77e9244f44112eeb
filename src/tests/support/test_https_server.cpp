#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "https_server.h"
#include "net/libraries.h"
#include "net/request.h"

namespace orvik::testing {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "test HTTPS server: %s\n", what);
  std::abort();
}

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  if (!key) fail("no key");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr || X509_add_ext(cert, ext, -1) != 1) fail("bad extension");
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`; self-signed when there is no issuer.
Cert new_cert(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
              long serial) {
  Cert cert(X509_new());
  X509* c = cert.get();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 7 * 24 * 3600);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : c;
  if (issuer == nullptr) {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(c, signer, NID_key_usage, "critical,digitalSignature");
    add_extension(c, signer, NID_ext_key_usage, "serverAuth");
    add_extension(c, signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  if (X509_sign(c, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) {
    fail("can't sign");
  }
  return cert;
}

void write_pem(const std::filesystem::path& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr || PEM_write_X509(f, cert) != 1) fail("can't write a CA file");
  std::fclose(f);
}

// Made once per test process, removed at exit: by that process only, never by a child forked
// from it that leaves through exit.
struct Pki {
  pid_t maker = getpid();
  std::filesystem::path dir;
  Key ca_key, server_key;
  Cert ca, server;
  std::filesystem::path ca_file, stranger_file;

  Pki() {
    std::error_code ec;
    dir = std::filesystem::temp_directory_path(ec) / fmt::format("orvik-test-pki-{}", maker);
    std::filesystem::create_directories(dir, ec);
    if (ec) fail("no folder for the CA files");

    ca_key = new_key();
    ca = new_cert("Orvik Test CA", ca_key.get(), nullptr, nullptr, 1);
    server_key = new_key();
    server = new_cert("127.0.0.1", server_key.get(), ca.get(), ca_key.get(), 2);
    ca_file = dir / "ca.pem";
    write_pem(ca_file, ca.get());

    Key stranger_key = new_key();
    Cert stranger = new_cert("Orvik Stranger CA", stranger_key.get(), nullptr, nullptr, 3);
    stranger_file = dir / "stranger.pem";
    write_pem(stranger_file, stranger.get());
  }
  ~Pki() {
    if (getpid() != maker) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Pki& pki() {
  net::init_libraries();
  static const Pki instance;
  return instance;
}

// The HTTPS server library sets up the crypto library from its own constructor, with the
// teardown at exit that the launcher turns off (see net::init_libraries): a worker still in a
// request when a test ends would crash the test program on its way out. The executable's
// pre-initialisers run before any library's constructor, so the set-up is taken first, here.
void set_up_crypto_first(int, char**, char**) {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*crypto_first)(int, char**, char**) =
    set_up_crypto_first;

}  // namespace

const std::filesystem::path& stranger_ca_file() {
  return pki().stranger_file;
}

HttpsServer::HttpsServer()
    : server_(std::make_unique<httplib::SSLServer>(pki().server.get(), pki().server_key.get())) {
  if (!server_->is_valid()) fail("invalid TLS set-up");
  // Set before binding, so accepted sockets inherit it: otherwise the server's small TLS
  // records wait out the client's delayed acknowledgement, about 40 ms per request.
  server_->set_tcp_nodelay(true);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) fail("can't bind");
}

HttpsServer::~HttpsServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

httplib::Server& HttpsServer::http() {
  return *server_;
}

namespace {

// stop() does nothing until the accept loop runs, so wait for it.
void run(httplib::Server& server, std::thread& thread) {
  thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

void HttpsServer::start() {
  run(*server_, thread_);
}

std::string HttpsServer::url(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", port_, path);
}

const std::filesystem::path& HttpsServer::ca_file() const {
  return pki().ca_file;
}

PlainServer::PlainServer() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) fail("can't bind");
}

PlainServer::~PlainServer() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void PlainServer::start() {
  run(server_, thread_);
}

std::string PlainServer::url(std::string_view path) const {
  return fmt::format("http://127.0.0.1:{}{}", port_, path);
}

TrustServer::TrustServer(const std::filesystem::path& ca_file) {
  net::set_trust_store(ca_file);
}
TrustServer::~TrustServer() {
  net::set_trust_store(std::nullopt);
}

}  // namespace orvik::testing
