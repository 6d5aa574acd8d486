#pragma once
// A temporary file handed to a part that writes to a stream (the player's terminal view), closed when
// the object goes away; what was written is read back whole.
#include <cstdio>
#include <string>

namespace testing_support {

class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {}
  ~CapturedFile();
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;

  std::FILE* get() const { return file_; }
  // Everything written so far; later writes go on after it.
  std::string Text() const;

 private:
  std::FILE* file_;
};

}  // namespace testing_support
