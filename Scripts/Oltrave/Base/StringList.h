#pragma once
// A short configuration text split into StringVariable items at "|", ";" and "=" (or one separator
// of the caller's), empty pieces dropped. Items accumulate over Parse calls.
#include <string>
#include <string_view>
#include <vector>

#include "Scripts/Oltrave/Base/StringVariable.h"

namespace Vantor {

class StringList {
 public:
  std::vector<StringVariable> variables;
  // The text of the latest Parse.
  std::string initContent;

  void Parse(std::string_view content);
  void Parse(std::string_view content, char splitor);

  // Whether some item reads as v (an item that is not a whole number reads as 0).
  bool IsExists(int v) const;
  // Whether some item's text equals v exactly.
  bool IsExists(std::string_view v) const;

 private:
  void Split(std::string_view content, std::string_view separators);
};

}  // namespace Vantor
