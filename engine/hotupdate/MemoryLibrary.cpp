#include "engine/hotupdate/MemoryLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace engine::hotupdate {
namespace {

// Recursive: a module's static constructors or destructors may load or release another module.
std::recursive_mutex& LoaderMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int MatchLoadedName(dl_phdr_info* info, size_t, void* data) {
  const auto* path = static_cast<const std::string*>(data);
  return info->dlpi_name != nullptr && *path == info->dlpi_name ? 1 : 0;
}

bool NamesLoadedObject(const std::string& path) {
  return dl_iterate_phdr(MatchLoadedName, const_cast<std::string*>(&path)) != 0;
}

// The dynamic loader answers an open of a path that an already loaded object was opened under
// with that object. A module that is still loaded (or could not be unloaded) keeps the path of
// the descriptor it came from, so a new memory file must not take that descriptor's number.
int AvoidLoadedNames(int fd) {
  while (NamesLoadedObject(DescriptorPath(fd))) {
    const int next = fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
    close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  return fd;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Nobody can change the image between its checks and its mapping.
bool Seal(int fd) {
  return fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

std::string NextImageName() {
  static std::atomic<uint64_t> counter{0};
  return "hotupdate-module-" + std::to_string(++counter);
}

// A sealed memory file holding the image; -1 with the reason in error.
int MakeImageFile(const std::string& name, std::span<const uint8_t> image, std::string& error) {
  int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error = SystemError("could not create a memory file for the module");
    return -1;
  }
  if (!WriteAll(fd, image) || !Seal(fd)) {
    error = SystemError("could not write the module into its memory file");
    close(fd);
    return -1;
  }
  fd = AvoidLoadedNames(fd);
  if (fd < 0) error = SystemError("could not renumber the module's memory file");
  return fd;
}

}  // namespace

std::unique_ptr<MemoryLibrary> MemoryLibrary::Open(std::span<const uint8_t> image, std::string& error) {
  std::lock_guard lock(LoaderMutex());
  std::string name = NextImageName();
  const int fd = MakeImageFile(name, image, error);
  if (fd < 0) return nullptr;
  void* handle = dlopen(DescriptorPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);  // the mappings keep the memory file alive
  if (!handle) {
    const char* reason = dlerror();
    error = std::string("module could not be loaded: ") + (reason ? reason : "unknown reason");
    return nullptr;
  }
  return std::unique_ptr<MemoryLibrary>(new MemoryLibrary(handle, std::move(name)));
}

MemoryLibrary::MemoryLibrary(void* handle, std::string imageName)
    : handle_(handle), imageName_(std::move(imageName)) {}

MemoryLibrary::~MemoryLibrary() {
  std::lock_guard lock(LoaderMutex());
  dlclose(handle_);
}

void* MemoryLibrary::Symbol(const char* name) const {
  void* address = dlsym(handle_, name);  // searches the library's dependencies as well
  if (!address) return nullptr;
  link_map* own = nullptr;
  link_map* holder = nullptr;
  Dl_info info;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0) return nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) return nullptr;
  return holder == own ? address : nullptr;
}

}  // namespace engine::hotupdate
