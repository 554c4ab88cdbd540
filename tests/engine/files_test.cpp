/*
 * Drives the platform layer's Win32-style file calls on real ext4 volumes and checks the outcome
 * from the other side, with plain Linux calls. The fixture mounts a volume and enters it in the
 * drive table, so that a path such as E:\held and Linux("held") name the same file. Overlapped
 * transfers follow one order: open, bind to the completion port, queue, take the packet, close.
 * Failures are told by the return value and the thread's last error, which the tests read before
 * another platform call can replace it.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/file_time.h"
#include "platform/memory.h"
#include "tests/support/loop_volume.h"
#include "tests/support/scoped_drives.h"

namespace platform {
namespace {

constexpr std::uint32_t kLongWaitMs = 30000;  // liveness only

// Gives the same bytes for the same seed, so a failing run can be repeated. Two sizes with one
// seed share their beginning: the shorter pattern is a prefix of the longer one.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator, which works modulo 2^32,
    // repeat after very few steps.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::int64_t RoundUp(std::int64_t size, std::uint32_t sector) {
  // The sum is done in 64 bits. With 512-byte sectors 1000 becomes 1511 / 512 * 512 = 1024, while
  // 0 and exact multiples stay as they are.
  return (size + sector - 1) / sector * sector;
}

// True when some descriptor of this process has `path` open with O_DIRECT.
bool OpenDirect(const std::string& path) {
  // The links under /proc/self/fd show resolved paths, so a path through a symbolic link would
  // match none of them. The file must exist, or canonical throws.
  const std::string canonical = std::filesystem::canonical(path);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor may be gone by the time its link is read; the error then leaves an empty path,
    // which matches nothing.
    if (std::filesystem::read_symlink(entry.path(), error) != canonical) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    while (info >> key) {
      // The file is a run of "key: value" pairs read word by word; values pass through this test
      // too and are skipped like the other keys.
      if (key != "flags:") continue;
      std::string octal;
      info >> octal;
      // The kernel prints the flags in octal, hence base 8; read as decimal, the bit test would
      // look at the wrong bits.
      if (std::stoul(octal, nullptr, 8) & O_DIRECT) return true;
    }
  }
  return false;
}

// Each test gets a fresh ext4 volume, with 512- or 4096-byte sectors, as drive E.
class VolumeFilesTest : public testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    // Skipping or failing in SetUp keeps the test body from running, so the bodies can use volume_
    // without checking it.
    if (!testing_support::LoopVolume::Available()) GTEST_SKIP() << "no loop volumes here";
    testing_support::LoopVolume::Options options;
    options.sector_size = sector();
    volume_ = std::make_unique<testing_support::LoopVolume>(options);
    ASSERT_TRUE(volume_->ok()) << volume_->error();
    // The sector size given here is the one the volume was made with; the tests round their direct
    // transfers to it.
    drives_.Put(u'E', volume_->mount_point(), sector());
  }

  unsigned sector() const { return GetParam(); }
  std::string Linux(const std::string& relative) const {
    return volume_->mount_point() + "/" + relative;
  }

  void Write(const std::string& relative, const std::string& bytes) const {
    // The stream is a temporary, closed at the end of the statement, so the bytes have left its
    // buffer before the next call opens the file. The parent folder must exist already.
    std::ofstream(Linux(relative), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Linux(relative), std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a comparison with non-empty
    // content also notices a missing file.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs one overlapped transfer on `port` and waits for its packet.
  static bool Transfer(const PortPtr& port, Handle file, bool write, void* buffer,
                       std::uint32_t bytes, std::int64_t offset, std::uint32_t* moved) {
    // Lives on the stack, which holds only because the function waits for the packet before
    // returning: the transfer refers to it until then.
    Overlapped ov;
    ov.Offset = static_cast<std::uint32_t>(offset);
    // The 64-bit offset travels in two halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
    // OffsetHigh 1.
    ov.OffsetHigh = static_cast<std::uint32_t>(offset >> 32);
    const bool queued =
        write ? WriteFile(file, buffer, bytes, &ov) : ReadFile(file, buffer, bytes, &ov);
    // A transfer that was refused at once is taken to post no packet, and waiting for one would
    // cost the whole time-out.
    if (!queued) return false;
    CompletionPacket packet;
    const bool ok = port->Take(kLongWaitMs, &packet);
    // Holds while one transfer at a time is in flight on the port; a packet left over from an
    // earlier one would show here.
    EXPECT_EQ(packet.Ov, &ov);
    // Filled in for a failed transfer as well; callers that do not need the count pass null.
    if (moved) *moved = packet.Bytes;
    return ok;
  }

  // Members are destroyed in reverse order: the port first, then the drive table, and the volume
  // last, after everything that refers to it.
  std::unique_ptr<testing_support::LoopVolume> volume_;
  testing_support::ScopedFakeDrives drives_;
  PortPtr port_ = CompletionPort::Create();
};

// Runs every TEST_P below twice, because a size or offset that is aligned for 512-byte sectors may
// not be for 4096.
INSTANTIATE_TEST_SUITE_P(Sectors, VolumeFilesTest, testing::Values(512u, 4096u));

// A destination file as the copy writes it: created exclusively, pre-sized, written in whole
// sectors with direct I/O, cut to its true size, given its times and attributes.
TEST_P(VolumeFilesTest, CopiedFileComesOutExact) {
  // Both fractions are whole multiples of 100 ns, the tick of a FileTime, so the times read back
  // can be compared exactly. The access time's fraction is a single tick, which any coarser
  // rounding would lose.
  const FileTime last_write = FileTimeFromUnix(981173106, 123456700);  // 2001-02-03 04:05:06.1234567
  const FileTime last_access = FileTimeFromUnix(1600000000, 100);
  constexpr std::uint32_t kBlock = 1 << 20;
  auto* buffer = static_cast<char*>(VirtualAlloc(kBlock));
  ASSERT_NE(buffer, nullptr);
  // Covers an empty file, both sides of a sector boundary and a file of several blocks. With
  // 512-byte sectors these are 0, 1, 511, 512, 1553 and 2097157 bytes.
  const std::int64_t sizes[] = {0, 1, sector() - 1, sector(), 3 * sector() + 17,
                                2 * kBlock + 5};
  for (std::int64_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string name = "copy" + std::to_string(size);
    const std::u16string path = u"E:\\" + std::u16string(name.begin(), name.end());
    const std::string content = Pattern(static_cast<std::size_t>(size), 7);
    const Handle file = CreateFile(path, GENERIC_WRITE, 0, CREATE_NEW,
                                   FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED);
    ASSERT_NE(file, kInvalidHandle) << GetLastError();
    // Asks the kernel whether the unbuffered flag really became direct I/O; the content checks
    // alone would also pass with buffered writes.
    EXPECT_TRUE(OpenDirect(Linux(name)));
    ASSERT_TRUE(BindToPort(file, port_));
    // An empty file rounds to 0: both cuts then set length 0 and the write loop does not run.
    const std::int64_t rounded = RoundUp(size, sector());
    ASSERT_TRUE(SetFilePointer(file, rounded));
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(std::filesystem::file_size(Linux(name)), static_cast<std::uintmax_t>(rounded));
    for (std::int64_t offset = 0; offset < rounded; offset += kBlock) {
      // For 2097157 bytes and 512-byte sectors rounded is 2097664, giving two transfers of 1 MiB
      // and a last one of 512 bytes.
      const auto bytes = static_cast<std::uint32_t>(std::min<std::int64_t>(kBlock, rounded - offset));
      // Clears what the previous block left, so that the padding after the last bytes is zeros.
      std::memset(buffer, 0, kBlock);
      // The last block may hold less than it writes: 5 bytes of 512 in the example above. The
      // count stays positive because offsets are sector multiples, and one below the rounded size
      // is also below the true size.
      content.copy(buffer, std::min<std::int64_t>(bytes, size - offset), offset);
      std::uint32_t moved = 0;
      ASSERT_TRUE(Transfer(port_, file, true, buffer, bytes, offset, &moved)) << GetLastError();
      EXPECT_EQ(moved, bytes);
    }
    // The cut must come after the last write, since whole-sector writes would carry the file past
    // its true end again.
    ASSERT_TRUE(SetFilePointer(file, size));
    ASSERT_TRUE(SetEndOfFile(file));
    // Set after the writes and the cut, which both change the modification time. A zero time means
    // leave it alone, here the creation time.
    ASSERT_TRUE(SetFileTime(file, 0, last_access, last_write));
    ASSERT_TRUE(CloseHandle(file));
    ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));

    struct stat info;
    ASSERT_EQ(stat(Linux(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    FileAttributeData data;
    ASSERT_TRUE(GetFileAttributesEx(path, &data));
    // Read-only is expected by itself, without the archive bit that the same file reports further
    // down once it is writable again.
    EXPECT_EQ(data.Attributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(data.Size, size);
    EXPECT_EQ(data.Times.LastWrite, last_write);
    EXPECT_EQ(data.Times.LastAccess, last_access);
    EXPECT_NE(data.Times.Creation, 0u);
    EXPECT_EQ(Read(name), content);  // after the times: reading may update the access time

    ASSERT_TRUE(SetFileAttributes(path, 0));
    EXPECT_EQ(GetFileAttributes(path), FILE_ATTRIBUTE_ARCHIVE);
  }
  VirtualFree(buffer);
}

// The source reads whole sectors, past the end of a file whose size is no sector multiple.
TEST_P(VolumeFilesTest, SectorRoundedDirectReadReturnsTheFileBytes) {
  auto* buffer = static_cast<char*>(VirtualAlloc(1 << 20));
  ASSERT_NE(buffer, nullptr);
  // The last size rounds up to exactly 1 MiB, the whole buffer. With 512-byte sectors, 1000 is
  // read as 1024 and 1025 as 1536.
  const std::int64_t sizes[] = {1000, sector(), 2 * sector() + 1, (1 << 20) - 3};
  for (std::int64_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string name = "source" + std::to_string(size);
    const std::string content = Pattern(static_cast<std::size_t>(size), 3);
    Write(name, content);
    const Handle file = CreateFile(u"E:\\" + std::u16string(name.begin(), name.end()),
                                   GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED);
    ASSERT_NE(file, kInvalidHandle) << GetLastError();
    ASSERT_TRUE(BindToPort(file, port_));
    // Needed because each round uses the same seed: the previous, shorter content is a prefix of
    // this one, and stale bytes could pass for bytes just read.
    std::memset(buffer, 0x7F, 1 << 20);
    std::uint32_t moved = 0;
    const auto rounded = static_cast<std::uint32_t>(RoundUp(size, sector()));
    ASSERT_TRUE(Transfer(port_, file, false, buffer, rounded, 0, &moved)) << GetLastError();
    // The count is the file's true size and not the size asked for, such as 1000 for a read of
    // 1024; this is how a reader learns where the data ends.
    EXPECT_EQ(moved, size);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(size)), content);
    ASSERT_TRUE(Transfer(port_, file, false, buffer, sector(), rounded, &moved));
    EXPECT_EQ(moved, 0u);  // wholly past the end: success, nothing read
    EXPECT_TRUE(CloseHandle(file));
  }
  VirtualFree(buffer);
}

// Direct I/O wants aligned memory, offsets and sizes; a transfer that is not aligned still
// moves the right bytes.
TEST_P(VolumeFilesTest, UnalignedDirectTransfersStillMoveTheRightBytes) {
  // Three pages leave room for the largest shift: half a 4096-byte sector plus 4096 bytes ends at
  // 6144.
  auto* buffer = static_cast<char*>(VirtualAlloc(3 * 4096));
  ASSERT_NE(buffer, nullptr);
  const struct {
    std::size_t memory_offset;
    std::int64_t file_offset;
    std::uint32_t bytes;
  } cases[] = {{1, 0, 4096}, {0, 100, 4096}, {0, 0, 100}, {sector() / 2, sector(), sector()}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "unaligned" + std::to_string(n++);
    // The counter has already moved on, so case 0 is named unaligned0 and uses seed 1; each case
    // gets different bytes.
    const std::string content = Pattern(c.bytes, n);
    const Handle file = CreateFile(u"E:\\" + std::u16string(name.begin(), name.end()),
                                   GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                                   FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED);
    ASSERT_NE(file, kInvalidHandle) << GetLastError();
    ASSERT_TRUE(BindToPort(file, port_));
    content.copy(buffer + c.memory_offset, c.bytes);
    std::uint32_t moved = 0;
    ASSERT_TRUE(Transfer(port_, file, true, buffer + c.memory_offset, c.bytes, c.file_offset,
                         &moved)) << GetLastError();
    EXPECT_EQ(moved, c.bytes);
    // The buffer still holds what was just written; without clearing it, a read that moved nothing
    // would look right.
    std::memset(buffer, 0, 3 * 4096);
    ASSERT_TRUE(Transfer(port_, file, false, buffer + c.memory_offset, c.bytes, c.file_offset,
                         &moved)) << GetLastError();
    EXPECT_EQ(moved, c.bytes);
    EXPECT_EQ(std::string(buffer + c.memory_offset, c.bytes), content);
    EXPECT_TRUE(CloseHandle(file));
    // Checks the exact length too, so padding added to reach alignment would be noticed. The
    // second case must give 100 zero bytes and then 4096 of content; the third, 100 bytes and not
    // a whole sector.
    EXPECT_EQ(Read(name), std::string(static_cast<std::size_t>(c.file_offset), '\0') + content);
  }
  VirtualFree(buffer);
}

// Share mode 0 must refuse later opens whatever they offer to share themselves. Linux would let a
// second open through, so the refusal has to come from the platform layer.
TEST_P(VolumeFilesTest, ExclusiveWriterKeepsOtherOpensOut) {
  Write("held", "precious");
  const Handle writer =
      CreateFile(u"E:\\held", GENERIC_WRITE, 0, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING);
  ASSERT_NE(writer, kInvalidHandle) << GetLastError();
  const struct {
    const char* what;
    std::uint32_t access, share, disposition;
  } others[] = {
      {"second exclusive writer", GENERIC_WRITE, 0, CREATE_ALWAYS},
      {"reader", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING},
  };
  for (const auto& other : others) {
    // Clears the code of the previous case, which is the same one and would hide a call that
    // failed without setting it.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateFile(u"E:\\held", other.access, other.share, other.disposition, 0),
              kInvalidHandle) << other.what;
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << other.what;
  }
  EXPECT_EQ(Read("held"), "precious");  // the refused CREATE_ALWAYS did not truncate it
  ASSERT_TRUE(CloseHandle(writer));
  // The same opens now succeed, which shows that the held handle was the cause. Each is closed
  // before the next because the first is itself exclusive.
  for (const auto& other : others) {
    const Handle file = CreateFile(u"E:\\held", other.access, other.share, other.disposition, 0);
    EXPECT_NE(file, kInvalidHandle) << other.what;
    EXPECT_TRUE(CloseHandle(file));
  }
  // Readers that share do not keep each other out.
  const Handle a = CreateFile(u"E:\\held", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  const Handle b = CreateFile(u"E:\\held", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  EXPECT_NE(a, kInvalidHandle);
  EXPECT_NE(b, kInvalidHandle);
  EXPECT_NE(a, b);
  CloseHandle(a);
  CloseHandle(b);
}

TEST_P(VolumeFilesTest, ForceDirectoriesCreatesEveryMissingLevel) {
  ASSERT_TRUE(ForceDirectories(u"E:\\one\\two\\three"));
  struct stat info;
  ASSERT_EQ(stat(Linux("one/two/three").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the new
  // folders must have mode 0755.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);
  EXPECT_TRUE(ForceDirectories(u"E:\\one\\two\\three"));   // already there
  EXPECT_TRUE(ForceDirectories(u"E:\\one\\two\\four\\"));  // trailing backslash
  EXPECT_TRUE(std::filesystem::is_directory(Linux("one/two/four")));
  Write("one/file", "x");
  // A file in the middle of the path and a file at its end give different codes: the first means
  // the path leads nowhere, the second that the name is taken.
  EXPECT_FALSE(ForceDirectories(u"E:\\one\\file\\below"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(ForceDirectories(u"E:\\one\\file"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_P(VolumeFilesTest, FolderTimesAreSetThroughAFolderHandle) {
  ASSERT_TRUE(ForceDirectories(u"E:\\dated"));
  // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS; without it the open is refused, as the
  // "open a folder as a file" case of FailuresMapToTheirCodes expects.
  const Handle folder = CreateFile(u"E:\\dated", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(folder, kInvalidHandle) << GetLastError();
  FileAttributeData original;
  // Taken before the change, as the reference for the access time that must survive it.
  ASSERT_TRUE(GetFileAttributesEx(u"E:\\dated", &original));
  const FileTime last_write = FileTimeFromUnix(1234567890, 500);
  ASSERT_TRUE(SetFileTime(folder, 0, 0, last_write));  // access time left as it was
  ASSERT_TRUE(CloseHandle(folder));
  FileAttributeData data;
  ASSERT_TRUE(GetFileAttributesEx(u"E:\\dated", &data));
  EXPECT_EQ(data.Attributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(data.Times.LastWrite, last_write);
  EXPECT_EQ(data.Times.LastAccess, original.Times.LastAccess);
}

TEST_P(VolumeFilesTest, ListingShowsEveryNameTheProgramCanExpress) {
  ASSERT_TRUE(ForceDirectories(u"E:\\list\\sub"));
  Write("list/plain.txt", "12345");
  // The lone byte 0xE9 is not valid UTF-8 and yet a legal Linux file name, so the listing needs a
  // way to express it.
  const std::string latin1_name = "caf\xE9.bin";  // not UTF-8
  Write("list/" + latin1_name, "abc");
  Write("list/back\\slash", "hidden");
  ASSERT_EQ(symlink("sub", Linux("list/link_to_sub").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Linux("list/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Linux("list/pipe").c_str(), 0644), 0);

  std::map<std::u16string, FindData> found;
  FindData data;
  const Handle find = FindFirstFile(u"E:\\list\\*", &data);
  ASSERT_NE(find, kInvalidHandle) << GetLastError();
  // The first entry arrives with the handle itself, so it is stored before FindNextFile is asked
  // for another.
  do {
    EXPECT_FALSE(found.count(data.Name));
    found[data.Name] = data;
  } while (FindNextFile(find, &data));
  // FindNextFile returns false both at the end and on a failure; this code is what tells a
  // complete listing from a broken one.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_FALSE(FindNextFile(find, &data));
  EXPECT_TRUE(FindClose(find));
  // Reaching the end leaves the handle open, and closing it makes it invalid, so the same call now
  // fails with another code.
  EXPECT_FALSE(FindNextFile(find, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A byte that cannot be decoded becomes the lone surrogate 0xDC00 plus the byte: 0xE9 gives
  // 0xDCE9. A backslash, 0x5C, gives 0xDC5C in the same way.
  const std::u16string latin1 = u"caf\xDCE9.bin";
  // Three regular files, one folder, two links and the pipe: the entries "." and ".." are not
  // listed.
  ASSERT_EQ(found.size(), 7u);
  // A backslash inside a name is escaped, not a separator: the name is listed whole.
  EXPECT_EQ(found[u"back\xDC5C" u"slash"].Size, 6);
  EXPECT_EQ(found[u"plain.txt"].Attributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(found[u"plain.txt"].Size, 5);
  EXPECT_EQ(found[u"sub"].Attributes, FILE_ATTRIBUTE_DIRECTORY);
  // Links are described as what they lead to, and marked as links; the caller tells a link
  // that leads nowhere and what is neither a file nor a folder.
  EXPECT_EQ(found[u"link_to_sub"].Attributes,
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(found[u"dangling"].Attributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_OFFLINE);
  EXPECT_EQ(found[u"pipe"].Attributes, FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(found.count(latin1));
  EXPECT_EQ(found[latin1].Size, 3);
  EXPECT_NE(found[latin1].Times.LastWrite, 0u);

  // The decoded name leads back to the same bytes on disk.
  const Handle file = CreateFile(u"E:\\list\\" + latin1, GENERIC_READ, FILE_SHARE_READ,
                                 OPEN_EXISTING, 0);
  EXPECT_NE(file, kInvalidHandle) << GetLastError();
  CloseHandle(file);
  ASSERT_TRUE(DeleteFile(u"E:\\list\\" + latin1));
  EXPECT_FALSE(std::filesystem::exists(Linux("list/" + latin1_name)));

  // With no "." entry to return, an empty folder has no first file and the search fails. The code
  // tells it from a missing folder, so callers must not take every failure for an error.
  EXPECT_EQ(FindFirstFile(u"E:\\list\\sub\\*", &data), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);  // empty folder
  EXPECT_EQ(FindFirstFile(u"E:\\list\\missing\\*", &data), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  const Handle root = FindFirstFile(u"E:\\*", &data);  // the volume's own root
  EXPECT_NE(root, kInvalidHandle) << GetLastError();
  FindClose(root);
}

TEST_P(VolumeFilesTest, FailuresMapToTheirCodes) {
  ASSERT_TRUE(ForceDirectories(u"E:\\full\\inner"));
  Write("full/file", "x");
  ASSERT_TRUE(ForceDirectories(u"E:\\empty"));
  Write("readonly", "r");
  // Linux judges a deletion by the folder's permissions and not by the file's, so the refusal
  // expected below has to come from the platform layer.
  ASSERT_TRUE(SetFileAttributes(u"E:\\readonly", FILE_ATTRIBUTE_READONLY));
  const Handle reader = CreateFile(u"E:\\full\\file", GENERIC_READ, FILE_SHARE_READ,
                                   OPEN_EXISTING, 0);
  // 300 characters exceed the 255 bytes that ext4 allows for one name.
  const std::u16string too_long = u"E:\\" + std::u16string(300, u'n');
  const struct {
    const char* what;
    // Plain function pointers need lambdas that capture nothing, so what the cases share is passed
    // as arguments.
    bool (*call)(Handle reader, const std::u16string& too_long);
    ErrorCode error;  // ERROR_SUCCESS: the call succeeds
  } cases[] = {
      {"delete missing file", [](Handle, const std::u16string&) { return DeleteFile(u"E:\\nope"); },
       ERROR_FILE_NOT_FOUND},
      {"delete in missing folder",
       [](Handle, const std::u16string&) { return DeleteFile(u"E:\\nodir\\nope"); },
       ERROR_PATH_NOT_FOUND},
      {"delete a folder", [](Handle, const std::u16string&) { return DeleteFile(u"E:\\empty"); },
       ERROR_ACCESS_DENIED},
      {"remove missing folder",
       [](Handle, const std::u16string&) { return RemoveDirectory(u"E:\\nodir"); },
       ERROR_FILE_NOT_FOUND},
      {"remove folder with files",
       [](Handle, const std::u16string&) { return RemoveDirectory(u"E:\\full"); },
       ERROR_DIR_NOT_EMPTY},
      {"create existing file",
       [](Handle, const std::u16string&) {
         // The open reader would also justify a sharing violation; with CREATE_NEW the existing
         // name must be reported instead.
         return CreateFile(u"E:\\full\\file", GENERIC_WRITE, 0, CREATE_NEW, 0) != kInvalidHandle;
       },
       ERROR_FILE_EXISTS},
      {"open missing file",
       [](Handle, const std::u16string&) {
         return CreateFile(u"E:\\full\\nope", GENERIC_READ, 0, OPEN_EXISTING, 0) != kInvalidHandle;
       },
       ERROR_FILE_NOT_FOUND},
      {"create in missing folder",
       [](Handle, const std::u16string&) {
         // Linux gives one error, ENOENT, for a missing file and for a missing folder above it;
         // callers here get two different codes.
         return CreateFile(u"E:\\nodir\\f", GENERIC_WRITE, 0, CREATE_NEW, 0) != kInvalidHandle;
       },
       ERROR_PATH_NOT_FOUND},
      {"open a folder as a file",
       [](Handle, const std::u16string&) {
         return CreateFile(u"E:\\empty", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0) !=
                kInvalidHandle;
       },
       ERROR_ACCESS_DENIED},
      {"attributes of missing file",
       [](Handle, const std::u16string&) {
         return GetFileAttributes(u"E:\\nope") != INVALID_FILE_ATTRIBUTES;
       },
       ERROR_FILE_NOT_FOUND},
      {"drive not in the table",
       [](Handle, const std::u16string&) { return DeleteFile(u"Q:\\file"); },
       ERROR_PATH_NOT_FOUND},
      {"malformed path", [](Handle, const std::u16string&) { return DeleteFile(u"relative"); },
       ERROR_INVALID_NAME},
      {"name too long",
       [](Handle, const std::u16string& name) {
         return CreateFile(name, GENERIC_WRITE, 0, CREATE_NEW, 0) != kInvalidHandle;
       },
       ERROR_FILENAME_EXCED_RANGE},
      {"cut a file opened for reading",
       [](Handle file, const std::u16string&) { return SetEndOfFile(file); },
       ERROR_ACCESS_DENIED},
      {"delete a read-only file",
       [](Handle, const std::u16string&) { return DeleteFile(u"E:\\readonly"); },
       ERROR_ACCESS_DENIED},
      {"remove empty folder",
       [](Handle, const std::u16string&) { return RemoveDirectory(u"E:\\empty"); },
       ERROR_SUCCESS},
  };
  // The cases share one volume and run in order: removing the empty folder comes last because
  // earlier cases still need it.
  for (const auto& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.call(reader, too_long), c.error == ERROR_SUCCESS) << c.what;
    // For the case that succeeds this also checks that the call leaves the cleared last error at
    // ERROR_SUCCESS.
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  CloseHandle(reader);
}

TEST_P(VolumeFilesTest, ReadOnlyVolumeRefusesWritesAsWriteProtected) {
  // Must be written before the remount, after which the volume takes no new file.
  Write("kept", "k");
  ASSERT_TRUE(testing_support::RunCommand("mount -o remount,ro " + volume_->mount_point()));
  EXPECT_EQ(CreateFile(u"E:\\new", GENERIC_WRITE, 0, CREATE_NEW, 0), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_FALSE(DeleteFile(u"E:\\kept"));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  // Reading must keep working, direct I/O included, so that a write-protected drive can still
  // serve as a source.
  const Handle source = CreateFile(u"E:\\kept", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_FLAG_NO_BUFFERING);
  EXPECT_NE(source, kInvalidHandle) << GetLastError();
  CloseHandle(source);
}

TEST_P(VolumeFilesTest, FullVolumeReportsDiskFull) {
  // A second, small volume is used so that a few blocks are enough to fill it.
  testing_support::LoopVolume::Options options;
  options.size_bytes = 8 << 20;
  options.sector_size = sector();
  testing_support::LoopVolume small(options);
  ASSERT_TRUE(small.ok()) << small.error();
  drives_.Put(u'F', small.mount_point(), sector());

  const Handle presized = CreateFile(u"F:\\presized", GENERIC_WRITE, 0, CREATE_NEW,
                                     FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED);
  ASSERT_NE(presized, kInvalidHandle) << GetLastError();
  ASSERT_TRUE(SetFilePointer(presized, 64 << 20));
  // A plain truncate would succeed here by making a sparse 64 MiB file on the 8 MiB volume. The
  // refusal lets a copy learn before its first write that the file does not fit.
  EXPECT_FALSE(SetEndOfFile(presized));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  ASSERT_TRUE(CloseHandle(presized));
  // Gives back whatever the refused file may hold before the volume is filled by writing.
  ASSERT_TRUE(DeleteFile(u"F:\\presized"));

  const Handle file = CreateFile(u"F:\\filler", GENERIC_WRITE, 0, CREATE_NEW,
                                 FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED);
  ASSERT_NE(file, kInvalidHandle) << GetLastError();
  ASSERT_TRUE(BindToPort(file, port_));
  constexpr std::uint32_t kBlock = 1 << 20;
  void* buffer = VirtualAlloc(kBlock);
  ASSERT_NE(buffer, nullptr);
  std::int64_t offset = 0;
  bool failed = false;
  // This file is not pre-sized, so the space runs out during a transfer. The file system's own
  // data takes part of the 8 MiB, and the ninth block, at offset 8 MiB, cannot fit in any case.
  for (int block = 0; block < 9 && !failed; ++block, offset += kBlock)
    failed = !Transfer(port_, file, true, buffer, kBlock, offset, nullptr);
  EXPECT_TRUE(failed) << "an 8 MiB volume took 9 MiB";
  // The code of an overlapped write that failed must come through the port to the thread that took
  // its packet.
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(CloseHandle(file));
  VirtualFree(buffer);
}

}  // namespace
}  // namespace platform
