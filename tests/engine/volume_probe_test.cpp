// What the drive table learns of a device without reading it: udev's record of it, and where it
// hangs on USB in sysfs. Fixture folders stand for /run/udev/data and /sys.
#include "platform/volume_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(UdevRecordTest, ReadsWhatIdentifiesAVolumeAndIgnoresTheRest) {
  struct Caso {
    const char* que;
    std::string texto;
    std::string etiqueta, uuid, tipo, serie;
  };
  const std::vector<Caso> casos = {
      {"a stick as udev records it",
       "S:disk/by-label/MI\\x20PALO\nW:3\nI:1234\nE:ID_FS_LABEL=MI_PALO\n"
       "E:ID_FS_LABEL_ENC=MI\\x20PALO\nE:ID_FS_UUID=ABCD-1234\nE:ID_FS_TYPE=exfat\n"
       "E:ID_SERIAL_SHORT=4C530001230817116033\nG:systemd\n",
       "MI PALO", "ABCD-1234", "exfat", "4C530001230817116033"},
      {"escapes: a slash, UTF-8 bytes, a bad and a cut one",
       "E:ID_FS_LABEL_ENC=A\\x2fB\\xc3\\xb1\\xZZ\\x4", "A/B\xc3\xb1\\xZZ\\x4", "", "", ""},
      {"an escaped NUL stays as it is written", "E:ID_FS_LABEL_ENC=A\\x00B\n", "A\\x00B", "", "",
       ""},
      {"without the escaped form, the plain one", "E:ID_FS_LABEL=MI_PALO\nE:ID_FS_TYPE=vfat\n",
       "MI_PALO", "", "vfat", ""},
      {"a volume without label or UUID", "E:ID_FS_TYPE=ext4\n", "", "", "ext4", ""},
      {"no file system probed", "E:ID_BUS=usb\nE:DEVTYPE=disk\n", "", "", "", ""},
      {"lines that are no properties",
       "ID_FS_LABEL=NO\nS:ID_FS_UUID=NO\nE:ID_FS_UUID\nE:ID_FS_LABEL_ENCX=NO\n=\nE:\n", "", "",
       "", ""},
      {"a value with a control character is left, the others kept",
       "E:ID_FS_LABEL=A\tB\nE:ID_FS_UUID=ABCD-1234\r\nE:ID_FS_TYPE=vfat\n", "", "", "vfat", ""},
      {"a value longer than any label", "E:ID_FS_LABEL=" + std::string(2000, 'A') + "\n", "",
       "", "", ""},
      {"a serial keeps its printable characters", "E:ID_SERIAL_SHORT= ABC\xc3\xb1" "D\n",
       "", "", "", "ABCD"},
      {"bytes of no text", std::string(1, '\0') + "\xff\x01\nE:ID_FS_TYPE=vfat", "", "", "vfat",
       ""},
  };
  for (const Caso& caso : casos) {
    UdevRecord registro;
    EXPECT_TRUE(ParseUdevRecord(caso.texto, &registro)) << caso.que;
    EXPECT_EQ(registro.Label, caso.etiqueta) << caso.que;
    EXPECT_EQ(registro.Uuid, caso.uuid) << caso.que;
    EXPECT_EQ(registro.FsType, caso.tipo) << caso.que;
    EXPECT_EQ(registro.SerialShort, caso.serie) << caso.que;
  }
}

// A file of udev's database that is no record gives nothing, never part of one or a wait.
TEST(UdevRecordTest, AFileThatIsNoRecordGivesNothing) {
  testing_support::TempFolder udev;
  const std::string registro = "E:ID_FS_LABEL=LARGO\nE:ID_FS_UUID=ABCD-1234\n";
  std::ofstream(udev.path() + "/b8:1")
      << registro << std::string(kMaxUdevRecordBytes - registro.size() + 1, '#');
  UdevRecord leido;
  EXPECT_FALSE(ParseUdevRecord(registro + std::string(kMaxUdevRecordBytes, '#'), &leido));
  EXPECT_EQ(leido.Label, "");
  EXPECT_EQ(ReadUdevRecord(udev.path(), 8, 1).Uuid, "");
  // Exactly as long as a record may be: read.
  std::ofstream(udev.path() + "/b8:2")
      << registro << std::string(kMaxUdevRecordBytes - registro.size(), '#');
  EXPECT_EQ(ReadUdevRecord(udev.path(), 8, 2).Uuid, "ABCD-1234");
  ASSERT_EQ(mkfifo((udev.path() + "/b8:3").c_str(), 0600), 0);
  EXPECT_EQ(ReadUdevRecord(udev.path(), 8, 3).Label, "");
  fs::create_directory(udev.path() + "/b8:4");
  EXPECT_EQ(ReadUdevRecord(udev.path(), 8, 4).Label, "");
  EXPECT_EQ(ReadUdevRecord(udev.path() + "/missing", 8, 1).Label, "");
}

// A sysfs as the kernel lays it out: devices below their controllers, each controller's
// "subsystem" a link to its bus, and /sys/dev/block/<major>:<minor> a link to the device.
class SysfsFixture {
 public:
  SysfsFixture() {
    for (const char* bus : {"bus/pci", "bus/platform"}) fs::create_directories(Sys() + "/" + bus);
  }
  std::string Sys() const { return carpeta_.path() + "/sys"; }

  // The block device at `path` below devices/ (its last component a partition when
  // `partition`), its controller `controller` (below devices/) on `bus`, known as `number`.
  void Device(const std::string& path, const std::string& number, bool partition = false,
              const std::string& controller = "", const std::string& bus = "") {
    const fs::path device = fs::path(Sys()) / "devices" / path;
    fs::create_directories(device);
    if (partition) std::ofstream(device / "partition") << "1\n";
    if (!controller.empty()) {
      const fs::path link = fs::path(Sys()) / "devices" / controller / "subsystem";
      if (!fs::is_symlink(link)) {
        fs::create_directory_symlink(
            fs::relative(fs::path(Sys()) / "bus" / bus, link.parent_path()), link);
      }
    }
    const fs::path block = fs::path(Sys()) / "dev/block" / number;
    fs::create_directories(block.parent_path());
    fs::create_directory_symlink(fs::relative(device, block.parent_path()), block);
  }
  void Attribute(const std::string& path, const std::string& text) {
    std::ofstream(Sys() + "/devices/" + path) << text;
  }

  // The device's sysfs directory as the drive table resolves it from its number.
  std::string Resolved(unsigned major, unsigned minor) const {
    MountRecord record;
    record.Major = major;
    record.Minor = minor;
    BlockDevice device;
    if (!FindBlockDevice(record, &device, Sys())) return {};
    return device.SysPath;
  }

 private:
  testing_support::TempFolder carpeta_;
};

constexpr char kXhci[] = "pci0000:00/0000:00:14.0";
constexpr char kScsi[] = "host6/target6:0:0/6:0:0:0/block";

TEST(UsbPlaceTest, APortNamesItsControllerBusAndPorts) {
  SysfsFixture sysfs;
  const std::string xhci = kXhci, scsi = kScsi;
  struct Caso {
    const char* que;
    std::string ruta;
    unsigned menor;
    bool particion;
    std::string controlador, bus;
    std::string puerto;
  };
  const std::vector<Caso> casos = {
      {"a partition of a stick on the USB 3 side of port 4 of a hub at port 1",
       xhci + "/usb2/2-1/2-1.4/2-1.4:1.0/" + scsi + "/sdb/sdb1", 17, true, xhci, "pci",
       "pci-0000:00:14.0-usb2-1.4"},
      {"the same socket's USB 2 side", xhci + "/usb1/1-1/1-1.4/1-1.4:1.0/" + scsi + "/sdc", 32,
       false, xhci, "pci", "pci-0000:00:14.0-usb1-1.4"},
      {"behind two hubs", xhci + "/usb1/1-2/1-2.3/1-2.3.1/1-2.3.1:1.0/" + scsi + "/sdd/sdd1",
       49, true, xhci, "pci", "pci-0000:00:14.0-usb1-2.3.1"},
      {"on a controller of no PCI bus",
       "platform/xhci-hcd.0.auto/usb3/3-1/3-1:1.0/" + scsi + "/sde", 64, false,
       "platform/xhci-hcd.0.auto", "platform", "platform-xhci-hcd.0.auto-usb3-1"},
      {"a loop device", "virtual/block/loop3", 3, false, "", "", ""},
      {"a virtio disk", "pci0000:00/0000:00:04.0/virtio2/block/vda/vda1", 81, true, "", "", ""},
      {"a name like a USB device's with no root hub above",
       "platform/i2c-0/0-0050/block/sdf", 80, false, "", "", ""},
      {"a device whose bus is not its root hub's", xhci + "/usb2/1-4/1-4:1.0/" + scsi + "/sdg",
       96, false, xhci, "pci", ""},
  };
  for (const Caso& caso : casos) {
    sysfs.Device(caso.ruta, (caso.menor == 3 ? "7:" : "8:") + std::to_string(caso.menor),
                 caso.particion, caso.controlador, caso.bus);
    const std::string resuelto = sysfs.Resolved(caso.menor == 3 ? 7 : 8, caso.menor);
    ASSERT_NE(resuelto, "") << caso.que;
    EXPECT_EQ(FindUsbPlace(resuelto).Port, caso.puerto) << caso.que;
  }
}

// The stick's serial comes from its USB device, printable characters only; its capacity from
// the size of its disk, also for a partition, and a size that is no number gives none.
TEST(UsbPlaceTest, SerialAndCapacityComeFromTheUsbDeviceAndItsDisk) {
  SysfsFixture sysfs;
  const std::string usb = std::string(kXhci) + "/usb2/2-3";
  sysfs.Device(usb + "/2-3:1.0/" + kScsi + "/sdb/sdb1", "8:17", true, kXhci, "pci");
  sysfs.Attribute(usb + "/serial", " 4C53\t0001\x01" "2308\nOTRA\n");
  const std::string disco = usb + "/2-3:1.0/" + kScsi + "/sdb";
  const std::string particion = sysfs.Resolved(8, 17);
  EXPECT_EQ(FindUsbPlace(particion).Serial, "4C5300012308");
  fs::remove(sysfs.Sys() + "/devices/" + usb + "/serial");
  EXPECT_EQ(FindUsbPlace(particion).Serial, "");

  struct Caso {
    std::string tamano;
    std::int64_t bytes;
  };
  const std::vector<Caso> casos = {
      {"122880\n", 122880LL * 512},
      {"0\n", 0},
      {"12a\n", 0},
      {"-5\n", 0},
      {"99999999999999999999\n", 0},
      {"18014398509481983\n", 18014398509481983LL * 512},  // the largest that fits in bytes
      {"18014398509481984\n", 0},
      {std::string(100000, '1'), 0},
  };
  for (const Caso& caso : casos) {
    sysfs.Attribute(disco + "/size", caso.tamano);
    EXPECT_EQ(DiskCapacity(particion), caso.bytes) << caso.tamano.substr(0, 30);
  }
  fs::remove(sysfs.Sys() + "/devices/" + disco + "/size");
  EXPECT_EQ(DiskCapacity(particion), 0);
}

}  // namespace
}  // namespace platform
