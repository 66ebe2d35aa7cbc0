#pragma once
// The interface's files, Brotli-compressed into the program at build time.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw::shell {

struct Asset {
  std::string_view path;  // "/index.html", "/assets/..."
  std::span<const unsigned char> brotli;
};

// Generated from the interface's build output.
std::span<const Asset> asset_table();

struct ServedAsset {
  std::string content_type;
  std::string body;
};

// The serving rule: a path finds its entry, else path.html, path/index.html,
// then index.html. Nothing only when even index.html is missing.
std::optional<ServedAsset> serve_asset(std::string_view request_path);

// The same rule over another table.
std::optional<ServedAsset> serve_asset(std::span<const Asset> table, std::string_view request_path);

}  // namespace fw::shell
