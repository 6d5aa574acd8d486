#pragma once
// Answers whether a file of a package ships with the application, in the read-only folder
// "<shipped>/kessu/<package>/". Such files are read from there and never downloaded.
#include <string_view>

namespace kessa {

class ShippedFileQuery {
 public:
  virtual ~ShippedFileQuery() = default;
  virtual bool IsShipped(std::string_view package, std::string_view fileName) = 0;
};

}  // namespace kessa
