/*
 * A value type with one variant alternative per kind of output, each holding just the data that
 * kind carries. Code that receives an event tests it with is, unpacks it with get_if or visits
 * value directly. Equality is defaulted at each level, so two events are equal only when they hold
 * the same alternative with equal payloads.
 */
#pragma once

// One classified piece of DepotDownloader output.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "gd/manifest.h"

namespace orvik::depot {

// Where a Steam Guard code comes from.
struct CodeSource {
  // Even an empty alternative needs its own operator==, because the variant's comparison requires
  // one of each alternative.
  struct MobileApp {
    friend bool operator==(const MobileApp&, const MobileApp&) = default;
  };
  struct Email {
    friend bool operator==(const Email&, const Email&) = default;
  };
  struct EmailTo {
    std::string address;
    friend bool operator==(const EmailTo&, const EmailTo&) = default;
  };

  std::variant<MobileApp, Email, EmailTo> value;
  friend bool operator==(const CodeSource&, const CodeSource&) = default;
};

struct DepotEvent {
  struct PasswordPrompt {
    friend bool operator==(const PasswordPrompt&, const PasswordPrompt&) = default;
  };
  struct CodePrompt {
    CodeSource source;
    friend bool operator==(const CodePrompt&, const CodePrompt&) = default;
  };
  struct WrongCode {
    friend bool operator==(const WrongCode&, const WrongCode&) = default;
  };
  struct SignInFailed {
    std::string reason;
    friend bool operator==(const SignInFailed&, const SignInFailed&) = default;
  };
  struct ApproveInApp {
    friend bool operator==(const ApproveInApp&, const ApproveInApp&) = default;
  };
  struct SignedIn {
    friend bool operator==(const SignedIn&, const SignedIn&) = default;
  };
  struct QrFollows {
    friend bool operator==(const QrFollows&, const QrFollows&) = default;
  };
  // One row of the QR code, true for a dark module.
  struct QrRow {
    // The vector packs its bits, so an element of a non-const row is a proxy: read it as bool, not
    // through bool&.
    std::vector<bool> modules;
    friend bool operator==(const QrRow&, const QrRow&) = default;
  };
  struct LoginRemembered {
    std::string username;
    friend bool operator==(const LoginRemembered&, const LoginRemembered&) = default;
  };
  struct ManifestFound {
    gd::ManifestId id;
    std::string detail;  // the text in parentheses after the id
    friend bool operator==(const ManifestFound&, const ManifestFound&) = default;
  };
  struct DownloadProgress {
    float percent = 0;  // 0 to 100
    std::string rest;
    // Compares percent exactly, with no tolerance.
    friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
  };
  struct Finished {
    std::uint64_t downloaded = 0;
    std::uint64_t uncompressed = 0;
    friend bool operator==(const Finished&, const Finished&) = default;
  };
  // ManifestError, Failure and Other have the same shape; only the type held in the variant tells
  // them apart.
  struct ManifestError {
    std::string line;
    friend bool operator==(const ManifestError&, const ManifestError&) = default;
  };
  struct Failure {
    std::string line;
    friend bool operator==(const Failure&, const Failure&) = default;
  };
  struct Other {
    std::string line;
    friend bool operator==(const Other&, const Other&) = default;
  };

  // The first alternative is the default, so a DepotEvent{} is a PasswordPrompt and not an empty
  // state. Each type may appear only once, or is and get_if stop compiling for it.
  std::variant<PasswordPrompt, CodePrompt, WrongCode, SignInFailed, ApproveInApp, SignedIn,
               QrFollows, QrRow, LoginRemembered, ManifestFound, DownloadProgress, Finished,
               ManifestError, Failure, Other>
      value;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  // Null when another alternative is held. The pointer refers into this event, so it must not
  // outlive the event or a change of value.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  friend bool operator==(const DepotEvent&, const DepotEvent&) = default;
};

// The event in diagnostics: "Failure(\"...\")", "CodePrompt(EmailTo(\"a@b.c\"))". Events carry
// only what the tool printed, never anything written to its input.
std::string debug_text(const DepotEvent& event);

}  // namespace orvik::depot
