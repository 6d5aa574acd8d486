#include "CapturedFile.h"

namespace testing_support {

CapturedFile::~CapturedFile() {
  if (file_) std::fclose(file_);
}

std::string CapturedFile::Text() const {
  std::fflush(file_);
  std::rewind(file_);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace testing_support
