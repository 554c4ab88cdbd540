// An eject asked of udisks2 over the system bus, with sd-bus.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/eject.h"
#include "platform/errors.h"

namespace platform {
namespace {

constexpr char kService[] = "org.freedesktop.UDisks2";
constexpr char kRoot[] = "/org/freedesktop/UDisks2";
constexpr char kBlock[] = "org.freedesktop.UDisks2.Block";
constexpr char kFilesystem[] = "org.freedesktop.UDisks2.Filesystem";
constexpr char kDrive[] = "org.freedesktop.UDisks2.Drive";
// What a block device without a drive (a loop device) gives as its Drive.
constexpr char kNoDrive[] = "/";

// udisks2's own errors as the errno values they stand for, so that sd-bus gives each call's
// failure as an errno that ErrorFromErrno turns into our code; a name not here is EIO.
const sd_bus_error_map kUdisksErrors[] = {
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.NotAuthorized", EACCES),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", EACCES),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", EACCES),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.MountedByOtherUser", EACCES),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.DeviceBusy", EBUSY),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.AlreadyUnmounting", EBUSY),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.NotMounted", EINVAL),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.Cancelled", ECANCELED),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.Timedout", ETIMEDOUT),
    SD_BUS_ERROR_MAP("org.freedesktop.UDisks2.Error.NotSupported", EOPNOTSUPP),
    SD_BUS_ERROR_MAP_END};

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

class BusError {
 public:
  BusError() = default;
  ~BusError() { sd_bus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  sd_bus_error* get() { return &error_; }

 private:
  sd_bus_error error_ = {};  // SD_BUS_ERROR_NULL, a C compound literal
};

// The block device of the volume, as udisks2 lists it.
struct Found {
  std::string block;  // its object; empty: none is the volume's file system
  std::string drive;  // its Drive property
  bool can_power_off = false;
};

// Reads one interface's properties (a{sv}): `read` takes the value of a property it wants and
// returns 1, or returns 0 and the value is skipped.
template <class Read>
int ReadProperties(sd_bus_message* m, Read read) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* name = nullptr;
    if ((r = sd_bus_message_read(m, "s", &name)) < 0) return r;
    if ((r = read(name)) < 0) return r;
    if (r == 0 && (r = sd_bus_message_skip(m, "v")) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Looks through GetManagedObjects' answer (a{oa{sa{sv}}}) for the file system whose block
// device is `device`, and for whether its drive can be powered off, which the drive's own
// object tells, wherever it comes in the answer.
int FindVolume(sd_bus_message* m, dev_t device, Found* found) {
  std::map<std::string, bool> can_power_off;  // by drive object
  int r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    if ((r = sd_bus_message_read(m, "o", &path)) < 0) return r;
    bool numbered = false, filesystem = false;
    std::uint64_t number = 0;
    std::string drive;
    if ((r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
      const char* interface = nullptr;
      if ((r = sd_bus_message_read(m, "s", &interface)) < 0) return r;
      if (std::strcmp(interface, kBlock) == 0) {
        r = ReadProperties(m, [&](const char* name) {
          if (std::strcmp(name, "DeviceNumber") == 0) {
            numbered = true;
            const int read = sd_bus_message_read(m, "v", "t", &number);
            return read < 0 ? read : 1;
          }
          if (std::strcmp(name, "Drive") == 0) {
            const char* object = nullptr;
            const int read = sd_bus_message_read(m, "v", "o", &object);
            if (read < 0) return read;
            drive = object;
            return 1;
          }
          return 0;
        });
      } else if (std::strcmp(interface, kDrive) == 0) {
        r = ReadProperties(m, [&](const char* name) {
          if (std::strcmp(name, "CanPowerOff") != 0) return 0;
          int can = 0;
          const int read = sd_bus_message_read(m, "v", "b", &can);
          if (read < 0) return read;
          can_power_off[path] = can != 0;
          return 1;
        });
      } else {
        if (std::strcmp(interface, kFilesystem) == 0) filesystem = true;
        r = sd_bus_message_skip(m, "a{sv}");
      }
      if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0 ||
        (r = sd_bus_message_exit_container(m)) < 0) {
      return r;
    }
    if (filesystem && numbered && number == device) {
      found->block = path;
      found->drive = drive;
    }
  }
  if (r < 0) return r;
  if (!found->block.empty()) found->can_power_off = can_power_off[found->drive];
  return sd_bus_message_exit_container(m);
}

UdisksEject Failure(UdisksEject::Outcome outcome, int r, sd_bus_error* error) {
  UdisksEject result;
  result.outcome = outcome;
  result.error = ErrorFromErrno(-r);
  if (sd_bus_error_is_set(error)) {
    result.error_name = error->name;
    if (error->message) result.error_message = error->message;
  }
  return result;
}

}  // namespace

UdisksEject EjectThroughUdisks(dev_t device, std::chrono::microseconds timeout) {
  static std::once_flag errors_mapped;
  std::call_once(errors_mapped, [] { sd_bus_error_add_map(kUdisksErrors); });
  sd_bus* opened = nullptr;
  if (sd_bus_open_system(&opened) < 0) return {};
  const Bus bus(opened);
  int r = sd_bus_set_method_call_timeout(bus.get(), static_cast<std::uint64_t>(timeout.count()));
  if (r < 0) return Failure(UdisksEject::Outcome::kFailed, r, nullptr);

  BusError error;
  sd_bus_message* answer = nullptr;
  r = sd_bus_call_method(bus.get(), kService, kRoot, "org.freedesktop.DBus.ObjectManager",
                         "GetManagedObjects", error.get(), &answer, "");
  const Message objects(answer);
  if (r < 0) {
    // A bus that could not be reached at all fails with no D-Bus error's name.
    if (!sd_bus_error_is_set(error.get()) ||
        sd_bus_error_has_names(error.get(), SD_BUS_ERROR_SERVICE_UNKNOWN,
                               SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
      return {};
    }
    return Failure(UdisksEject::Outcome::kFailed, r, error.get());
  }
  Found found;
  if ((r = FindVolume(objects.get(), device, &found)) < 0)
    return Failure(UdisksEject::Outcome::kFailed, r, nullptr);
  if (found.block.empty()) return {};

  r = sd_bus_call_method(bus.get(), kService, found.block.c_str(), kFilesystem, "Unmount",
                         error.get(), nullptr, "a{sv}", 0);
  if (r < 0) return Failure(UdisksEject::Outcome::kFailed, r, error.get());
  if (found.drive.empty() || found.drive == kNoDrive || !found.can_power_off) {
    UdisksEject unmounted;
    unmounted.outcome = UdisksEject::Outcome::kUnmounted;
    return unmounted;
  }
  r = sd_bus_call_method(bus.get(), kService, found.drive.c_str(), kDrive, "PowerOff",
                         error.get(), nullptr, "a{sv}", 0);
  if (r < 0) return Failure(UdisksEject::Outcome::kUnmounted, r, error.get());
  UdisksEject powered_off;
  powered_off.outcome = UdisksEject::Outcome::kPoweredOff;
  return powered_off;
}

}  // namespace platform
