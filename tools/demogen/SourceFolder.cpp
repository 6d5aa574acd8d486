/*
 * Fills a staging folder with single files from memory or with a copied tree, creating folders as
 * needed.
 */
#include "tools/demogen/SourceFolder.h"

#include <fstream>
#include <system_error>

namespace demogen {

namespace fs = std::filesystem;

bool SourceFolder::Write(std::string_view relative, std::string_view bytes,
                         std::string* error) const {
  const fs::path path = root_ / relative;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // This one test covers everything: a folder that could not be created makes the open fail, and
  // close() flushes, so late write errors show here too.
  if (out) return true;
  *error = "cannot write " + path.string();
  return false;
}

bool SourceFolder::CopyTree(const fs::path& from, std::string* error) const {
  std::error_code ec;
  if (!fs::exists(from, ec)) return true;
  fs::create_directories(root_, ec);
  // Files already staged under the same path are replaced.
  fs::copy(from, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  *error = "cannot copy " + from.string() + ": " + ec.message();
  return false;
}

}  // namespace demogen
