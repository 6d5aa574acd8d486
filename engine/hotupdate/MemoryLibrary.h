#pragma once
// A shared object loaded from bytes: the image goes into a sealed anonymous memory file, the
// dynamic loader maps it from there and the file is closed again, so the code never has a file of
// its own on disk. Unloaded when the object goes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine::hotupdate {

class MemoryLibrary {
 public:
  // Loads the image with every symbol bound at once. Null on failure, with the reason in error.
  static std::unique_ptr<MemoryLibrary> Open(std::span<const uint8_t> image, std::string& error);

  ~MemoryLibrary();
  MemoryLibrary(const MemoryLibrary&) = delete;
  MemoryLibrary& operator=(const MemoryLibrary&) = delete;

  // The address of an exported symbol of this library only; null when it has none of that name.
  void* Symbol(const char* name) const;

  // The memory file's name, as the process's map list shows it after "memfd:".
  const std::string& ImageName() const { return imageName_; }

 private:
  MemoryLibrary(void* handle, std::string imageName);

  void* handle_;
  std::string imageName_;
};

}  // namespace engine::hotupdate
