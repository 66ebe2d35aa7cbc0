// The feature table of docs/ARCHITECTURE.md is how a reader follows a page to
// its tests without a search: every path it names must exist, every page has
// a row, and every registry file is named there after its command file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fw::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRepositoryRoot = fs::path(FW_TESTS_DIR).parent_path();

std::string whole_text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// From the "## Features" heading to the next heading of its level.
std::string feature_section() {
  const std::string doc = whole_text_of(kRepositoryRoot / "docs" / "ARCHITECTURE.md");
  const auto start = doc.find("\n## Features");
  if (start == std::string::npos) return {};
  const auto end = doc.find("\n## ", start + 1);
  return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ArchitectureDoc, EveryPathOfTheFeatureTableExists) {
  const std::string section = feature_section();
  ASSERT_FALSE(section.empty()) << "docs/ARCHITECTURE.md has no Features section";
  const std::regex path_pattern(R"(`((?:src|ui|tests)/[A-Za-z0-9_./-]+\.[a-z]+)`)");
  int paths = 0;
  for (std::sregex_iterator it(section.begin(), section.end(), path_pattern), end; it != end; ++it) {
    ++paths;
    EXPECT_TRUE(fs::exists(kRepositoryRoot / (*it)[1].str())) << (*it)[1].str() << " is named but does not exist";
  }
  EXPECT_GT(paths, 100) << "the table was not read";
}

TEST(ArchitectureDoc, EveryPageAndEveryRegistryFileHasItsRow) {
  const std::string section = feature_section();
  const std::string pages = whole_text_of(kRepositoryRoot / "ui" / "pages" / "index.ts");
  const std::regex page_line(R"(\n  (\w+): )");
  int page_count = 0;
  for (std::sregex_iterator it(pages.begin(), pages.end(), page_line), end; it != end; ++it) {
    ++page_count;
    EXPECT_NE(section.find("\n| " + (*it)[1].str() + " | "), std::string::npos) << "page " << (*it)[1].str();
  }
  EXPECT_GT(page_count, 20) << "ui/pages/index.ts was not read";

  for (const auto& entry : fs::directory_iterator(kRepositoryRoot / "src" / "lib" / "registry")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(kRepositoryRoot / "src" / "commands" / name))
        << "a registry file is named after its command file";
    EXPECT_NE(section.find("`src/lib/registry/" + name + "`"), std::string::npos);
    EXPECT_NE(section.find("`src/commands/" + name + "`"), std::string::npos);
  }
}

}  // namespace
}  // namespace fw::test
