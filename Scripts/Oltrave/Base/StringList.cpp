/*
 * Cuts text into StringVariable items and looks them up by linear scan; a new Parse replaces
 * initContent but appends to variables.
 */
#include "Scripts/Oltrave/Base/StringList.h"

#include <algorithm>

namespace Vantor {

void StringList::Parse(std::string_view content) { Split(content, "|;="); }

void StringList::Parse(std::string_view content, char splitor) { Split(content, std::string_view(&splitor, 1)); }

void StringList::Split(std::string_view content, std::string_view separators) {
  // Copied first: content may be a view of initContent itself.
  initContent = std::string(content);
  std::string_view text = initContent;
  size_t start = 0;
  // Runs one step past the last character so that the end of the text closes the final piece:
  // "a|;b" gives "a" and "b", the empty piece between the separators being dropped.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && separators.find(text[i]) == std::string_view::npos) continue;
    if (i > start) variables.emplace_back(std::string(text.substr(start, i - start)));
    start = i + 1;
  }
}

bool StringList::IsExists(int v) const {
  return std::any_of(variables.begin(), variables.end(), [v](const StringVariable& s) { return s.intValue() == v; });
}

bool StringList::IsExists(std::string_view v) const {
  return std::any_of(variables.begin(), variables.end(), [v](const StringVariable& s) { return s.content == v; });
}

}  // namespace Vantor
