/*
 * Translates settings to their command-line names and back through one table, indexed by the enum
 * value minus one.
 */
#include "app/Ajustes.h"

namespace {

// The entries must follow the order of TAjuste: MemoriaLibre is 1 and takes entry 0,
// MargenCapacidad is 10 and takes entry 9.
constexpr const char* kNombres[kNumAjustes] = {
    "free-memory-gib", "answer-timeout-s", "keep-source-path", "web-port",
    "web-server",      "verify",           "manifest",         "look-alike-names",
    "batch-mode",      "capacity-margin-percent",
};

}  // namespace

bool AjusteSiNo(TAjuste ajuste) {
  switch (ajuste) {
    case TAjuste::MemoriaLibre:
    case TAjuste::EsperarRespuesta:
    case TAjuste::PuertoWeb:
    case TAjuste::MargenCapacidad:
      return false;
    // A new numeric setting needs a case above, or it counts as a Si/No one.
    default:
      return true;
  }
}

const char* NombreAjuste(TAjuste ajuste) { return kNombres[static_cast<int>(ajuste) - 1]; }

std::optional<TAjuste> AjusteLlamado(std::string_view nombre) {
  for (int i = 0; i < kNumAjustes; ++i) {
    if (nombre == kNombres[i]) return static_cast<TAjuste>(i + 1);
  }
  return std::nullopt;
}
