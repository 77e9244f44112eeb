#pragma once

// The database files the generators read, each parsed once per run.

#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace ucd {

class Database {
 public:
  explicit Database(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // The entry list of a file: "PropList.json" gives its "PropList" array.
  std::expected<const nlohmann::json*, std::string> entries(const std::string& file);
  // The single member of a file whose content is an object rather than a list.
  std::expected<const nlohmann::json*, std::string> object(const std::string& file);

 private:
  std::expected<const nlohmann::json*, std::string> member(const std::string& file);

  std::filesystem::path dir_;
  std::map<std::string, nlohmann::json> files_;
};

}  // namespace ucd
