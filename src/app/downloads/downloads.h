#pragma once

// Downloading game releases into instances: at most one transfer, DepotDownloader's path once
// known, and a fetch of DepotDownloader itself with the download that waits for it. The
// window polls the fetch, then the transfer, at the start of every frame. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/activity.h"
#include "app/downloads/credentials.h"
#include "app/downloads/tool.h"
#include "app/downloads/transfer.h"
#include "app/messages.h"
#include "depot/fetch.h"
#include "gd/catalog_entry.h"
#include "gd/version.h"
#include "instance_name.h"
#include "instances/instance.h"
#include "platform/job.h"
#include "platform/waker.h"

namespace orvik::app::downloads {

// The download waiting for DepotDownloader to arrive, and the job fetching it.
struct WaitingDownload {
  InstanceName name;
  std::optional<Credentials> credentials;
  std::optional<platform::Job<ToolFetch>> job;
};

// The transfer's state for the window, every frame while a transfer exists.
struct DownloadUpdate {
  InstanceName name;
  std::optional<std::string> remembered_user;
  std::optional<Outcome> outcome;  // once, when the transfer ended
  bool qr = false;
};

// The download to start once DepotDownloader is there.
struct ToolArrived {
  InstanceName name;
  std::optional<Credentials> credentials;
};

struct Downloads {
  std::optional<Download> current;
  std::optional<std::filesystem::path> tool;
  std::optional<std::filesystem::path> tools_dir;
  std::optional<WaitingDownload> tool_fetch;
  // Where DepotDownloader is fetched from.
  depot::DepotSource source;

  // Prepares the game folder, then seeds from `seed` or starts DepotDownloader. A failure is
  // the notice to show; the download marker it may have written stays.
  std::optional<Notice> start(std::optional<std::string> user, std::optional<std::string> password,
                              const instances::Instance& instance, const gd::CatalogEntry& entry,
                              const instances::Instance* seed, const platform::Waker& waker,
                              Activity& activity);

  std::optional<Notice> fetch_tool(const InstanceName& name, std::optional<Credentials> credentials,
                                   const platform::Waker& waker, Activity& activity);
  // The download that waited, once, when DepotDownloader arrived.
  std::optional<ToolArrived> poll_tool(Activity& activity);
  std::optional<DownloadUpdate> poll(Activity& activity);
};

// The installed instance to copy a new download's files from: same platform, complete, a
// different folder, nearest in version (the higher one on a tie, then the first listed).
const instances::Instance* seed_for(const instances::Instance& instance,
                                    const std::vector<const instances::Instance*>& candidates);

double as_decimal(const gd::GdVersion& version);

}  // namespace orvik::app::downloads
