#pragma once
// The shipped-file query over the builder's file lists: "<shipped>/kessu/<package>/BuiltinFileList.json"
// names the files of a package that ship in the read-only folder. The lists are read once, by
// LoadAll or on the first question about a package, and shared by every query object.
#include <string_view>

#include "engine/kessa/ShippedFileQuery.h"

namespace kessa {

class ShippedFileList final : public ShippedFileQuery {
 public:
  // Reads the list of every package folder found under "<shipped>/kessu/".
  static void LoadAll();
  // Forgets every list read (the shipped folder changed).
  static void Forget();

  bool IsShipped(std::string_view package, std::string_view fileName) override;
};

}  // namespace kessa
