#pragma once

// Building the text of generated C++ sources: banners, number arrays and two-stage tables.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ucd {

// One generated file, its path relative to the source root.
struct Output {
  std::string path;
  std::string text;
};

// A per-code-point property split into equal blocks: index[cp / block_size] names a block,
// blocks[block * block_size + cp % block_size] holds the value. Equal blocks are stored once.
struct TwoStage {
  std::size_t block_size = 0;
  std::vector<std::uint32_t> index;
  std::vector<std::uint32_t> blocks;
};

TwoStage two_stage(const std::vector<std::uint32_t>& values, std::size_t block_size);

// The smallest unsigned type name ("std::uint8_t", ...) that holds every value.
std::string_view uint_type_for(const std::vector<std::uint32_t>& values);

class SourceWriter {
 public:
  // Starts the file with the "generated" banner, "#pragma once" for a header, and the includes.
  explicit SourceWriter(const std::vector<std::string>& includes, bool header = false);

  void raw(std::string_view text) { text_ += text; }
  // `constexpr <type> <name>[] = {...};`, values in decimal or hexadecimal; values of an enum
  // type are written as `<type>{v}`.
  void array(std::string_view type, std::string_view name, const std::vector<std::uint32_t>& values,
             bool hexadecimal = false, bool enum_values = false);
  // Both stages of a table as <name>Index and <name>Blocks, with the smallest fitting types
  // unless an index type is given.
  void two_stage_table(std::string_view name, const TwoStage& table,
                       std::string_view index_type = {});

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string hex_literal(std::uint32_t v);

// Writes each output under root, leaving files whose content is unchanged untouched.
bool write_outputs(const std::filesystem::path& root, const std::vector<Output>& outputs,
                   std::string& error);

}  // namespace ucd
