// The guides' lists of verdicts and of the types checked (docs/recovery-without-an-original.md)
// and of the summary's fields (docs/command-line.md) are the program's: each name the program can
// show is explained there, and the guides explain no name the program never shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/restored_check.h"
#include "engine/type_registry.h"
#include "run/run_counts.h"

namespace {

std::string Page(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of the list items "- **NAME**:" (verdicts) or "- `NAME`:" (summary fields).
std::set<std::string> Items(const std::string& text, const std::regex& item) {
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

TEST(Readme, ListsEveryVerdictTheProgramGivesAndNoOther) {
  std::set<std::string> program;
  for (const TRestoredVerdict verdict : kAllVerdicts) program.insert(std::string(RestoredVerdictText(verdict)));
  EXPECT_EQ(Items(Page(QD_VERDICTS_PAGE), std::regex(R"(\n- \*\*([a-z ()]+)\*\*:)")), program);
}

std::set<std::string> Split(const std::string& list) {
  std::set<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) items.insert(item.substr(item.find_first_not_of(' ')));
  return items;
}

// Every type the check names in the report, with its extensions, is in one row of the guide's
// table "Type (extensions)", and each row's extensions are its types' own.
TEST(Readme, TheTableOfTypesListsEveryTypeWithItsExtensionsAndNoOther) {
  std::map<std::string, std::set<std::string>> program;
  for (const TFileType& type : KnownTypes().Types())
    program[std::string(type.checked_as)].insert(type.extensions.begin(), type.extensions.end());
  const std::string page = Page(QD_VERDICTS_PAGE);
  const std::size_t table = page.find("\n| Type (extensions) |");
  ASSERT_NE(table, std::string::npos);
  std::map<std::string, std::set<std::string>> guide;
  std::stringstream rows(page.substr(table + 1));
  std::string row;
  std::getline(rows, row);
  std::getline(rows, row);  // |---|---|
  const std::regex cell(R"(\| ([^|(]+) \(([^)]*)\) \|.*)");
  while (std::getline(rows, row) && row.rfind("| ", 0) == 0) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(row, match, cell)) << row;
    const std::set<std::string> extensions = Split(match[2]);
    std::set<std::string> of_types;
    for (const std::string& type : Split(match[1])) {
      EXPECT_FALSE(guide.contains(type)) << type << " has two rows";
      guide[type];
      if (program.contains(type)) of_types.insert(program[type].begin(), program[type].end());
    }
    EXPECT_EQ(extensions, of_types) << row;
  }
  std::set<std::string> program_types, guide_types;
  for (const auto& entry : program) program_types.insert(entry.first);
  for (const auto& entry : guide) guide_types.insert(entry.first);
  EXPECT_EQ(guide_types, program_types);
}

// The list that follows the paragraph beginning with `title`: its lines up to the first that is
// neither an item nor an item's continuation.
std::string ListAfter(const std::string& text, const std::string& title) {
  const std::size_t at = text.find("\n" + title);
  if (at == std::string::npos) return {};
  std::size_t line = text.find("\n\n", at);
  if (line == std::string::npos) return {};
  line += 1;
  std::string list;
  while (line < text.size()) {
    const std::size_t end = std::min(text.find('\n', line + 1), text.size());
    const std::string current = text.substr(line + 1, end - line - 1);
    if (current.rfind("- ", 0) != 0 && current.rfind("  ", 0) != 0) break;
    list += "\n" + current;
    line = end;
  }
  return list;
}

TEST(Readme, ListsEverySummaryFieldAndNoOther) {
  TRunCounts counts;  // every count set, so every field the line can hold is there
  counts.verified = 1;
  counts.partly_checked = 2;
  counts.unchecked = 3;
  counts.mismatched = 4;
  counts.failed = 5;
  counts.skipped = 6;
  counts.already_restored = 7;
  counts.not_walked = 8;
  const std::string line = counts.SummaryLine();
  std::set<std::string> program;
  const std::regex field(R"((\d+) ([a-z][a-z ]*[a-z]))");
  for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) program.insert((*it)[2]);
  EXPECT_EQ(Items(ListAfter(Page(QD_COMMAND_LINE_PAGE), "The summary's fields"), std::regex(R"(\n- `([a-z ]+)`:)")), program) << line;
}

}  // namespace
