// The names the user gives the USB ports of a station ("Puerto 7"), so that a row says which
// socket its stick is in. They live in a small text file beside the settings file, which the
// user edits: one "port<TAB>name" a line, the port as the drive table gives it
// ("pci-0000:00:14.0-usb2-1.4"); empty lines and lines starting with '#' are left alone. The
// program only reads it, at start.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Larger than any station's list of ports; a longer file is not read.
inline constexpr std::size_t kMaxBytesNombresPuertos = 64 * 1024;

struct TNombresPuertos {
  std::map<std::string, std::u16string> Nombres;  // by port
  // Lines left out, numbered from 1: no tab, an empty port or name, a port with spaces or
  // control characters, a name with control characters or longer than 64 characters, a port
  // named on an earlier line.
  std::vector<std::size_t> LineasMalas;
  bool Ilegible = false;  // the file is there but is no regular file of at most the bound
};

// The file beside the settings file `ruta_configuracion`; empty when that is empty.
std::string RutaNombresPuertos(const std::string& ruta_configuracion);
// A missing file gives no names and no complaint.
TNombresPuertos LeerNombresPuertos(const std::string& ruta);
TNombresPuertos NombresPuertosDeTexto(const std::string& texto);
// What the user is told of a file with lines left out or that could not be read, naming it;
// empty when every line was taken.
std::u16string AvisoNombresPuertos(const TNombresPuertos& nombres, const std::string& ruta);
