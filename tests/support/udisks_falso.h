// udisks2 as an eject meets it, on a test's own bus: the volume's block device with its file
// system and its drive, and two other block devices with file systems that are no volume of the
// test, one listed before it and one after, all listed by an object manager as udisks2 lists
// them. The test chooses how Unmount and PowerOff answer; an Unmount that succeeds really
// unmounts the volume. Every call is recorded. Served by sd-bus on a thread of its own.
#pragma once

#include <sys/mount.h>
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class UdisksFalso {
 public:
  enum class Respuesta { Bien, NoAutorizado, Falla, Nunca };
  struct Opciones {
    dev_t numero = 0;        // the DeviceNumber of the volume's block device
    std::string montaje;     // where the volume is mounted, which its Unmount unmounts
    Respuesta desmontar = Respuesta::Bien;
    Respuesta apagar = Respuesta::Bien;
    bool con_unidad = true;  // false: a loop device, whose Drive is "/"
    bool puede_apagar = true;
  };

  static constexpr char kVolumen[] = "/org/freedesktop/UDisks2/block_devices/sdb1";
  static constexpr char kOtro[] = "/org/freedesktop/UDisks2/block_devices/sda1";
  static constexpr char kOtroMas[] = "/org/freedesktop/UDisks2/block_devices/sdc1";
  static constexpr char kUnidad[] = "/org/freedesktop/UDisks2/drives/Stick_0A1B2C3D";

  UdisksFalso(const std::string& direccion, Opciones opciones) : opciones_(std::move(opciones)) {
    if (sd_bus_new(&bus_) < 0) return;
    if (sd_bus_set_address(bus_, direccion.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_manager(bus_, nullptr, "/org/freedesktop/UDisks2") < 0) {
      return;
    }
    for (const char* bloque : {kOtro, kVolumen, kOtroMas}) {
      if (sd_bus_add_object_vtable(bus_, nullptr, bloque, "org.freedesktop.UDisks2.Block",
                                   kBloque, this) < 0 ||
          sd_bus_add_object_vtable(bus_, nullptr, bloque, "org.freedesktop.UDisks2.Filesystem",
                                   kSistemaArchivos, this) < 0) {
        return;
      }
    }
    if (sd_bus_add_object_vtable(bus_, nullptr, kUnidad, "org.freedesktop.UDisks2.Drive",
                                 kDrive, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.UDisks2", 0) < 0) {
      return;
    }
    hilo_ = std::thread([this] { Servir(); });
  }

  ~UdisksFalso() {
    parar_.store(true);
    if (hilo_.joinable()) hilo_.join();
    for (sd_bus_message* m : sin_respuesta_) sd_bus_message_unref(m);
    sd_bus_flush_close_unref(bus_);
  }
  UdisksFalso(const UdisksFalso&) = delete;
  UdisksFalso& operator=(const UdisksFalso&) = delete;

  bool ok() const { return hilo_.joinable(); }

  // "Unmount sdb1", "PowerOff Stick_0A1B2C3D": each call as it came, method and object.
  std::vector<std::string> Llamadas() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return llamadas_;
  }

 private:
  void Servir() {
    while (!parar_.load()) {
      const int r = sd_bus_process(bus_, nullptr);
      if (r < 0) return;
      // Woken at least every 50 ms to see whether it is to stop.
      if (r == 0 && sd_bus_wait(bus_, 50000) < 0) return;
    }
  }

  void Anotar(sd_bus_message* m) {
    const std::string objeto = sd_bus_message_get_path(m);
    std::lock_guard<std::mutex> lock(mutex_);
    llamadas_.push_back(std::string(sd_bus_message_get_member(m)) + " " +
                        objeto.substr(objeto.rfind('/') + 1));
  }

  // Answers as `respuesta` says; Bien runs `hacer` first, whose errno fails the call.
  template <class Hacer>
  int Responder(sd_bus_message* m, Respuesta respuesta, Hacer hacer) {
    Anotar(m);
    switch (respuesta) {
      case Respuesta::Bien: {
        const int error = hacer();
        if (error != 0) return sd_bus_reply_method_errno(m, error, nullptr);
        return sd_bus_reply_method_return(m, "");
      }
      case Respuesta::NoAutorizado:
        return sd_bus_reply_method_errorf(m, "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain",
                                          "Not authorized to perform operation");
      case Respuesta::Falla:
        return sd_bus_reply_method_errorf(m, "org.freedesktop.UDisks2.Error.Failed",
                                          "Error powering off drive: the device did not answer");
      case Respuesta::Nunca:
        // Kept unanswered to the end: the caller's wait is all that ends the call.
        sin_respuesta_.push_back(sd_bus_message_ref(m));
        return 1;
    }
    return -EINVAL;
  }

  static int Desmontar(sd_bus_message* m, void* datos, sd_bus_error*) {
    auto* self = static_cast<UdisksFalso*>(datos);
    if (std::strcmp(sd_bus_message_get_path(m), kVolumen) != 0) {
      self->Anotar(m);
      return sd_bus_reply_method_errorf(m, "org.freedesktop.UDisks2.Error.Failed",
                                        "Not the test's volume");
    }
    return self->Responder(m, self->opciones_.desmontar, [self] {
      return umount2(self->opciones_.montaje.c_str(), 0) == 0 ? 0 : errno;
    });
  }

  static int Apagar(sd_bus_message* m, void* datos, sd_bus_error*) {
    auto* self = static_cast<UdisksFalso*>(datos);
    return self->Responder(m, self->opciones_.apagar, [] { return 0; });
  }

  static int Propiedad(sd_bus*, const char* objeto, const char*, const char* nombre,
                       sd_bus_message* respuesta, void* datos, sd_bus_error*) {
    const auto* self = static_cast<const UdisksFalso*>(datos);
    const bool volumen = std::strcmp(objeto, kVolumen) == 0;
    if (std::strcmp(nombre, "DeviceNumber") == 0) {
      const std::uint64_t numero = self->opciones_.numero;
      return sd_bus_message_append(
          respuesta, "t", volumen ? numero : numero + 1 + (std::strcmp(objeto, kOtro) == 0));
    }
    if (std::strcmp(nombre, "Drive") == 0) {
      return sd_bus_message_append(respuesta, "o",
                                   volumen && self->opciones_.con_unidad ? kUnidad : "/");
    }
    return sd_bus_message_append(respuesta, "b", static_cast<int>(self->opciones_.puede_apagar));
  }

  static constexpr sd_bus_vtable kBloque[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("DeviceNumber", "t", Propiedad, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Drive", "o", Propiedad, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_VTABLE_END};
  static constexpr sd_bus_vtable kSistemaArchivos[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Unmount", "a{sv}", "", Desmontar, 0),
      SD_BUS_VTABLE_END};
  static constexpr sd_bus_vtable kDrive[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("CanPowerOff", "b", Propiedad, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_METHOD("PowerOff", "a{sv}", "", Apagar, 0), SD_BUS_VTABLE_END};

  const Opciones opciones_;
  sd_bus* bus_ = nullptr;  // set up before the thread starts, then the thread's only
  std::vector<sd_bus_message*> sin_respuesta_;  // the thread's only
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> llamadas_;  // guarded by mutex_
  std::thread hilo_;
};

}  // namespace testing_support
