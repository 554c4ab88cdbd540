// The attributes, times and size of a file as the program sees them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/files.h"

namespace platform {

// Folders are FILE_ATTRIBUTE_DIRECTORY only: their write bits stay as they are, since a
// read-only folder on Linux would refuse the files copied into it. Files are READONLY when the
// owner may not write them, else ARCHIVE; a link read as itself adds REPARSE_POINT, and a FIFO,
// a socket or a device node DEVICE.
std::uint32_t AttributesFromMode(mode_t mode);

// Reads the entry `name` relative to the folder `folder_fd` (AT_FDCWD for a full path),
// following symbolic links unless `flags` holds AT_SYMLINK_NOFOLLOW (AT_EMPTY_PATH with "" reads
// folder_fd itself). The creation time is the file system's birth time where it keeps one,
// else the last write time. Returns 0 or the errno of the failure.
int StatEntry(int folder_fd, const char* name, FileAttributeData* data, int flags = 0);

// The errno of a refused change of the mode of the file `info` describes. EPERM reads as
// EOPNOTSUPP where it cannot be about permission, the caller owning the file or being root:
// then the file system's driver keeps no modes (FAT and NTFS sticks through some FUSE drivers).
int ModeChangeError(const struct stat& info, int error);

}  // namespace platform
