// SPDX-License-Identifier: MIT
// Modules (a header and its source file) include each other one way only:
// a loop of modules means none of them can be read, changed or tested
// without the others. Form modules meet through the small headers that name
// their controls (names_form.h and the like) and through RecordFormView.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kivoran {
namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::set<std::string>>;

// "forms/names" for forms/names.h and forms/names.cpp.
std::string moduleOf(const std::string& path) { return fs::path(path).replace_extension().string(); }

Graph includeGraph(const fs::path& root) {
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  Graph graph;
  for (const char* folder : {"app", "base", "commands", "formats", "forms", "services", "store", "ui"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp") continue;
      const std::string from = moduleOf(fs::relative(entry.path(), root).string());
      graph[from];
      std::ifstream in(entry.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, match, include)) continue;
        const std::string to = moduleOf(match[1]);
        if (to != from) graph[from].insert(to);
      }
    }
  }
  return graph;
}

// The strongly connected groups of more than one module (Tarjan).
std::vector<std::vector<std::string>> loops(const Graph& graph) {
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::vector<std::string>> found;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& node) {
    index[node] = low[node] = next++;
    stack.push_back(node);
    onStack.insert(node);
    const auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& to : edges->second) {
        if (!index.contains(to)) {
          visit(to);
          low[node] = std::min(low[node], low[to]);
        } else if (onStack.contains(to)) {
          low[node] = std::min(low[node], index[to]);
        }
      }
    }
    if (low[node] != index[node]) return;
    std::vector<std::string> group;
    for (std::string member; member != node;) {
      member = stack.back();
      stack.pop_back();
      onStack.erase(member);
      group.push_back(member);
    }
    if (group.size() > 1) found.push_back(group);
  };
  for (const auto& [node, edges] : graph)
    if (!index.contains(node)) visit(node);
  return found;
}

TEST(ModuleGraph, HasNoLoops) {
  const Graph graph = includeGraph(KIVORAN_SOURCE_DIR);
  ASSERT_TRUE(graph.contains("forms/names")) << "the program's sources were not found";
  for (const std::vector<std::string>& group : loops(graph)) {
    std::string members;
    for (const std::string& member : group) members += " " + member;
    ADD_FAILURE() << "these modules include each other:" << members;
  }
}

TEST(ModuleGraph, FindsALoop) {
  const Graph graph = {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}};
  const auto found = loops(graph);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::set<std::string>(found[0].begin(), found[0].end()), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace kivoran
