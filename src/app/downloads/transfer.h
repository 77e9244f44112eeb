#pragma once

// One running download of a release into an instance: an optional seeding phase that copies
// files from another instance first, then DepotDownloader, whose output becomes log lines, a
// sign-in stage, the QR code, progress and at last an outcome. Main thread only; the tool's
// channel and the seeding's shared state are read without blocking.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/downloads/seeding.h"
#include "depot/depot_event.h"
#include "depot/depot_process.h"
#include "depot/download_request.h"
#include "gd/version.h"
#include "instance_name.h"
#include "platform/waker.h"

namespace orvik::app::downloads {

// How the transfer signs in to Steam.
struct SignIn {
  struct Qr {};
  struct User {
    std::string name;
  };
  struct UserAndPassword {
    std::string name;
    std::string password;
  };
  std::variant<Qr, User, UserAndPassword> value;
};

// What the sign-in or the download is doing now.
struct Stage {
  struct SigningIn {
    friend bool operator==(const SigningIn&, const SigningIn&) = default;
  };
  struct ScanQr {
    friend bool operator==(const ScanQr&, const ScanQr&) = default;
  };
  struct Approve {
    friend bool operator==(const Approve&, const Approve&) = default;
  };
  struct EnterPassword {
    friend bool operator==(const EnterPassword&, const EnterPassword&) = default;
  };
  struct EnterCode {
    depot::CodeSource source;
    bool rejected = false;  // the code typed before was wrong
    friend bool operator==(const EnterCode&, const EnterCode&) = default;
  };
  struct Preparing {
    friend bool operator==(const Preparing&, const Preparing&) = default;
  };
  struct Downloading {
    friend bool operator==(const Downloading&, const Downloading&) = default;
  };
  std::variant<SigningIn, ScanQr, Approve, EnterPassword, EnterCode, Preparing, Downloading> value;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  friend bool operator==(const Stage&, const Stage&) = default;
};

struct Outcome {
  struct Finished {
    std::optional<std::uint64_t> size;  // bytes downloaded, when the tool said
    friend bool operator==(const Finished&, const Finished&) = default;
  };
  // The user gave up the user-name sign-in; the window starts again with a QR code.
  struct QrInstead {
    friend bool operator==(const QrInstead&, const QrInstead&) = default;
  };
  struct Failed {
    std::string reason;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Finished, QrInstead, Failed> value;

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// What starts DepotDownloader once the seeding is over.
struct DepotStart {
  std::filesystem::path program;
  depot::DownloadRequest request;
  platform::Waker waker;
};

struct SeedingPhase {
  Seeding seeding;
  DepotStart start;
};

struct Download {
  using Phase = std::variant<SeedingPhase, depot::DepotProcess>;

  std::optional<std::uint64_t> size;
  InstanceName name;
  gd::GdVersion version;
  std::vector<std::vector<bool>> qr_rows;
  Phase phase;
  std::optional<std::string> current_file;
  std::optional<std::string> failure;
  std::optional<std::string> user;
  // Kept for one automatic answer to the first password prompt, then dropped.
  std::optional<std::string> password;
  std::optional<std::string> remembered_user;
  Stage stage;
  std::optional<float> progress;  // 0 to 1
  bool qr = false;
  bool code_rejected = false;
  bool qr_instead = false;
  std::uint8_t last_tenth = 0;

  Download(InstanceName name, gd::GdVersion version, SignIn sign_in, Phase phase);

  // Appends the log lines of what happened since the last poll; the outcome comes once, when
  // the transfer has ended.
  std::optional<Outcome> poll(std::vector<std::string>& log);
  // Writes an answer to DepotDownloader; nothing while seeding.
  void send(std::string_view text);
  // The status-bar text.
  std::string detail() const;

  // The prompt dialog's answer; dropped unless Steam waits for a password or a code.
  void answer(std::string_view text);
  void use_qr_instead();
  void cancel();

 private:
  std::optional<Outcome> exit_outcome(bool success) const;
  void apply(const depot::DepotEvent& event, std::vector<std::string>& log);
};

// The sign-in failure in the user's words.
std::string sign_in_failure(std::string_view reason);

}  // namespace orvik::app::downloads
