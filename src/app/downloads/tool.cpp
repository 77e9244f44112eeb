/*
 * Fetches DepotDownloader on a job thread and reduces any error to its message, so the window
 * polls for either a path or a text.
 */
#include "app/downloads/tool.h"

namespace orvik::app::downloads {

ToolFetch fetch_tool_work(const std::filesystem::path& tools, const depot::DepotSource& source) {
  auto fetched = depot::fetch_depot(tools, source);
  if (!fetched) return std::unexpected(fetched.error().message());
  return std::move(*fetched);
}

platform::Job<ToolFetch> spawn_fetch_tool(std::filesystem::path tools, platform::Waker waker,
                                          depot::DepotSource source) {
  // The lambda owns the folder and the source, because the job goes on after this call returns.
  return platform::Job<ToolFetch>::spawn(waker,
                                         [tools = std::move(tools), source = std::move(source)] {
                                           return fetch_tool_work(tools, source);
                                         });
}

}  // namespace orvik::app::downloads
