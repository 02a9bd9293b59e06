#pragma once
// The README.md indexes of the sources, read by the tests that hold them to
// the code: a file of the sources as text, the rows of the table under one
// "## " heading, the items of a cell that lists several, and the class name
// of an object, as the rows give it.
// Header-only.
#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

// The file at `path` below the source root; empty when there is none.
inline std::string sourceText(const std::string& path) {
  std::ifstream in(std::string(ZD_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text without the blanks at either end.
inline std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The cells, trimmed, of every table row that begins with a class name in
// backticks ("| `Name` |") under the heading "## `heading`", up to the next
// heading; the first cell is the name without its backticks.
inline std::vector<std::vector<std::string>> indexRows(const std::string& text, const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## " + heading;
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    cells[0] = cells[0].substr(1, cells[0].size() - 2);
    rows.push_back(cells);
  }
  return rows;
}

// The items of a cell that lists several, separated by commas, trimmed; an
// empty cell lists none.
inline std::vector<std::string> cellItems(const std::string& cell) {
  std::vector<std::string> items;
  std::istringstream list(cell);
  for (std::string item; std::getline(list, item, ',');) {
    if (!trimmed(item).empty()) items.push_back(trimmed(item));
  }
  return items;
}

// The name of the object's own class (its most derived one).
template <class T>
std::string className(const T& object) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name != nullptr ? name : typeid(object).name();
  std::free(name);
  return result;
}
