#pragma once

// Fetching DepotDownloader when it is missing, as a background job. The running tool's
// notify callback is the window's waker itself: each update wakes the window to poll it.

#include <expected>
#include <filesystem>
#include <string>

#include "depot/fetch.h"
#include "platform/job.h"
#include "platform/waker.h"

namespace orvik::app::downloads {

// The installed program's path, or why it couldn't be fetched, in the user's words.
using ToolFetch = std::expected<std::filesystem::path, std::string>;

// The job's work; blocks.
ToolFetch fetch_tool_work(const std::filesystem::path& tools, const depot::DepotSource& source);

// Runs the work on a job thread; the waker is called once the result waits in the job.
platform::Job<ToolFetch> spawn_fetch_tool(std::filesystem::path tools, platform::Waker waker,
                                          depot::DepotSource source = {});

}  // namespace orvik::app::downloads
