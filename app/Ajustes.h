// The program's settings, in the order the settings panel lists them: the settings file's five,
// then the read-back, the manifest, look-alike names, batch mode and its capacity window. Each
// has a name for the command line and scripts.
#pragma once

#include <optional>
#include <string_view>

enum class TAjuste {
  MemoriaLibre = 1,  // GiB the copies leave free
  EsperarRespuesta,  // seconds a drive may take to answer
  UsarCamino,        // the dropped entries keep the folders they lie in
  PuertoWeb,
  ServidorWeb,       // the status page
  Verificar,         // every copy read back and compared
  Manifiesto,
  Parecidos,         // look-alike names where a stick cannot hold a name
  Lote,              // batch mode
  MargenCapacidad,   // per cent a stick's size may differ in batch mode
};
inline constexpr int kNumAjustes = 10;

// Whether it takes "Si" or "No"; the others take a whole number.
bool AjusteSiNo(TAjuste ajuste);
// "free-memory-gib", "answer-timeout-s", "keep-source-path", "web-port", "web-server", "verify",
// "manifest", "look-alike-names", "batch-mode", "capacity-margin-percent".
const char* NombreAjuste(TAjuste ajuste);
std::optional<TAjuste> AjusteLlamado(std::string_view nombre);
