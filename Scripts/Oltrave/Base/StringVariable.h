#pragma once
// One item of a text value list, read leniently as a number, flag, vector or list: text that is not
// a number reads as 0 or false, except in intArr. Numbers always use "." as the decimal point,
// whatever the process locale.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector.h"

namespace Vantor {

class StringVariable {
 public:
  StringVariable() = default;
  explicit StringVariable(std::string text) : content(std::move(text)) {}

  // The item's text, never trimmed.
  std::string content;

  const std::string& strValue() const { return content; }
  int32_t intValue() const;
  int64_t longValue() const;
  uint8_t byteValue() const;
  float floatValue() const;
  bool boolValue() const;

  // Three (or two) comma-separated floats, parsed on the first read of each and cached apart.
  engine::Vector3 vectorValue() const;
  engine::Vector2 vectorValue2() const;

  // content split at every ",", "-" and "|", empty pieces kept.
  std::vector<std::string> stringArrayValue() const;

  // One whole number per piece of the same split, 0 for an empty piece. Throws std::invalid_argument
  // for a piece that is not a whole number and std::out_of_range for one past 32 bits.
  std::vector<int32_t> intArr() const;

 private:
  mutable bool mVectorValueInited = false;
  mutable engine::Vector3 mVectorValue;
  mutable bool mVector2ValueInited = false;
  mutable engine::Vector2 mVector2Value;
};

}  // namespace Vantor
