// The serving rule of the interface's files.

#include "shell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw::test {
namespace {

using shell::Asset;

// These tests check how a request path is turned into a file of the interface. This helper
// compresses small texts with Brotli, and the first test builds a table from them, so that
// serve_asset has to find the entry, decompress it and name its content type. The second test runs
// the same rule on the table built into the program, where only general properties can be checked.
std::vector<unsigned char> brotli(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
  // Holds the room available when the encoder is called and the bytes written when it returns,
  // hence the resize afterwards.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(AssetServing, RequestPathsFindTheirEntryOrTheDocument) {
  const auto index = brotli("<!doctype html><title>Fenwara</title>");
  const auto script = brotli("export const x = 1;");
  const auto style = brotli("body{margin:0}");
  const auto about = brotli("<p>about</p>");
  const auto guide = brotli("<p>guide</p>");
  const std::vector<Asset> table = {
      {"/index.html", index}, {"/assets/index-AbC.js", script}, {"/assets/index-AbC.css", style},
      {"/about.html", about}, {"/guide/index.html", guide},
  };
  struct Case {
    std::string path;
    std::string type;
    std::string body;
  };
  const std::string html = "text/html; charset=utf-8";
  // An exact entry wins. Otherwise /about finds /about.html and /guide/ finds /guide/index.html,
  // and whatever is left gets the main document. A missing script is therefore answered as HTML,
  // with the HTML type, and not as an error.
  const std::vector<Case> cases = {
      {"/", html, "<!doctype html><title>Fenwara</title>"},
      {"", html, "<!doctype html><title>Fenwara</title>"},
      {"/index.html", html, "<!doctype html><title>Fenwara</title>"},
      {"/lots", html, "<!doctype html><title>Fenwara</title>"},
      {"/lots/", html, "<!doctype html><title>Fenwara</title>"},
      {"/assets/inconnu.js", html, "<!doctype html><title>Fenwara</title>"},
      {"/assets/index-AbC.js", "text/javascript; charset=utf-8", "export const x = 1;"},
      {"/assets/index-AbC.css", "text/css; charset=utf-8", "body{margin:0}"},
      {"/about", html, "<p>about</p>"},
      {"/guide/", html, "<p>guide</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto served = shell::serve_asset(table, c.path);
    // Fatal, because the lines below read the optional.
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->content_type, c.type);
    EXPECT_EQ(served->body, c.body);
  }

  // Without /index.html there is nothing to fall back on: unknown paths give no result, while
  // exact entries are still served.
  const std::vector<Asset> without_document = {{"/assets/index-AbC.js", script}};
  EXPECT_FALSE(shell::serve_asset(without_document, "/").has_value());
  EXPECT_FALSE(shell::serve_asset(without_document, "/lots").has_value());
  EXPECT_TRUE(shell::serve_asset(without_document, "/assets/index-AbC.js").has_value());
}

TEST(AssetServing, EmbeddedTableServesTheDocumentAndScriptsAsJavaScript) {
  auto document = shell::serve_asset("/");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->content_type, "text/html; charset=utf-8");
  EXPECT_NE(document->body.find("<html"), std::string::npos);
  auto fallback = shell::serve_asset("/lots");
  ASSERT_TRUE(fallback.has_value());
  // The same body for a path without an entry shows that the fallback also works on the built-in
  // table.
  EXPECT_EQ(fallback->body, document->body);

  // Serves each entry by its own path, so one with damaged compressed data is reported by name. An
  // empty table cannot pass unnoticed, as the document was required above.
  for (const auto& asset : shell::asset_table()) {
    SCOPED_TRACE(asset.path);
    auto served = shell::serve_asset(asset.path);
    ASSERT_TRUE(served.has_value()) << "entry does not decompress";
    if (asset.path.ends_with(".js")) {
      EXPECT_EQ(served->content_type, "text/javascript; charset=utf-8");
    }
  }
}

}  // namespace
}  // namespace fw::test
