/*
 * Renders a classified event as a short diagnostic string: the name of the alternative, then its
 * payload in parentheses if it has one. debug_text visits the outer variant with a stateless
 * visitor, and a code prompt sends its nested source through the same visitor, so both levels
 * share one overload set.
 */
#include "depot/depot_event.h"

#include "fmt/format.h"

namespace orvik::depot {
namespace {

// Escapes only quotes and backslashes, so a"b becomes "a\"b"; control characters and line ends
// pass through unchanged, and empty text gives a bare pair of quotes.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// std::visit needs an overload for every alternative, so a new one in DepotEvent or CodeSource
// doesn't compile until it is handled here.
struct Describe {
  std::string operator()(const DepotEvent::PasswordPrompt&) const { return "PasswordPrompt"; }
  std::string operator()(const DepotEvent::CodePrompt& e) const {
    return "CodePrompt(" + std::visit(*this, e.source.value) + ")";
  }
  std::string operator()(const CodeSource::MobileApp&) const { return "MobileApp"; }
  std::string operator()(const CodeSource::Email&) const { return "Email"; }
  std::string operator()(const CodeSource::EmailTo& s) const {
    return "EmailTo(" + quoted(s.address) + ")";
  }
  std::string operator()(const DepotEvent::WrongCode&) const { return "WrongCode"; }
  std::string operator()(const DepotEvent::SignInFailed& e) const {
    return "SignInFailed(" + quoted(e.reason) + ")";
  }
  std::string operator()(const DepotEvent::ApproveInApp&) const { return "ApproveInApp"; }
  std::string operator()(const DepotEvent::SignedIn&) const { return "SignedIn"; }
  std::string operator()(const DepotEvent::QrFollows&) const { return "QrFollows"; }
  std::string operator()(const DepotEvent::QrRow& e) const {
    std::string bits;
    // One character per module, in order: true, false, true gives QrRow(#.#).
    for (bool dark : e.modules) bits += dark ? '#' : '.';
    return "QrRow(" + bits + ")";
  }
  std::string operator()(const DepotEvent::LoginRemembered& e) const {
    return "LoginRemembered(" + quoted(e.username) + ")";
  }
  std::string operator()(const DepotEvent::ManifestFound& e) const {
    // The id goes to fmt as it is, so gd::ManifestId must stay formattable.
    return fmt::format("ManifestFound({}, {})", e.id, quoted(e.detail));
  }
  std::string operator()(const DepotEvent::DownloadProgress& e) const {
    return fmt::format("DownloadProgress({}, {})", e.percent, quoted(e.rest));
  }
  std::string operator()(const DepotEvent::Finished& e) const {
    return fmt::format("Finished({}, {})", e.downloaded, e.uncompressed);
  }
  std::string operator()(const DepotEvent::ManifestError& e) const {
    return "ManifestError(" + quoted(e.line) + ")";
  }
  std::string operator()(const DepotEvent::Failure& e) const {
    return "Failure(" + quoted(e.line) + ")";
  }
  std::string operator()(const DepotEvent::Other& e) const {
    return "Other(" + quoted(e.line) + ")";
  }
};

}  // namespace

std::string debug_text(const DepotEvent& event) {
  return std::visit(Describe{}, event.value);
}

}  // namespace orvik::depot
