/*
 * Drives one transfer from sign-in to outcome as a state machine fed by poll. While the phase is a
 * seeding, poll only waits for its result; then it replaces the phase with a DepotDownloader
 * process and from there turns each of its events into log lines, a stage and fields through
 * apply. Answers flow the other way, through send. Errors are noted in `failure` and become an
 * outcome only when the process exits, so cancelling also takes effect through a later poll.
 */
#include "app/downloads/transfer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/overloaded.h"
#include "fmt/format.h"
#include "format/format.h"
#include "platform/os_error.h"

namespace orvik::app::downloads {

namespace fs = std::filesystem;
using depot::DepotEvent;

namespace {

// Whole megabytes, rounded down: 1,999,999 bytes show as 1.
std::string megabytes(std::uint64_t bytes) { return fmt::format("{}", bytes / 1'000'000); }

// The last component of the progress line's text, read as a path.
std::optional<std::string> file_name_of(std::string_view text) {
  // Text that ends in a separator has no last component and gives nothing, so detail falls back to
  // a plain "Downloading".
  std::string name = fs::path(text).filename().string();
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::string sign_in_failure(std::string_view reason) {
  // The wrong password is what the user can mend, so it wins when Steam names both.
  if (reason.find("InvalidPassword") != std::string_view::npos) {
    return "Steam rejected the username or password";
  }
  if (reason.find("RateLimitExceeded") != std::string_view::npos) {
    return "Steam blocked sign-ins for a while after too many tries";
  }
  return fmt::format("Steam sign-in failed: {}", reason);
}

Download::Download(InstanceName instance, gd::GdVersion release, SignIn sign_in, Phase start)
    : name(std::move(instance)),
      version(std::move(release)),
      phase(std::move(start)),
      stage{Stage::SigningIn{}} {
  // Spreads the sign-in over the fields that apply reads later. With a QR code `user` stays empty,
  // and the account name is learnt only from LoginRemembered.
  std::visit(common::Overloaded{
                 [&](SignIn::Qr&) { qr = true; },
                 [&](SignIn::User& u) { user = std::move(u.name); },
                 [&](SignIn::UserAndPassword& u) {
                   user = std::move(u.name);
                   password = std::move(u.password);
                 },
             },
             sign_in.value);
}

std::optional<Outcome> Download::poll(std::vector<std::string>& log) {
  if (auto* seeding = std::get_if<SeedingPhase>(&phase)) {
    std::optional<SeedOutcome> seeded = seeding->seeding.shared->take();
    if (!seeded) return std::nullopt;
    const gd::GdVersion& from = seeding->seeding.from;
    // Checked before the result, so a cancel that comes just after the last file was copied still
    // keeps DepotDownloader from starting.
    if (seeding->seeding.shared->cancel.load()) {
      return Outcome{Outcome::Failed{"cancelled while copying files"}};
    }
    if (*seeded) {
      log.push_back(fmt::format("Copied {} MB from {}", megabytes(**seeded), from));
    } else {
      // A failed seeding costs only the saved time: it is logged, and the full download starts all
      // the same.
      log.push_back(fmt::format("Couldn't copy from {}: {}", from, seeded->error()));
    }
    // Moved out first, because assigning the process to `phase` below destroys the SeedingPhase
    // that `seeding` and `from` point into.
    DepotStart start = std::move(seeding->start);
    auto process = depot::DepotProcess::start(start.program, start.request, start.waker);
    if (!process) {
      return Outcome{Outcome::Failed{
          fmt::format("couldn't start DepotDownloader at {}: {}", format::path_text(start.program),
                      platform::os_error_text(process.error()))}};
    }
    phase = std::move(*process);
  }

  auto& process = std::get<depot::DepotProcess>(phase);
  for (const depot::DepotUpdate& update : process.drain()) {
    // The exit ends the transfer at once; updates drained after it would be ignored.
    if (const auto* exited = update.exited()) return exit_outcome(exited->success);
    apply(*update.event(), log);
  }
  return std::nullopt;
}

// The order decides. A switch to QR cancels the process, so its exit must not read as a failure,
// and a recorded failure outweighs a successful exit code.
std::optional<Outcome> Download::exit_outcome(bool success) const {
  if (qr_instead) return Outcome{Outcome::QrInstead{}};
  if (failure) return Outcome{Outcome::Failed{*failure}};
  if (success) return Outcome{Outcome::Finished{size}};
  return Outcome{Outcome::Failed{"DepotDownloader quit before finishing"}};
}

void Download::apply(const DepotEvent& event, std::vector<std::string>& log) {
  std::visit(
      common::Overloaded{
          [&](const DepotEvent::PasswordPrompt&) {
            log.emplace_back("Steam asked for a password");
            if (password) {
              // One automatic answer only: a second prompt means the password was wrong.
              std::string typed = std::exchange(*password, {});
              // The exchange only empties the string; the reset makes the next prompt take the
              // other branch and ask the user.
              password.reset();
              send(typed);
            } else {
              stage = Stage{Stage::EnterPassword{}};
            }
          },
          [&](const DepotEvent::CodePrompt& e) {
            bool app = std::holds_alternative<depot::CodeSource::MobileApp>(e.source.value);
            log.emplace_back(app ? "Steam asked for a Steam Guard code"
                                 : "Steam emailed a Steam Guard code");
            // The rejected mark is used up by this prompt. After a wrong code the next dialog
            // shows it, and a later prompt doesn't unless another code was rejected.
            stage = Stage{Stage::EnterCode{e.source, code_rejected}};
            code_rejected = false;
          },
          [&](const DepotEvent::WrongCode&) {
            log.emplace_back("Steam rejected the code");
            code_rejected = true;
          },
          [&](const DepotEvent::SignInFailed& e) {
            log.push_back(fmt::format("Sign-in failed: {}", e.reason));
            stage = Stage{Stage::SigningIn{}};
            // Only recorded here; exit_outcome reports it when the process ends. It replaces any
            // earlier failure, as the sign-in is the more useful reason to show.
            failure = sign_in_failure(e.reason);
          },
          [&](const DepotEvent::ApproveInApp&) {
            log.emplace_back("Waiting for approval in the Steam app");
            stage = Stage{Stage::Approve{}};
          },
          [&](const DepotEvent::SignedIn&) {
            log.emplace_back("Signed in to Steam");
            // A name already reported by the tool is kept; otherwise the one the user signed in
            // with is taken. A QR sign-in has neither until LoginRemembered.
            if (!remembered_user && user) remembered_user = user;
            stage = Stage{Stage::Preparing{}};
          },
          [&](const DepotEvent::QrFollows&) {
            log.emplace_back("Showing QR code");
            stage = Stage{Stage::ScanQr{}};
            // The rows arrive one event at a time, so those of an earlier code must go before the
            // new ones are appended.
            qr_rows.clear();
          },
          [&](const DepotEvent::QrRow& e) { qr_rows.push_back(e.modules); },
          [&](const DepotEvent::LoginRemembered& e) {
            log.emplace_back("Signed in to Steam");
            remembered_user = e.username;
            stage = Stage{Stage::SigningIn{}};
            qr_rows.clear();
          },
          [&](const DepotEvent::ManifestFound& e) {
            log.push_back(fmt::format("Found manifest {} from {}", e.id, e.detail));
            stage = Stage{Stage::Preparing{}};
          },
          [&](const DepotEvent::DownloadProgress& e) {
            // Logs at most one line per ten percent. At 37% the tenth is 3 and "Downloaded 30%" is
            // logged; 38% adds nothing, and a jump from 9% to 35% logs only 30%. The clamps keep
            // the value within what a std::uint8_t can hold.
            float tenths = std::floor(std::max(e.percent, 0.0f) / 10.0f);
            auto tenth = static_cast<std::uint8_t>(std::min(tenths, 255.0f));
            if (tenth > last_tenth) {
              last_tenth = tenth;
              log.push_back(fmt::format("Downloaded {}%", unsigned{tenth} * 10));
            }
            stage = Stage{Stage::Downloading{}};
            progress = e.percent / 100.0f;
            current_file = file_name_of(e.rest);
          },
          [&](const DepotEvent::Finished& e) {
            log.push_back(fmt::format("Done: {} bytes ({} uncompressed)", e.downloaded,
                                      e.uncompressed));
            size = e.downloaded;
          },
          [&](const DepotEvent::ManifestError& e) { log.push_back(e.line); },
          [&](const DepotEvent::Failure& e) {
            log.push_back(e.line);
            // The first failure line stays, as later ones tend to follow from it, but a line
            // starting with "Unable to download" replaces whatever was recorded.
            if (!failure || e.line.starts_with("Unable to download")) failure = e.line;
          },
          [&](const DepotEvent::Other& e) { log.push_back(e.line); },
      },
      event.value);
}

void Download::send(std::string_view text) {
  auto* process = std::get_if<depot::DepotProcess>(&phase);
  if (!process) return;
  auto answered = process->answer(text);
  if (!answered) {
    // The reason is kept for exit_outcome; the cancel is what brings the exit that delivers it.
    failure = fmt::format("couldn't answer DepotDownloader: {}", answered.error().message());
    process->cancel();
  }
}

std::string Download::detail() const {
  if (const auto* seeding = std::get_if<SeedingPhase>(&phase)) {
    const Shared& shared = *seeding->seeding.shared;
    // Until the list is read there is no copied amount worth showing. Both values are atomics
    // written by the seeding thread.
    if (shared.listed.load()) {
      return fmt::format("Copying files from {}\u2026 {} MB", seeding->seeding.from,
                         megabytes(shared.copied.load()));
    }
    return fmt::format("Listing the files to copy from {}\u2026", seeding->seeding.from);
  }
  return std::visit(common::Overloaded{
                        [](const Stage::SigningIn&) -> std::string { return "Signing in to Steam"; },
                        [](const Stage::ScanQr&) -> std::string { return "Scan the QR code"; },
                        [](const Stage::Approve&) -> std::string {
                          return "Approve in the Steam app";
                        },
                        [](const Stage::EnterPassword&) -> std::string {
                          return "Enter your Steam password";
                        },
                        [](const Stage::EnterCode&) -> std::string {
                          return "Enter the Steam Guard code";
                        },
                        [](const Stage::Preparing&) -> std::string {
                          return "Preparing the download";
                        },
                        [&](const Stage::Downloading&) -> std::string {
                          if (!progress || !current_file) return "Downloading";
                          // `progress` is a fraction, so 0.42 shows as 42%.
                          return fmt::format("{:.0f}%  {}", *progress * 100.0f, *current_file);
                        },
                    },
                    stage.value);
}

void Download::answer(std::string_view text) {
  if (!stage.is<Stage::EnterPassword>() && !stage.is<Stage::EnterCode>()) return;
  // Leaving the prompt stage before sending means a second answer to the same prompt is dropped by
  // the check above.
  stage = Stage{Stage::SigningIn{}};
  send(text);
}

void Download::use_qr_instead() {
  // Set before the cancel, so that the exit it causes is reported as QrInstead.
  qr_instead = true;
  cancel();
}

void Download::cancel() {
  if (auto* seeding = std::get_if<SeedingPhase>(&phase)) {
    // Only raises a flag that the seeding thread reads. The transfer stays until that thread
    // stores its outcome and poll picks it up.
    seeding->seeding.shared->cancel.store(true);
  } else {
    std::get<depot::DepotProcess>(phase).cancel();
  }
}

}  // namespace orvik::app::downloads
