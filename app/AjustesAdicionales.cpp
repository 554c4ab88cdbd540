/*
 * Loads and saves the extra settings as name=value lines of one text file. Loading starts from the
 * struct's defaults and overwrites a field only when its line parses, so an unreadable file or an
 * unknown name needs no error path. Saving writes every line anew.
 */
#include "app/AjustesAdicionales.h"

#include <algorithm>
#include <sstream>

#include "records/Codificacion.h"

std::string RutaAjustesAdicionales(const std::string& ruta_configuracion) {
  if (ruta_configuracion.empty()) return {};
  // Named after the first settings it held; older versions read it under this name.
  return ruta_configuracion + ".verificacion";
}

TAjustesAdicionales LeerAjustesAdicionales(const std::string& ruta) {
  TAjustesAdicionales ajustes;
  std::string bytes;
  if (ruta.empty() || !LeerArchivoCompleto(ruta, &bytes)) return ajustes;
  std::istringstream lineas(bytes);
  for (std::string linea; std::getline(lineas, linea);) {
    const std::size_t igual = linea.find('=');
    if (igual == std::string::npos) continue;
    const std::string nombre = linea.substr(0, igual);
    const std::string valor = linea.substr(igual + 1);
    // The length and digit tests come before stoi, which would throw on an empty value. "margen=5"
    // gives 5, "margen=95" is cut to 90, and "margen=100" has three digits and is ignored.
    if (nombre == "margen" && !valor.empty() && valor.size() <= 2 &&
        std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      ajustes.MargenCapacidad = std::min(std::stoi(valor), kMargenCapacidadMaximo);
    }
    // The match is exact, so a trailing space or carriage return also skips the line. When a name
    // occurs twice, the later valid line wins.
    if (valor != "Si" && valor != "No") continue;
    if (nombre == "verificar") ajustes.Verificar = valor == "Si";
    if (nombre == "manifiesto") ajustes.Manifiesto = valor == "Si";
    if (nombre == "parecidos") ajustes.NombresParecidos = valor == "Si";
    if (nombre == "lote") ajustes.Lote = valor == "Si";
  }
  return ajustes;
}

bool GuardarAjustesAdicionales(const std::string& ruta, const TAjustesAdicionales& ajustes) {
  if (ruta.empty()) return false;
  const auto si_no = [](bool si) { return si ? "Si" : "No"; };
  return EscribirArchivoCompleto(
      ruta, std::string("verificar=") + si_no(ajustes.Verificar) +
                "\nmanifiesto=" + si_no(ajustes.Manifiesto) +
                "\nparecidos=" + si_no(ajustes.NombresParecidos) + "\nlote=" + si_no(ajustes.Lote) +
                "\nmargen=" + std::to_string(ajustes.MargenCapacidad) + "\n");
}
