#include "app/NombresPuertos.h"

#include <algorithm>
#include <sstream>

#include "app/Idioma.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace {

bool SinControl(const std::string& texto) {
  return std::none_of(texto.begin(), texto.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

}  // namespace

std::string RutaNombresPuertos(const std::string& ruta_configuracion) {
  if (ruta_configuracion.empty()) return {};
  return ruta_configuracion + ".puertos";
}

TNombresPuertos NombresPuertosDeTexto(const std::string& texto) {
  constexpr std::size_t kMaxNombre = 64;
  TNombresPuertos nombres;
  std::istringstream lineas(texto);
  std::size_t numero = 0;
  for (std::string linea; std::getline(lineas, linea);) {
    ++numero;
    // A file saved by a Windows editor ends its lines with CR LF.
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    if (linea.empty() || linea[0] == '#') continue;
    const std::size_t tab = linea.find('\t');
    const std::string puerto = linea.substr(0, tab);
    const std::string nombre = tab == std::string::npos ? std::string() : linea.substr(tab + 1);
    const std::u16string nombre16 = platform::DecodeName(nombre);
    const bool bueno =
        !puerto.empty() && !nombre.empty() && SinControl(nombre) &&
        nombre16.size() <= kMaxNombre && nombres.Nombres.count(puerto) == 0 &&
        std::all_of(puerto.begin(), puerto.end(), [](char c) { return c > ' ' && c < 0x7f; });
    if (bueno) {
      nombres.Nombres[puerto] = nombre16;
    } else {
      nombres.LineasMalas.push_back(numero);
    }
  }
  return nombres;
}

TNombresPuertos LeerNombresPuertos(const std::string& ruta) {
  if (ruta.empty()) return {};
  std::string texto;
  switch (platform::ReadFileBounded(ruta, kMaxBytesNombresPuertos, &texto)) {
    case platform::ReadOutcome::kRead:
      return NombresPuertosDeTexto(texto);
    case platform::ReadOutcome::kMissing:
      return {};
    case platform::ReadOutcome::kNotRegular:
    case platform::ReadOutcome::kTooLarge:
    case platform::ReadOutcome::kFailed:
      break;
  }
  TNombresPuertos ilegible;
  ilegible.Ilegible = true;
  return ilegible;
}

std::u16string AvisoNombresPuertos(const TNombresPuertos& nombres, const std::string& ruta) {
  const std::u16string archivo = platform::DecodeName(ruta);
  if (nombres.Ilegible) {
    return TrFormato(u"No se leen los nombres de los puertos: %1 no es un archivo de texto de "
                     u"hasta 64 KiB",
                     {archivo});
  }
  if (nombres.LineasMalas.empty()) return {};
  std::u16string lineas;
  for (const std::size_t numero : nombres.LineasMalas) {
    if (!lineas.empty()) lineas += u", ";
    lineas += platform::DecodeName(std::to_string(numero));
  }
  const bool una = nombres.LineasMalas.size() == 1;
  return TrFormato(una ? u"Se ignora la línea %1 de %2: se espera \"puerto<TAB>nombre\""
                       : u"Se ignoran las líneas %1 de %2: se espera \"puerto<TAB>nombre\"",
                   {lineas, archivo});
}
