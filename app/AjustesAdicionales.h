// The settings beyond the settings file's five rows: the read-back, the manifest, look-alike
// names, batch mode and its capacity window. They live in a small text file of their own beside
// the settings file ("verificar=Si", "manifiesto=No", "parecidos=No", "lote=No", "margen=0", one
// a line), so that the settings file keeps its layout byte for byte; a missing, damaged or older
// file gives the defaults: the read-back and the manifest on, the others off.
#pragma once

#include <cstdint>
#include <string>

struct TAjustesAdicionales {
  bool Verificar = true;
  bool Manifiesto = true;
  bool NombresParecidos = false;
  bool Lote = false;
  // Batch mode refuses a stick whose size differs from the first one's by more than this
  // percentage; 0 takes every size that holds the set.
  std::int32_t MargenCapacidad = 0;
};

// The largest capacity window, in percent.
constexpr std::int32_t kMargenCapacidadMaximo = 90;

// The file beside the settings file `ruta_configuracion`; empty when that is empty.
std::string RutaAjustesAdicionales(const std::string& ruta_configuracion);

// A line that is not "name=Si" or "name=No" for a known switch, or "margen=" and a whole number
// of at most two digits, leaves that setting at its default (a margin above the largest is
// the largest); the others are still read.
TAjustesAdicionales LeerAjustesAdicionales(const std::string& ruta);
bool GuardarAjustesAdicionales(const std::string& ruta, const TAjustesAdicionales& ajustes);
