// A D-Bus daemon of a test's own, that lets anyone own any name and call anything, listening on
// a socket in a temporary folder; killed when the object goes. Tests point the program's system
// bus at it with DBUS_SYSTEM_BUS_ADDRESS.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/esperar.h"
#include "tests/support/loop_volume.h"
#include "tests/support/proceso.h"
#include "tests/support/temp_folder.h"

namespace testing_support {

class BusPrivado {
 public:
  // True where dbus-daemon is installed.
  static bool Disponible() { return RunCommand("command -v dbus-daemon"); }

  BusPrivado() {
    std::string programa;
    if (!carpeta_.ok() || !RunCommand("command -v dbus-daemon", &programa)) return;
    while (!programa.empty() && programa.back() == '\n') programa.pop_back();
    const std::string configuracion = carpeta_.path() + "/bus.conf";
    std::ofstream(configuracion)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <listen>unix:path=" << carpeta_.path() << "/bus</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    daemon_ = std::make_unique<Proceso>(
        programa,
        std::vector<std::string>{"--config-file=" + configuracion, "--nofork", "--print-address"},
        carpeta_.path());
    // The address is printed once the daemon listens.
    Esperar([&] {
      const std::string salida = daemon_->Salida();
      const auto fin = salida.find('\n');
      if (fin == std::string::npos) return false;
      direccion_ = salida.substr(0, fin);
      return true;
    });
  }

  bool ok() const { return !direccion_.empty(); }
  const std::string& Direccion() const { return direccion_; }
  // What the daemon said on its standard error, for a test's failure message.
  std::string Errores() const { return daemon_ ? daemon_->Errores() : std::string(); }

 private:
  TempFolder carpeta_;
  std::unique_ptr<Proceso> daemon_;
  std::string direccion_;
};

}  // namespace testing_support
