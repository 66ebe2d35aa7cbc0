// The nesting bound checked before a YAML text reaches the library: deep
// flow and block collections are refused, brackets inside scalars and
// comments are not counted, and the pass stays linear.

#include "util/yaml_nesting.hpp"

#include <gtest/gtest.h>
#include <yaml.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fw::test {
namespace {

// Reserves the full size first, so the megabyte texts below are built without reallocating.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// `depth` flow sequences, closed.
std::string flow(std::size_t depth) { return "a: " + repeat("[", depth) + "1" + repeat("]", depth) + "\n"; }

// `depth` block mappings, one more space per level.
std::string block(std::size_t depth) {
  // A depth of 2 gives "k0:", " k1:" and "  fin". The closing scalar opens no level, so the text
  // nests exactly as deep as asked.
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += std::string(i, ' ') + "k" + std::to_string(i) + ":\n";
  return out + std::string(depth, ' ') + "fin\n";
}

// `n` levels of a sequence of mappings, each sequence at its mapping's own column.
std::string repeat_lines(std::size_t n) {
  // Each "- k:" opens two levels, a sequence and a mapping, and the last "- x" one more: 2n + 1 in
  // all. Under a "k:" line, which adds the root mapping, 31 gives 64 levels and 32 gives 66.
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += std::string(2 * i, ' ') + "- k:\n";
  return out + std::string(2 * n, ' ') + "- x\n";
}

// The deepest nesting of the library's own events; -1 when it refuses the text.
int library_depth(const std::string& text) {
  // The parser keeps a pointer to the text rather than a copy, so the text must outlive it. The
  // size is passed along, so a zero byte does not end the input.
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  int depth = 0;
  int deepest = 0;
  while (true) {
    yaml_event_t event;
    // A refusal discards the depth reached so far. It leaves by break, not return, so that the
    // parser is still deleted below.
    if (!yaml_parser_parse(&parser, &event)) {
      deepest = -1;
      break;
    }
    // The type is copied first because deleting the event clears it.
    const auto type = event.type;
    yaml_event_delete(&event);
    if (type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT) deepest = std::max(deepest, ++depth);
    if (type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT) --depth;
    if (type == YAML_STREAM_END_EVENT) break;
  }
  yaml_parser_delete(&parser);
  return deepest;
}

// Each case is judged twice, by the check and by the library's own events, so an expectation that
// is wrong about YAML fails as well. The 200 brackets are far past the bound: counting them inside
// a scalar or a comment would refuse a text that must pass.
TEST(YamlNesting, CountsAsTheLibraryDoes) {
  const std::string brackets = repeat("[", 200);
  struct Case {
    std::string label;
    std::string text;
    bool refused;
  };
  // The mapping that holds "a:" is a level too, which is why flow(63) sits at the bound of 64 and
  // flow(64) passes it, while block(64) is at the bound by itself. The repeated keys are harmless
  // here, since the parser's events do not compare keys.
  const std::vector<Case> cases = {
      {"flow at the bound", flow(63), false},
      {"flow past the bound", flow(64), true},
      {"mixed flow", "a: " + repeat("{b: [", 40) + "1" + repeat("]}", 40) + "\n", true},
      {"block at the bound", block(64), false},
      {"block past the bound", block(65), true},
      {"compact sequences", repeat("- ", 65) + "x\n", true},
      {"compact sequences at the bound", repeat("- ", 64) + "x\n", false},
      {"sequence of maps", "- k:\n  - k:\n    - x\n", false},
      {"sequences without indentation", "k:\n" + repeat_lines(32), true},
      {"sequences without indentation at the bound", "k:\n" + repeat_lines(31), false},
      {"a sequence without indentation ends with its mapping's next key", repeat("a:\n- 1\nb:\n- 2\n", 70), false},
      {"brackets in quoted scalars", "a: '" + brackets + "'\nb: \"" + brackets + "\\\"\"\n", false},
      {"quotes with doubled quotes", "a: 'it''s " + brackets + "'\n", false},
      {"quoted scalar over lines", "a: \"x\n  " + brackets + "\n  y\"\nb: 1\n", false},
      {"brackets in comments", "# " + brackets + "\na: 1 # " + brackets + "\n", false},
      {"brackets in plain scalars", "a: x" + brackets + "\nb: y " + brackets + "\n", false},
      {"plain scalar over lines", "a: x\n  " + brackets + "\n", false},
      {"brackets in a block scalar", "a: |\n  " + brackets + "\n  'x\nb: 1\n", false},
      {"folded block scalar in a sequence", "- >\n  " + brackets + "\n- 1\n", false},
      {"a quote inside a plain scalar opens nothing", "a: it's\nb: " + repeat("[", 65) + repeat("]", 65) + "\n", true},
      {"a closing bracket in quotes closes nothing", "a: " + repeat("[\"]\", ", 65) + "1" + repeat("]", 65) + "\n",
       true},
      {"a block scalar ends at its indentation", "a: |\n  'x\nb: " + repeat("[", 65) + repeat("]", 65) + "\n", true},
      {"a comment ends at the line", "a: 1 # '\nb: " + repeat("[", 65) + repeat("]", 65) + "\n", true},
      {"carriage returns end lines", repeat("k: 1\r", 100) + "z: 2\r", false},
      {"closed levels free their place", repeat(flow(60), 50), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto checked = check_yaml_nesting(c.text);
    EXPECT_EQ(!checked.has_value(), c.refused) << (checked ? "" : checked.error());
    const int depth = library_depth(c.text);
    // A malformed case would give -1, which is below the bound and would look like an accepted
    // text. This stops the test instead.
    ASSERT_GE(depth, 0) << "the library refuses the case itself";
    EXPECT_EQ(depth > static_cast<int>(kMaxYamlNesting), c.refused) << depth;
  }
}

TEST(YamlNesting, AgreesWithTheLibraryOnTheFuzzSeeds) {
  const std::filesystem::path corpus = std::filesystem::path(FW_TESTS_DIR) / "../fuzz/corpus/yaml_import";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int depth = library_depth(text);
    // A seed the library rejects has no depth to compare with, so it is skipped and not counted.
    if (depth < 0) continue;
    ++seeds;
    EXPECT_EQ(!check_yaml_nesting(text).has_value(), depth > static_cast<int>(kMaxYamlNesting)) << depth;
  }
  // Keeps the test from passing without comparing anything, should the corpus be emptied or its
  // seeds all be rejected.
  EXPECT_GE(seeds, 8);
}

TEST(YamlNesting, NamesTheLineAndColumnWhereTheBoundIsPassed) {
  EXPECT_EQ(check_yaml_nesting("a: 1\nb: " + repeat("[", 70)).error(),
            "nesting deeper than 64 levels at line 2 column 67");
  EXPECT_EQ(check_yaml_nesting("x: [[[1]]]", 2).error(), "nesting deeper than 2 levels at line 1 column 5");
}

TEST(YamlNesting, AMegabyteOfHostileTextIsRefusedQuickly) {
  const std::size_t size = 1024 * 1024;
  // Each count divides the size by the length of its piece, so every text is about one megabyte.
  // The last one ends in a quote that is never closed.
  const std::vector<std::string> texts = {repeat("[", size), repeat("{a: ", size / 4), repeat("- ", size / 2),
                                          repeat("[\"]\",", size / 5), repeat("[", size - 2) + "']"};
  for (const std::string& text : texts) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(check_yaml_nesting(text).has_value()) << text.substr(0, 20);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  // A flat megabyte goes through as quickly.
  const std::string flat = repeat("k: 'v [{'\n", size / 10);
  // This text never goes deeper than its root mapping, so accepting it means reading all of its
  // 104857 lines, quoted brackets included.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(check_yaml_nesting(flat).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace fw::test
