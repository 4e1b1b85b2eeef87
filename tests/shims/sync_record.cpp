// A library preloaded into a child process (LD_PRELOAD) that writes down, in the order the
// program makes them, the calls that put a file's bytes on the disk and the renames, into
// the file the environment variable QUENDAL_SYNC_RECORD names. Files are named by device
// and inode, so that a nameless temporary file is known again once it has a name:
//   "sync <dev>:<ino> <size> <path>"       after an fsync or fdatasync went through (the
//                                          path the file had then);
//   "rename <dev>:<ino> <size> <new path>" after a rename went through (what was renamed).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void record(const char* line) {
  const char* path = std::getenv("QUENDAL_SYNC_RECORD");
  if (!path) return;
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line, std::strlen(line));
  ::close(fd);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void recordSync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = ::readlink(self, path, sizeof path - 1);
  path[n < 0 ? 0 : n] = '\0';
  char line[4300];
  std::snprintf(line, sizeof line, "sync %llu:%llu %lld %s\n", (unsigned long long)st.st_dev,
                (unsigned long long)st.st_ino, (long long)st.st_size, path);
  record(line);
}

// What is about to be renamed; false when it cannot be looked at.
bool lookAt(int dirfd, const char* path, struct stat& st) {
  return ::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void recordRename(const struct stat& st, int dirfd, const char* newPath) {
  char folder[4096] = "";
  if (newPath[0] != '/' && dirfd != AT_FDCWD) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", dirfd);
    const ssize_t n = ::readlink(self, folder, sizeof folder - 2);
    if (n < 0) return;
    folder[n] = '/';
    folder[n + 1] = '\0';
  }
  char line[8400];
  std::snprintf(line, sizeof line, "rename %llu:%llu %lld %s%s\n", (unsigned long long)st.st_dev,
                (unsigned long long)st.st_ino, (long long)st.st_size, folder, newPath);
  record(line);
}

}  // namespace

extern "C" {

int fsync(int fd) noexcept {
  const int result = next<int (*)(int)>("fsync")(fd);
  if (result == 0) recordSync(fd);
  return result;
}

int fdatasync(int fd) noexcept {
  const int result = next<int (*)(int)>("fdatasync")(fd);
  if (result == 0) recordSync(fd);
  return result;
}

int rename(const char* oldPath, const char* newPath) noexcept {
  struct stat st {};
  const bool seen = lookAt(AT_FDCWD, oldPath, st);
  const int result = next<int (*)(const char*, const char*)>("rename")(oldPath, newPath);
  if (result == 0 && seen) recordRename(st, AT_FDCWD, newPath);
  return result;
}

int renameat(int oldDir, const char* oldPath, int newDir, const char* newPath) noexcept {
  struct stat st {};
  const bool seen = lookAt(oldDir, oldPath, st);
  const int result = next<int (*)(int, const char*, int, const char*)>("renameat")(oldDir, oldPath,
                                                                                   newDir, newPath);
  if (result == 0 && seen) recordRename(st, newDir, newPath);
  return result;
}

int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
              unsigned flags) noexcept {
  struct stat st {};
  const bool seen = lookAt(oldDir, oldPath, st);
  const int result = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
      oldDir, oldPath, newDir, newPath, flags);
  if (result == 0 && seen) recordRename(st, newDir, newPath);
  return result;
}

}  // extern "C"
