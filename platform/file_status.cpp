// The attributes, times and size of a file from statx.
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/eintr.h"
#include "platform/file_time.h"

namespace platform {
namespace {

// Translates what statx reports into the program's attribute bits, file times and size, and picks
// the errno for a refused mode change. StatEntry hands its errno back and leaves the thread's last
// error to the caller.
FileTime FromStatx(const struct statx_timestamp& stamp) {
  return FileTimeFromUnix(stamp.tv_sec, stamp.tv_nsec);
}

}  // namespace

std::uint32_t AttributesFromMode(mode_t mode) {
  if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY;
  const std::uint32_t kind = S_ISREG(mode)   ? 0
                             : S_ISLNK(mode) ? FILE_ATTRIBUTE_REPARSE_POINT
                                             : FILE_ATTRIBUTE_DEVICE;
  return kind | ((mode & S_IWUSR) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_READONLY);
}

int StatEntry(int folder_fd, const char* name, FileAttributeData* data, int flags) {
  struct statx info;
  // On failure *data is left as it was.
  if (RetryOnEintr([&] {
        return statx(folder_fd, name, AT_STATX_SYNC_AS_STAT | flags, STATX_BASIC_STATS | STATX_BTIME,
                     &info);
      }) != 0)
    return errno;
  data->Attributes = AttributesFromMode(info.stx_mode);
  data->Times.LastWrite = FromStatx(info.stx_mtime);
  data->Times.LastAccess = FromStatx(info.stx_atime);
  // The mask says whether the birth time was really filled in; LastWrite must already be set here,
  // as it is the fallback.
  data->Times.Creation =
      (info.stx_mask & STATX_BTIME) ? FromStatx(info.stx_btime) : data->Times.LastWrite;
  data->Size = S_ISDIR(info.stx_mode) ? 0 : static_cast<std::int64_t>(info.stx_size);
  return 0;
}

int ModeChangeError(const struct stat& info, int error) {
  const uid_t caller = geteuid();
  // With EPERM, the owner or root gets EOPNOTSUPP, which ErrorFromErrno turns into
  // ERROR_NOT_SUPPORTED; another user keeps EPERM and so ERROR_ACCESS_DENIED.
  return error == EPERM && (info.st_uid == caller || caller == 0) ? EOPNOTSUPP : error;
}

}  // namespace platform
