/*
 * Checks the drive tables through the interface they share, once on a fake table filled by Put and
 * Remove and once on the Linux table read from the machine's mounts. The fake tests settle naming,
 * path lookup, identity and concurrent reading without a device, while the loop tests mount real
 * file systems and compare what the table says with how the volume was made. In both tables
 * ListDrives is the call that takes in changes and settles TableChanged, so the loop tests list
 * after mounting and before asking about the place. Most lookups take a mount point and not a
 * name, and NameAt turns the one into the other.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/drive_names.h"
#include "platform/errors.h"
#include "platform/volume_probe.h"
#include "tests/support/loop_volume.h"
#include "tests/support/proceso.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using testing_support::LoopVolume;
using testing_support::RunCommand;

// ---- The fake table ----

FakeDrive MakeFake(char16_t letter, const std::string& directory) {
  // Only the letter and the directory vary; the other values are fixed, and the tests compare with
  // them. Readable is not set here, and its default lets GetVolumeInformation succeed. A test that
  // needs another type, label or serial changes the field before calling Put.
  FakeDrive drive;
  drive.Letter = letter;
  drive.Directory = directory;
  drive.Label = u"FAKE";
  drive.Serial = 0x12345678;
  drive.Type = DRIVE_REMOVABLE;
  drive.SectorSize = 4096;
  return drive;
}

// The names of a listing, in its order.
std::vector<std::u16string> Names(const std::vector<DriveEntry>& list) {
  // The order of the listing is kept, so a comparison with the result checks the sorting as well
  // as the members.
  std::vector<std::u16string> names;
  for (const DriveEntry& drive : list) names.push_back(drive.Name);
  return names;
}

TEST(FakeDrivesTest, ListFollowsPutAndRemove) {
  auto drives = MakeFakeDrives();
  EXPECT_TRUE(drives->ListDrives().empty());
  drives->Put(MakeFake(u'E', "/tmp"));
  drives->Put(MakeFake(u'C', "/"));
  // E was put before C and still comes second, so the order follows the names and not the order of
  // the calls.
  EXPECT_EQ(Names(drives->ListDrives()), (std::vector<std::u16string>{u"C", u"E"}));
  drives->Remove(u"C");
  EXPECT_EQ(Names(drives->ListDrives()), std::vector<std::u16string>{u"E"});
  drives->Put(MakeFake(u'Z', "/tmp/"));
  const std::vector<DriveEntry> list = drives->ListDrives();
  ASSERT_EQ(Names(list), (std::vector<std::u16string>{u"E", u"Z"}));
  EXPECT_EQ(list[1].MountPoint, "/tmp");  // listed without the trailing slash
}

TEST(DriveNamesTest, SequenceGoesOnAfterZWithoutGaps) {
  // One letter covers indexes 0 to 25 and two letters the next 26 * 26 = 676, which are 26 to 701,
  // so 702 is the first name of three letters. This is not plain base 26, where A would be a zero
  // and could not lead: 26 gives AA, not BA.
  const struct {
    std::size_t index;
    std::u16string name;
  } cases[] = {{0, u"A"},   {2, u"C"},    {25, u"Z"},   {26, u"AA"},  {27, u"AB"},
               {51, u"AZ"}, {52, u"BA"},  {701, u"ZZ"}, {702, u"AAA"}};
  for (const auto& c : cases) EXPECT_EQ(DriveNameAt(c.index), c.name) << c.index;
}

// More drives than C to Z can name: unnamed drives are named like the Linux table names
// volumes, and a drive keeps its name while the others come and go.
TEST(FakeDrivesTest, UnnamedDrivesGoOnFromZToAAAndKeepTheirNames) {
  auto drives = MakeFakeDrives();
  std::vector<std::string> directories = {"/"};
  // With "/" on C, stick 0 gets D, stick 2 gets F and stick 22 gets Z. Stick 23 goes on with AA,
  // so stick 24 is AB and stick 29 is AG. The removals further down rely on these pairs.
  for (int i = 0; i < 30; ++i) directories.push_back("/media/hub/" + std::to_string(i));
  std::map<std::string, std::u16string> given;
  // An empty name leaves the choice to the table, and Put returns the name it chose. The map keeps
  // that name by directory for the comparison after the removals.
  for (const std::string& directory : directories)
    given[directory] = drives->Put({u"", directory, u"STICK", 1, DRIVE_REMOVABLE, 512, true});

  // One name for "/", 23 from D to Z and 7 from AA to AG make 31, one for each directory. Z stands
  // before AA here, so the listing puts shorter names first; a plain string comparison would place
  // AA ahead of C.
  std::vector<std::u16string> expected = {u"C"};
  for (char16_t letter = u'D'; letter <= u'Z'; ++letter) expected.push_back({letter});
  for (char16_t letter = u'A'; letter <= u'G'; ++letter) expected.push_back({u'A', letter});
  std::vector<DriveEntry> list = drives->ListDrives();
  ASSERT_EQ(Names(list), expected);
  for (std::size_t i = 0; i < directories.size(); ++i) {
    EXPECT_EQ(list[i].MountPoint, directories[i]);
    EXPECT_EQ(given[directories[i]], expected[i]);
    std::string mount_point;
    ASSERT_TRUE(drives->MountPoint(expected[i], &mount_point));
    EXPECT_EQ(mount_point, directories[i]);
  }

  // F and AB pulled out; a new stick takes the first free name, the AB stick its own back, and
  // the F stick, whose name is taken now, the first free one after AG.
  drives->Remove(u"F");
  drives->Remove(u"ab");
  EXPECT_EQ(drives->Put({u"", "/media/hub/new", u"", 2, DRIVE_REMOVABLE, 512, true}), u"F");
  EXPECT_EQ(drives->Put({u"", "/media/hub/24", u"", 3, DRIVE_REMOVABLE, 512, true}), u"AB");
  EXPECT_EQ(drives->Put({u"", "/media/hub/2", u"", 4, DRIVE_REMOVABLE, 512, true}), u"AH");
  // Put again where it is: replaced, same name.
  EXPECT_EQ(drives->Put({u"", "/media/hub/29", u"AGAIN", 5, DRIVE_REMOVABLE, 512, true}), u"AG");
  list = drives->ListDrives();
  // Of 31 drives two were removed and three came in, at new, 24 and 2, which leaves 32. The Put at
  // 29 replaced a drive already there and adds nothing to the count.
  ASSERT_EQ(list.size(), directories.size() + 1);
  EXPECT_EQ(list.back().Name, u"AH");
  for (const DriveEntry& drive : list) {
    // These two cannot be compared with the map: new was never in it, and stick 2 went from F to
    // AH. The others must still have their first name, AB included.
    if (drive.MountPoint == "/media/hub/new" || drive.MountPoint == "/media/hub/2") continue;
    EXPECT_EQ(drive.Name, given[drive.MountPoint]) << drive.MountPoint;
  }
  std::u16string label;
  // A null pointer is accepted for a value the caller does not want. The label read back shows
  // that putting a drive at the same directory replaces its data and not just keeps its name.
  ASSERT_TRUE(drives->GetVolumeInformation("/media/hub/29", &label, nullptr));
  EXPECT_EQ(label, u"AGAIN");
}

TEST(FakeDrivesTest, ReportsTheIdentityGiven) {
  auto drives = MakeFakeDrives();
  FakeDrive e = MakeFake(u'E', "/tmp");
  e.Type = DRIVE_FIXED;
  drives->Put(e);
  EXPECT_EQ(drives->GetDriveType("/tmp"), DRIVE_FIXED);
  // Lookups take the directory with or without its trailing slash. A directory that holds no drive
  // is answered by a type of its own, DRIVE_NO_ROOT_DIR, so callers have to compare with that
  // value.
  EXPECT_EQ(drives->GetDriveType("/tmp/"), DRIVE_FIXED);
  EXPECT_EQ(drives->GetDriveType("/nowhere"), DRIVE_NO_ROOT_DIR);
  std::u16string name;
  std::uint32_t serial = 0, sector = 0;
  ASSERT_TRUE(drives->GetVolumeInformation("/tmp", &name, &serial));
  EXPECT_EQ(name, u"FAKE");
  EXPECT_EQ(serial, 0x12345678u);
  ASSERT_TRUE(drives->GetDiskFreeSpace("/tmp", &sector));
  EXPECT_EQ(sector, 4096u);
  std::string directory;
  ASSERT_TRUE(drives->MountPoint(u"E", &directory));
  EXPECT_EQ(directory, "/tmp");
  // Drive names are found whatever their case: e reaches the drive listed as E.
  ASSERT_TRUE(drives->MountPoint(u"e", &directory));
  EXPECT_FALSE(drives->MountPoint(u"Q", &directory));
  // The last error is cleared first, so that a nonzero value afterwards can only have been set by
  // the failing call and is not left over from an earlier one.
  SetLastError(0);
  EXPECT_FALSE(drives->GetVolumeInformation("/nowhere", &name, &serial));
  EXPECT_NE(GetLastError(), 0u);
}

TEST(FakeDrivesTest, UnreadableVolumeFailsVolumeInformation) {
  auto drives = MakeFakeDrives();
  FakeDrive e = MakeFake(u'E', "/tmp");
  // Being listed and being readable are separate states. Code that takes a drive from ListDrives
  // must still be ready for GetVolumeInformation to fail on it.
  e.Readable = false;
  drives->Put(e);
  std::u16string name;
  std::uint32_t serial = 0;
  SetLastError(0);
  EXPECT_FALSE(drives->GetVolumeInformation("/tmp", &name, &serial));
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(Names(drives->ListDrives()), std::vector<std::u16string>{u"E"});  // still listed
}

TEST(FakeDrivesTest, FreeSpaceComesFromTheDirectory) {
  auto drives = MakeFakeDrives();
  drives->Put(MakeFake(u'E', "/tmp"));
  std::int64_t free_bytes = -1, total = -1;
  ASSERT_TRUE(drives->GetDiskFreeSpaceEx("/tmp", &free_bytes, &total));
  struct statvfs info;
  // The fake table reports the real space of the directory behind the drive, so a direct statvfs
  // must give the same total, counted in units of f_frsize. Free space can move between the two
  // calls as other programs write, and only its range is checked.
  ASSERT_EQ(statvfs("/tmp", &info), 0);
  EXPECT_EQ(total, static_cast<std::int64_t>(info.f_blocks) * info.f_frsize);
  EXPECT_GT(free_bytes, 0);
  EXPECT_LE(free_bytes, total);
  // This drive is in the table, but its directory does not exist. The failure therefore comes from
  // asking the file system for its space and not from an unknown drive.
  drives->Put(MakeFake(u'F', "/no/such/directory"));
  SetLastError(0);
  EXPECT_FALSE(drives->GetDiskFreeSpaceEx("/no/such/directory", &free_bytes, &total));
  EXPECT_NE(GetLastError(), 0u);
}

TEST(FakeDrivesTest, DriveOfTakesLongestDirectoryOnWholeComponents) {
  auto drives = MakeFakeDrives();
  drives->Put(MakeFake(u'C', "/"));
  drives->Put(MakeFake(u'E', "/media/a"));
  drives->Put(MakeFake(u'F', "/media/a/b"));
  struct Case {
    std::string path;
    std::u16string name;
    std::string mount_point;
    std::string rest;
  };
  // The longest directory wins, but only where it ends at a slash or at the end of the path.
  // "/media/ab" starts with the text "/media/a" and is still not below it, so it falls to C with
  // the rest "media/ab"; "/media/a/bc" stays with E for the same reason. The rest never starts
  // with a slash, and it is empty for the mount point itself.
  const std::vector<Case> cases = {
      {"/", u"C", "/", ""},
      {"/etc/x", u"C", "/", "etc/x"},
      {"/media/a", u"E", "/media/a", ""},
      {"/media/a/", u"E", "/media/a", ""},
      {"/media/a/x/y", u"E", "/media/a", "x/y"},
      {"/media/ab", u"C", "/", "media/ab"},
      {"/media/a/b", u"F", "/media/a/b", ""},
      {"/media/a/b/c", u"F", "/media/a/b", "c"},
      {"/media/a/bc", u"E", "/media/a", "bc"},
  };
  for (const Case& c : cases) {
    DriveEntry drive;
    // The question mark makes a call that leaves the output untouched fail in the cases that
    // expect an empty rest.
    std::string rest = "?";
    ASSERT_TRUE(drives->DriveOf(c.path, &drive, &rest)) << c.path;
    EXPECT_EQ(drive.Name, c.name) << c.path;
    EXPECT_EQ(drive.MountPoint, c.mount_point) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
  // C at "/" was what caught the paths outside the other drives. Without it "/etc" belongs to no
  // drive, and DriveOf returns false instead of picking the nearest.
  drives->Remove(u"C");
  DriveEntry drive;
  std::string rest;
  EXPECT_FALSE(drives->DriveOf("/etc", &drive, &rest));
}

TEST(FakeDrivesTest, ConcurrentReadersSeeWholeDrives) {
  auto drives = MakeFakeDrives();
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    // The threads hold references to the table and the flag, both locals of this test, so they
    // must be joined before it returns. An ASSERT between here and the joins could return early
    // and destroy running threads, which ends the program.
    readers.emplace_back([&] {
      while (!stop.load()) {
        std::u16string name;
        std::uint32_t serial = 0;
        if (drives->GetVolumeInformation("/tmp", &name, &serial)) {
          // Label and serial were put together: a reader never mixes two versions.
          EXPECT_EQ(name == u"ONE", serial == 1u);
        }
        DriveEntry drive;
        std::string rest;
        drives->DriveOf("/tmp/x", &drive, &rest);
        drives->GetDriveType("/tmp");
      }
    });
  }
  // Odd rounds write ONE with 1 and even rounds TWO with 2, so a reader that found ONE with 2
  // would have seen half of an update. Every seventh round also removes the drive, which is why
  // the readers accept a failed lookup and check the pair only after a successful one.
  for (int i = 0; i < 2000; ++i) {
    FakeDrive e = MakeFake(u'E', "/tmp");
    e.Label = i % 2 ? u"ONE" : u"TWO";
    e.Serial = i % 2 ? 1 : 2;
    drives->Put(e);
    drives->ListDrives();
    if (i % 7 == 0) drives->Remove(u"E");
  }
  stop = true;
  for (std::thread& t : readers) t.join();
}

TEST(CurrentDrivesTest, SetDrivesInstallsATable) {
  auto fake = MakeFakeDrives();
  fake->Put(MakeFake(u'K', "/tmp"));
  SetDrives(fake);
  EXPECT_EQ(CurrentDrives(), fake);
  EXPECT_EQ(Names(CurrentDrives()->ListDrives()), std::vector<std::u16string>{u"K"});
  // The installed table is shared by the whole process, so it is put back before the test ends;
  // otherwise later code that asks for CurrentDrives would still get the fake. The checks above
  // are EXPECT, which lets the test reach this line even when one of them fails.
  SetDrives(nullptr);
  EXPECT_NE(CurrentDrives(), fake);  // back to the Linux table
  EXPECT_EQ(Names(CurrentDrives()->ListDrives()).front(), u"C");
}

// ---- The Linux table on this machine ----

// The name of the drive mounted at `directory` in a listing, or "" when none is.
std::u16string NameAt(const std::vector<DriveEntry>& list, const std::string& directory) {
  // The comparison is exact, so the directory has to be written as the table lists it, without a
  // trailing slash.
  for (const DriveEntry& drive : list)
    if (drive.MountPoint == directory) return drive.Name;
  return u"";
}

TEST(LinuxDrivesTest, RootIsDriveC) {
  auto drives = MakeLinuxDrives();
  const std::vector<DriveEntry> list = drives->ListDrives();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().Name, u"C");  // first in name order: A and B are never used
  EXPECT_EQ(list.front().MountPoint, "/");
  for (std::size_t i = 1; i < list.size(); ++i)
    EXPECT_TRUE(DriveNameBefore(list[i - 1].Name, list[i].Name)) << list[i].MountPoint;
  std::string mount_point;
  ASSERT_TRUE(drives->MountPoint(u"C", &mount_point));
  EXPECT_EQ(mount_point, "/");
  std::u16string name = u"?";
  std::uint32_t serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation("/", &name, &serial));
  EXPECT_NE(serial, 0u);
  std::uint32_t sector = 0;
  ASSERT_TRUE(drives->GetDiskFreeSpace("/", &sector));
  EXPECT_GE(sector, 512u);
  // A power of two shares no bit with the number just below it: 4096 & 4095 is 0, while 520 & 519
  // is 512. Together with the check above this admits 512, 1024, 2048, 4096 and so on.
  EXPECT_EQ(sector & (sector - 1), 0u);
  std::int64_t free_bytes = -1, total = -1;
  ASSERT_TRUE(drives->GetDiskFreeSpaceEx("/", &free_bytes, &total));
  EXPECT_GT(total, 0);
  EXPECT_GE(free_bytes, 0);
  EXPECT_NE(drives->GetDriveType("/"), DRIVE_NO_ROOT_DIR);
  // "/proc" is a mount point, but it is kept out of the table and so gets the same answer as a
  // folder where nothing is mounted.
  EXPECT_EQ(drives->GetDriveType("/proc"), DRIVE_NO_ROOT_DIR);
  EXPECT_FALSE(drives->MountPoint(u"A", &mount_point));
  DriveEntry drive;
  std::string rest;
  ASSERT_TRUE(drives->DriveOf("/proc/self/status", &drive, &rest));  // /proc is no drive
  EXPECT_EQ(drive.Name, u"C");
  EXPECT_EQ(rest, "proc/self/status");
}

TEST(LinuxDrivesTest, PseudoFileSystemsAreNotListed) {
  auto drives = MakeLinuxDrives();
  for (const DriveEntry& drive : drives->ListDrives()) {
    const std::string& point = drive.MountPoint;
    EXPECT_NE(point, "/proc");
    EXPECT_NE(point, "/sys");
    EXPECT_NE(point, "/dev");
    EXPECT_NE(point, "/dev/pts");
    EXPECT_NE(point, "/dev/mqueue");
    // Searching backwards from position 0 can only match at the very start, so the result is 0
    // exactly when the mount point lies below the folder, and npos otherwise.
    EXPECT_NE(point.rfind("/sys/", 0), 0u) << point;
    EXPECT_NE(point.rfind("/proc/", 0), 0u) << point;
  }
}

TEST(LinuxDrivesTest, DevShmIsARamDisk) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  bool shm_is_tmpfs = false;
  // In mountinfo the mount point stands between spaces and the file system type follows a lone
  // hyphen. The spaces in both patterns matter: without them a mount such as "/dev/shm/x" would
  // also match.
  while (std::getline(mounts, line))
    if (line.find(" /dev/shm ") != std::string::npos && line.find(" - tmpfs ") != std::string::npos)
      shm_is_tmpfs = true;
  if (!shm_is_tmpfs) GTEST_SKIP() << "/dev/shm is not a tmpfs here";
  auto drives = MakeLinuxDrives();
  ASSERT_NE(NameAt(drives->ListDrives(), "/dev/shm"), u"");
  EXPECT_EQ(drives->GetDriveType("/dev/shm"), DRIVE_RAMDISK);
  std::u16string name = u"?";
  std::uint32_t serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation("/dev/shm", &name, &serial));
  EXPECT_EQ(name, u"");
  // No device gives this volume a UUID, and still its serial must not be 0.
  EXPECT_NE(serial, 0u);
  // A volume on no device has no label: that is known, not unknown.
  VolumeIdentity identity;
  ASSERT_TRUE(drives->GetVolumeIdentity("/dev/shm", &identity));
  EXPECT_TRUE(identity.LabelRead);
  EXPECT_EQ(identity.Port, "");
  EXPECT_EQ(identity.Capacity, 0);
}

// A folder of our own, removed at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& name_part) {
    // mkdtemp needs the six X at the end and writes the chosen name over them, so it gets the
    // string's own buffer. On failure the path stays empty, and the tests check for that before
    // they use the folder.
    std::string pattern = "/tmp/orsanta-drives-" + name_part + "-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // remove_all goes down into whatever is mounted on the folder. A TempDir must therefore be
  // declared before the ExtraMount that uses it: locals are destroyed in reverse order, so the
  // mount goes first and the volume's own files are not deleted through it. The error code
  // overload reports failures without throwing, and an exception leaving a destructor would end
  // the program.
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A mount made by the test, undone however the test ends.
class ExtraMount {
 public:
  // The mount command runs while the object is being built, and its success is kept in mounted_.
  // Callers check ok() before they rely on the mount.
  explicit ExtraMount(const std::string& command, const std::string& place)
      : place_(place), mounted_(RunCommand(command)) {}
  ~ExtraMount() {
    if (mounted_) testing_support::UnmountWithin(place_, testing_support::kUnmountWait, true);
  }
  bool ok() const { return mounted_; }
  // When the unmount fails, mounted_ stays true, so the destructor tries once more. With nothing
  // mounted the && stops before UnmountWithin is called, and the method returns true.
  bool Unmount() {
    mounted_ =
        mounted_ && !testing_support::UnmountWithin(place_, testing_support::kUnmountWait, false);
    return !mounted_;
  }

 private:
  std::string place_;
  bool mounted_;
};

LoopVolume::Options Labeled(const std::string& label, const std::string& uuid = "") {
  LoopVolume::Options options;
  options.label = label;
  options.uuid = uuid;
  return options;
}

LoopVolume::Options WithSectors(unsigned sector_size) {
  LoopVolume::Options options;
  options.sector_size = sector_size;
  return options;
}

// A skip in SetUp keeps the test body from running, so the tests of this fixture can mount volumes
// without asking first. Those that need a particular file system still call Available with its
// name.
class LoopDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LoopVolume::Available()) GTEST_SKIP() << "loop volumes need root and losetup";
  }
};

TEST_F(LoopDrivesTest, LabelSerialTypeAndSectorSize) {
  LoopVolume volume(Labeled("ORSANTA", "0449b030-2ad9-4a57-8f8e-0123456789ab"));
  ASSERT_TRUE(volume.ok()) << volume.error();
  auto drives = MakeLinuxDrives();
  const std::string& place = volume.mount_point();
  const std::u16string letter = NameAt(drives->ListDrives(), place);
  ASSERT_NE(letter, u"");
  EXPECT_NE(letter, u"C");
  std::u16string name;
  std::uint32_t serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation(place, &name, &serial));
  EXPECT_EQ(name, u"ORSANTA");
  // For this UUID the serial is its first eight hex digits, 0449b030, read as one number.
  EXPECT_EQ(serial, 0x0449B030u);
  EXPECT_EQ(drives->GetDriveType(place), DRIVE_FIXED);
  std::uint32_t sector = 0;
  ASSERT_TRUE(drives->GetDiskFreeSpace(place, &sector));
  EXPECT_EQ(sector, 512u);
  std::int64_t free_bytes = 0, total = 0;
  ASSERT_TRUE(drives->GetDiskFreeSpaceEx(place, &free_bytes, &total));
  // The limits are 32 and 64 MiB. An exact total cannot be expected, because the file system takes
  // part of the device for its own structures.
  EXPECT_GT(total, 32 << 20);
  EXPECT_LE(total, 64 << 20);
  EXPECT_GT(free_bytes, 0);
  DriveEntry holder;
  std::string rest;
  ASSERT_TRUE(drives->DriveOf(volume.mount_point() + "/dir/file", &holder, &rest));
  EXPECT_EQ(holder.Name, letter);
  EXPECT_EQ(holder.MountPoint, place);
  EXPECT_EQ(rest, "dir/file");
}

// A stick plugged in, pulled, or mounted again elsewhere changes the table; reading it again
// settles it.
TEST_F(LoopDrivesTest, MountsAndUnmountsChangeTheTableUntilItIsReadAgain) {
  auto drives = MakeLinuxDrives();
  // This first reading is what later mounts are compared with; TableChanged tells whether
  // something changed since the last ListDrives.
  drives->ListDrives();
  EXPECT_FALSE(drives->TableChanged());
  LoopVolume volume(Labeled("ENCHUFADO"));
  ASSERT_TRUE(volume.ok()) << volume.error();
  EXPECT_TRUE(drives->TableChanged());
  EXPECT_NE(NameAt(drives->ListDrives(), volume.mount_point()), u"");
  EXPECT_FALSE(drives->TableChanged());
  ASSERT_TRUE(volume.Remount());
  EXPECT_TRUE(drives->TableChanged());
  // The table has to be read again before the next step. Otherwise the change made by Remount
  // would still be pending, and the check after Unmount would pass without proving anything.
  drives->ListDrives();
  ASSERT_TRUE(volume.Unmount());
  EXPECT_TRUE(drives->TableChanged());
  drives->ListDrives();
  EXPECT_FALSE(drives->TableChanged());
}

// "/" and every volume on its disk belong to the system; a stick on a disk of its own does not.
TEST_F(LoopDrivesTest, TheSystemsDiskIsKnownAndAStickIsNotOnIt) {
  LoopVolume volume(Labeled("PALO"));
  ASSERT_TRUE(volume.ok()) << volume.error();
  auto drives = MakeLinuxDrives();
  drives->ListDrives();
  EXPECT_TRUE(drives->IsSystemDisk("/"));
  EXPECT_FALSE(drives->IsSystemDisk(volume.mount_point()));
  // A place where nothing is mounted also gives false, so false alone does not say that the place
  // is a known drive.
  EXPECT_FALSE(drives->IsSystemDisk("/no/such/mount"));
}

// A disk holds the system when one of the system's folders is mounted from it or it is swapped
// to; a disk that only holds some other mount does not.
TEST_F(LoopDrivesTest, TheSystemsDisksAreThoseOfItsFoldersAndSwap) {
  LoopVolume volume(Labeled("DISCO"));
  ASSERT_TRUE(volume.ok()) << volume.error();
  struct stat info {};
  ASSERT_EQ(stat(volume.device().c_str(), &info), 0);
  // st_rdev is the number of the device that the node stands for; st_dev would be that of the file
  // system holding the node. The number is enough for FindBlockDevice, and DiskOf turns the result
  // into the key looked up in the set from SystemDisks.
  MountRecord record;
  record.Major = major(info.st_rdev);
  record.Minor = minor(info.st_rdev);
  BlockDevice device;
  ASSERT_TRUE(FindBlockDevice(record, &device));
  const std::string disk = DiskOf(device.SysPath);
  const std::string cabecera = "Filename\tType\tSize\tUsed\tPriority\n";
  // The same disk is tried with different mount points and swap tables, so only those can change
  // the answer. "/media/palo" is no system folder, and the disk counts there only once its device
  // appears as a swap partition. The swap file that does not exist must add nothing and must not
  // stop the others from being judged.
  const struct {
    const char* montaje;
    std::string swaps;
    bool sistema;
  } casos[] = {
      {"/home", cabecera, true},
      {"/boot/efi", cabecera, true},
      {"/media/palo", cabecera, false},
      {"/media/palo", cabecera + volume.device() + "\tpartition\t1024\t0\t-2\n", true},
      {"/media/palo", cabecera + "/no/such/swapfile\tfile\t1024\t0\t-2\n", false},
  };
  for (const auto& caso : casos) {
    record.MountPoint = caso.montaje;
    EXPECT_EQ(SystemDisks({record}, caso.swaps).count(disk) != 0, caso.sistema)
        << caso.montaje << " " << caso.swaps;
  }
}

TEST(FakeDrivesTest, PutAndRemoveChangeTheTableUntilItIsReadAgain) {
  auto drives = MakeFakeDrives();
  // A new fake table starts as already read, so no ListDrives is needed before the first change.
  EXPECT_FALSE(drives->TableChanged());
  drives->Put(MakeFake(u'E', "/tmp"));
  EXPECT_TRUE(drives->TableChanged());
  drives->ListDrives();
  EXPECT_FALSE(drives->TableChanged());
  drives->Remove(u"E");
  EXPECT_TRUE(drives->TableChanged());
}

// A stick is shown the same way whatever it is formatted as: its label, the serial its file
// system's UUID gives, its sector size and its space.
TEST_F(LoopDrivesTest, EveryFileSystemShowsItsLabelSerialSectorsAndSpace) {
  for (const char* file_system : {"ext4", "xfs", "btrfs"}) {
    for (const unsigned sector_size : {512u, 4096u}) {
      const std::string caso = std::string(file_system) + " " + std::to_string(sector_size);
      LoopVolume::Options options = Labeled("PALO", "5ca1ab1e-2ad9-4a57-8f8e-0123456789ab");
      options.file_system = file_system;
      options.sector_size = sector_size;
      options.size_bytes = 320LL << 20;
      LoopVolume volume(options);
      ASSERT_TRUE(volume.ok()) << caso << ": " << volume.error();
      const std::string& place = volume.mount_point();
      std::string mounted_as;
      // The kernel is asked what it really mounted, so that a volume made with another file system
      // cannot pass for this one. findmnt ends its answer with a newline, hence the one in the
      // comparison.
      ASSERT_TRUE(RunCommand("findmnt -n -o FSTYPE " + place, &mounted_as));
      ASSERT_EQ(mounted_as, std::string(file_system) + "\n");
      auto drives = MakeLinuxDrives();
      ASSERT_NE(NameAt(drives->ListDrives(), place), u"") << caso;
      std::u16string name;
      std::uint32_t serial = 0;
      ASSERT_TRUE(drives->GetVolumeInformation(place, &name, &serial)) << caso;
      EXPECT_EQ(name, u"PALO") << caso;
      EXPECT_EQ(serial, 0x5CA1AB1Eu) << caso;
      std::uint32_t sector = 0;
      ASSERT_TRUE(drives->GetDiskFreeSpace(place, &sector)) << caso;
      EXPECT_EQ(sector, sector_size) << caso;
      std::int64_t free_bytes = 0, total = 0;
      ASSERT_TRUE(drives->GetDiskFreeSpaceEx(place, &free_bytes, &total)) << caso;
      // Each file system keeps a different share for itself, so the total is only held between 200
      // MiB and the 320 MiB of the device.
      EXPECT_GT(total, 200LL << 20) << caso;
      EXPECT_LE(total, 320LL << 20) << caso;
      EXPECT_GT(free_bytes, 100LL << 20) << caso;
      EXPECT_LE(free_bytes, total) << caso;
    }
  }
}

// exFAT and NTFS sticks, mounted through FUSE ("fuseblk" on the loop device), are drives like
// any other: their label, and the serial Windows shows for them, from their own UUID (exFAT's
// ABCD-1234 is the serial itself, NTFS's 16 hex digits give their last 8).
TEST_F(LoopDrivesTest, ExfatAndNtfsSticksShowTheirLabelAndTheSerialWindowsShows) {
  for (const char* file_system : {"exfat", "ntfs"}) {
    if (!LoopVolume::Available(file_system)) GTEST_SKIP() << file_system << " needs FUSE";
    LoopVolume::Options options = Labeled("PALO");
    options.file_system = file_system;
    LoopVolume volume(options);
    ASSERT_TRUE(volume.ok()) << file_system << ": " << volume.error();
    std::string uuid;
    // No UUID was chosen for this volume, so the expected serial is taken from the device itself;
    // -p makes blkid probe it instead of answering from its cache.
    ASSERT_TRUE(RunCommand("blkid -p -o value -s UUID " + volume.device(), &uuid));
    // Without hyphen and newline both forms can be cut alike. ABCD-1234 becomes ABCD1234, whose
    // last eight digits are the whole; 0123456789ABCDEF gives 89ABCDEF. The size check comes
    // before the cut because size() - 8 would wrap around on a shorter string.
    uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
    uuid.erase(std::remove(uuid.begin(), uuid.end(), '\n'), uuid.end());
    ASSERT_GE(uuid.size(), 8u) << file_system;
    auto drives = MakeLinuxDrives();
    ASSERT_NE(NameAt(drives->ListDrives(), volume.mount_point()), u"") << file_system;
    std::u16string name;
    std::uint32_t serial = 0;
    ASSERT_TRUE(drives->GetVolumeInformation(volume.mount_point(), &name, &serial));
    EXPECT_EQ(name, u"PALO") << file_system;
    EXPECT_EQ(serial, std::strtoul(uuid.substr(uuid.size() - 8).c_str(), nullptr, 16))
        << file_system << " " << uuid;
    std::int64_t free_bytes = 0, total = 0;
    ASSERT_TRUE(drives->GetDiskFreeSpaceEx(volume.mount_point(), &free_bytes, &total));
    EXPECT_GT(free_bytes, 32LL << 20) << file_system;
    EXPECT_LE(free_bytes, total) << file_system;
  }
}

TEST_F(LoopDrivesTest, UnlabeledVolumeAndBigSectors) {
  LoopVolume volume(WithSectors(4096));
  ASSERT_TRUE(volume.ok()) << volume.error();
  std::string uuid;
  ASSERT_TRUE(RunCommand("blkid -p -o value -s UUID " + volume.device(), &uuid));
  auto drives = MakeLinuxDrives();
  ASSERT_NE(NameAt(drives->ListDrives(), volume.mount_point()), u"");
  std::u16string name = u"?";
  std::uint32_t serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation(volume.mount_point(), &name, &serial));
  EXPECT_EQ(name, u"");
  // Here the serial comes from the first eight digits, up to the first hyphen, unlike exFAT and
  // NTFS, where the last eight count.
  EXPECT_EQ(serial, std::strtoul(uuid.substr(0, 8).c_str(), nullptr, 16)) << uuid;
  std::uint32_t sector = 0;
  ASSERT_TRUE(drives->GetDiskFreeSpace(volume.mount_point(), &sector));
  EXPECT_EQ(sector, 4096u);
}

TEST_F(LoopDrivesTest, LabelBytesDecodeLikeNames) {
  LoopVolume volume(Labeled("caf\xC3\xA9-\xFF"));
  ASSERT_TRUE(volume.ok()) << volume.error();
  auto drives = MakeLinuxDrives();
  ASSERT_NE(NameAt(drives->ListDrives(), volume.mount_point()), u"");
  std::u16string name;
  std::uint32_t serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation(volume.mount_point(), &name, &serial));
  // The bytes C3 A9 are valid UTF-8 and become U+00E9. The lone FF is not, and it is kept as
  // 0xDC00 plus the byte, 0xDCFF, so that the label loses nothing and different bad bytes stay
  // different.
  EXPECT_EQ(name, std::u16string(u"caf\u00E9-") + char16_t(0xDCFF));
}

// A user who may not read the stick's device knows it as root does: the same label and the
// same serial, by which its worker and its work are found again. Where udev keeps no record (a
// station without udev, a container), the file system itself tells them through its root
// folder; where it has one, the record does.
TEST_F(LoopDrivesTest, AUserWhoMayNotReadTheDeviceKnowsTheStickAsRootDoes) {
  std::string setpriv;
  if (!RunCommand("command -v setpriv", &setpriv) || setpriv.empty())
    GTEST_SKIP() << "needs setpriv to run as another user";
  // The command's output ends with a newline, which would otherwise become part of the path of the
  // program to run.
  setpriv.erase(setpriv.find_last_not_of(" \n") + 1);
  std::random_device random;
  for (const char* file_system : {"ext4", "xfs", "btrfs"}) {
    SCOPED_TRACE(file_system);
    if (!LoopVolume::Available(file_system)) continue;
    // The serial's digits, and a tail of each volume's own: mkfs.btrfs refuses a UUID that any
    // device still has, and the device of the last file system, or of another test running
    // beside this one, may still be known by it.
    char tail[13];
    // Four and eight hex digits plus the closing zero fill the 13 characters exactly. The mask is
    // needed because %04x sets a least width and not a greatest: a larger number would print more
    // digits and be cut off at the end.
    std::snprintf(tail, sizeof tail, "%04x%08x", random() & 0xFFFF, random());
    const std::string uuid = std::string("0449b030-2ad9-4a57-8f8e-") + tail;
    LoopVolume::Options options = Labeled("MI PALO", uuid);
    options.file_system = file_system;
    LoopVolume volume(options);
    ASSERT_TRUE(volume.ok()) << volume.error();
    struct stat device {};
    ASSERT_EQ(stat(volume.device().c_str(), &device), 0);
    // If everyone could read the device, the other user would learn the label and serial from it
    // directly, and the comparison would say nothing about the other ways.
    if (device.st_mode & S_IROTH) GTEST_SKIP() << volume.device() << " is readable by everyone";
    testing_support::TempFolder folder;
    // This folder takes the place of udev's records and is empty at first, so the machine's own
    // records cannot supply the answer. The test writes one into it later.
    const std::string udev = folder.path() + "/udev";
    std::filesystem::create_directory(udev);
    // What root learns from the device itself, with no record to fall back on.
    auto drives = MakeLinuxDrives({"/sys", udev});
    ASSERT_NE(NameAt(drives->ListDrives(), volume.mount_point()), u"");
    VolumeIdentity root;
    ASSERT_TRUE(drives->GetVolumeIdentity(volume.mount_point(), &root));
    EXPECT_EQ(root.Label, u"MI PALO");
    EXPECT_TRUE(root.LabelRead);
    EXPECT_EQ(root.Serial, 0x0449B030u);
    EXPECT_EQ(root.Port, "");  // a loop device hangs on no USB

    // The volume's folder is private to root; the other user only needs to reach it.
    std::filesystem::permissions(std::filesystem::path(volume.mount_point()).parent_path(),
                                 std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // Its lines: label, serial, whether the label was read.
    const auto as_nobody = [&] {
      // The groups are dropped along with the user, since a group kept from root could still give
      // access to the device. The folder of records is passed as an argument, so the same call
      // serves before and after a record exists. The check is an EXPECT because ASSERT cannot be
      // used in a function that returns a value.
      testing_support::Proceso process(
          setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                    ORSANTA_IDENTIDAD_VOLUMEN, udev, volume.mount_point()},
          folder.path());
      EXPECT_EQ(process.Esperar(std::chrono::minutes(1)), std::optional<int>(0))
          << process.Errores();
      std::vector<std::string> lines;
      std::istringstream output(process.Salida());
      for (std::string line; std::getline(output, line);) lines.push_back(line);
      return lines;
    };
    // The serial is printed with eight digits, its leading zero included: 0449B030 and not
    // 449B030.
    const std::vector<std::string> as_root = {"MI PALO", "0449B030", "1"};
    EXPECT_EQ(as_nobody(), as_root);
    const std::string number = std::to_string(major(device.st_rdev)) + ":" +
                               std::to_string(minor(device.st_rdev));
    // The record is named after the device number, such as b7:0 for major 7 and minor 0. Its plain
    // label has an underscore for the space and only the encoded one keeps it as \x20, so "MI
    // PALO" can come only from decoding the second. The stream is a temporary, closed at the end
    // of the statement, so the file is complete before the program reads it.
    std::ofstream(udev + "/b" + number)
        << "E:ID_FS_LABEL=MI_PALO\n"
           "E:ID_FS_LABEL_ENC=MI\\x20PALO\n"
           "E:ID_FS_UUID="
        << uuid << "\nE:ID_FS_TYPE="
        << file_system << "\n";
    EXPECT_EQ(as_nobody(), as_root);
  }
}

TEST_F(LoopDrivesTest, LettersStayWhileMountedAndGoWithTheVolume) {
  auto drives = MakeLinuxDrives();
  LoopVolume first({});
  ASSERT_TRUE(first.ok()) << first.error();
  const std::u16string first_letter = NameAt(drives->ListDrives(), first.mount_point());
  ASSERT_NE(first_letter, u"");
  std::uint32_t first_serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation(first.mount_point(), nullptr, &first_serial));

  LoopVolume second({});
  ASSERT_TRUE(second.ok()) << second.error();
  // Reading the table repeatedly must not hand out the names anew: the first volume keeps its own
  // although another has been mounted since.
  for (int i = 0; i < 3; ++i) {
    const std::vector<DriveEntry> list = drives->ListDrives();
    EXPECT_EQ(NameAt(list, first.mount_point()), first_letter);
    const std::u16string second_letter = NameAt(list, second.mount_point());
    EXPECT_NE(second_letter, u"");
    EXPECT_NE(second_letter, first_letter);
  }

  // Pulled out: gone at the next reading.
  const std::string first_place = first.mount_point();
  ASSERT_TRUE(first.Unmount()) << first.error();
  std::vector<DriveEntry> list = drives->ListDrives();
  EXPECT_EQ(NameAt(list, first_place), u"");
  EXPECT_EQ(drives->GetDriveType(first_place), DRIVE_NO_ROOT_DIR);
  std::string mount_point;
  if (drives->MountPoint(first_letter, &mount_point)) {
    EXPECT_NE(mount_point, first_place);  // taken by some other volume meanwhile
  }

  // Plugged in again elsewhere: a letter and the same serial.
  ASSERT_TRUE(first.Remount()) << first.error();
  list = drives->ListDrives();
  const std::u16string again = NameAt(list, first.mount_point());
  // The new name is not compared with the old one, which may have gone to another volume in
  // between. The serial is what shows that this is the same stick.
  ASSERT_NE(again, u"");
  std::uint32_t serial = 0;
  ASSERT_TRUE(drives->GetVolumeInformation(first.mount_point(), nullptr, &serial));
  EXPECT_EQ(serial, first_serial);
  EXPECT_NE(again, NameAt(list, second.mount_point()));
}

TEST_F(LoopDrivesTest, BindMountsOfOneFileSystemAreOneDrive) {
  LoopVolume volume({});
  ASSERT_TRUE(volume.ok()) << volume.error();
  ASSERT_TRUE(RunCommand("mkdir -p " + volume.mount_point() + "/sub"));
  TempDir place("bind-mount-with-a-longer-path");
  TempDir sub_place("bind-sub");
  ASSERT_FALSE(place.path().empty());
  ExtraMount bind("mount --bind '" + volume.mount_point() + "' '" + place.path() + "'",
                  place.path());
  ASSERT_TRUE(bind.ok());
  // This mount shows a folder inside the file system and not its root, but it is still the same
  // volume and must not appear as a drive of its own.
  ExtraMount sub_bind(
      "mount --bind '" + volume.mount_point() + "/sub' '" + sub_place.path() + "'",
      sub_place.path());
  ASSERT_TRUE(sub_bind.ok());
  auto drives = MakeLinuxDrives();
  const std::vector<DriveEntry> list = drives->ListDrives();
  EXPECT_NE(NameAt(list, volume.mount_point()), u"");  // the shortest path
  EXPECT_EQ(NameAt(list, place.path()), u"");
  EXPECT_EQ(NameAt(list, sub_place.path()), u"");
}

TEST_F(LoopDrivesTest, ReadOnlyMountsAreListed) {
  LoopVolume volume({});
  ASSERT_TRUE(volume.ok()) << volume.error();
  ASSERT_TRUE(RunCommand("mount -o remount,ro " + volume.mount_point()));
  auto drives = MakeLinuxDrives();
  EXPECT_NE(NameAt(drives->ListDrives(), volume.mount_point()), u"");
  // The check above is an EXPECT, so the volume is made writable again even when it fails. Being
  // listed does not mean that a drive can be written to.
  RunCommand("mount -o remount,rw " + volume.mount_point());
}

TEST_F(LoopDrivesTest, MountPointWithSpacesAndBackslash) {
  TempDir parent("escapes");
  ASSERT_FALSE(parent.path().empty());
  // The name holds a space, a backslash and a tab, which mountinfo writes as \040, \134 and \011.
  // The table must decode them, or the mount point would not equal this string and could not be
  // used as a path.
  const std::string place = parent.path() + "/my stick\\x\ty";
  ASSERT_TRUE(std::filesystem::create_directory(place));
  ExtraMount ram("mount -t tmpfs -o size=1m orsanta-test '" + place + "'", place);
  ASSERT_TRUE(ram.ok());
  auto drives = MakeLinuxDrives();
  ASSERT_NE(NameAt(drives->ListDrives(), place), u"");
  EXPECT_EQ(drives->GetDriveType(place), DRIVE_RAMDISK);
  ASSERT_TRUE(ram.Unmount());
  EXPECT_EQ(NameAt(drives->ListDrives(), place), u"");
}

TEST_F(LoopDrivesTest, ReadersRunWhileTheTableIsReread) {
  LoopVolume volume({});
  ASSERT_TRUE(volume.ok()) << volume.error();
  auto drives = MakeLinuxDrives();
  // The name is fixed before the thread starts and not changed afterwards, so the reader can use
  // it without a lock.
  const std::u16string letter = NameAt(drives->ListDrives(), volume.mount_point());
  ASSERT_NE(letter, u"");
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      std::string mount_point;
      if (drives->MountPoint(letter, &mount_point)) {
        EXPECT_FALSE(mount_point.empty());
      }
      std::uint32_t sector = 0;
      drives->GetDiskFreeSpace(volume.mount_point(), &sector);
      DriveEntry holder;
      std::string rest;
      drives->DriveOf(volume.mount_point() + "/x", &holder, &rest);
    }
  });
  // ListDrives reads the mounts anew while the reader goes on asking. The lookups' results are
  // mostly ignored; what matters is that they can run beside a reading.
  for (int i = 0; i < 50; ++i) drives->ListDrives();
  stop = true;
  reader.join();
}

}  // namespace
}  // namespace platform
