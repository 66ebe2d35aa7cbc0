/*
 * Turns a request path into an embedded file, decompressed and paired with its content type.
 * serve_asset trims the path, tries up to four keys in the table and expands the first match.
 * Nothing is cached, so each call decompresses again.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>

namespace fw::shell {

namespace {

// Table paths start with a slash and keys do not: "assets/app.js" (13 characters) matches
// "/assets/app.js" (14). The size test comes first and also keeps substr(1) off an empty path.
const Asset* find(std::span<const Asset> table, std::string_view key) {
  for (const auto& asset : table) {
    if (asset.path.size() == key.size() + 1 && asset.path.substr(1) == key) return &asset;
  }
  return nullptr;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".icns", "image/icns"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".jpg", "image/jpeg"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<std::string> decompress(std::span<const unsigned char> stream) {
  std::string out;
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!decoder) return std::nullopt;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  // This starting value lets the loop run once. The whole input is supplied at the start, so a
  // request for more input means a truncated stream and ends as a failure.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<std::uint8_t, 65536> buffer{};
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
    // Only the bytes written in this round are kept: with 1000 of 65536 left free, 64536 are
    // appended.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(decoder);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

std::optional<ServedAsset> serve_asset(std::string_view request_path) {
  return serve_asset(asset_table(), request_path);
}

std::optional<ServedAsset> serve_asset(std::span<const Asset> table, std::string_view request_path) {
  std::string_view path = request_path;
  // At most one slash goes from each end; "/" becomes empty and so asks for index.html.
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string key = path.empty() ? std::string("index.html") : std::string(path);

  const Asset* asset = find(table, key);
  if (!asset) asset = find(table, key + ".html");
  if (!asset) asset = find(table, key + "/index.html");
  if (!asset) asset = find(table, "index.html");
  if (!asset) return std::nullopt;

  auto body = decompress(asset->brotli);
  if (!body) return std::nullopt;
  // The type follows the entry found, not the request: "/biens" answered by "/biens.html" is sent
  // as HTML.
  return ServedAsset{content_type_for(asset->path), std::move(*body)};
}

}  // namespace fw::shell
