// The fingerprint must be the one the standard checking tool computes, whatever vector unit the
// hashing picks on this processor and however a file's bytes arrive: a copy checked by the user
// with that tool would otherwise be reported corrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "records/Huella.h"
#include "tests/support/proceso.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::Proceso;
using testing_support::TempFolder;

// What the tool (tools/setup.sh installs it) says of the file: its first word.
std::string HuellaDeLaHerramienta(const TempFolder& carpeta, const std::string& archivo) {
  Proceso herramienta("/usr/bin/xxh128sum", {archivo}, carpeta.path());
  if (herramienta.Esperar() != 0) return "exit status of xxh128sum: not 0";
  const std::string salida = herramienta.Salida();
  return salida.substr(0, salida.find(' '));
}

TEST(Huella, MatchesTheStandardToolForAnyLengthAndAnySplitOfTheBytes) {
  TempFolder carpeta;
  ASSERT_TRUE(carpeta.ok());
  // Lengths across the hash's internal boundaries: its short-input cases (16, 128, 240 bytes),
  // its stripes and blocks (64 bytes, 1 KiB), and blocks of the copy's size and beyond.
  const std::vector<std::size_t> tallas = {0,    1,    16,   17,   128,     129,
                                           240,  241,  1024, 1025, 4097,    2u << 20,
                                           (5u << 20) + 37};
  // Pieces as a read-back or a file read in blocks hands them over, and odd ones.
  const std::vector<std::vector<std::size_t>> repartos = {
      {}, {1, 63, 64, 65}, {4096}, {240, 241, 2u << 20}, {2u << 20}};
  std::mt19937 azar(7);
  for (const std::size_t talla : tallas) {
    std::vector<unsigned char> datos(talla);
    for (unsigned char& byte : datos) byte = static_cast<unsigned char>(azar());
    const std::string archivo = carpeta.path() + "/datos";
    std::ofstream(archivo, std::ios::binary)
        .write(reinterpret_cast<const char*>(datos.data()), static_cast<std::streamsize>(talla));
    const std::string esperada = HuellaDeLaHerramienta(carpeta, archivo);
    ASSERT_EQ(esperada.size(), 32u) << esperada;

    EXPECT_EQ(HuellaDe(datos.data(), talla).Hex(), esperada) << talla;
    for (const std::vector<std::size_t>& reparto : repartos) {
      TCalculoHuella calculo;
      std::size_t hecho = 0;
      // The pieces in turn, then whatever is left in one.
      for (const std::size_t pieza : reparto) {
        const std::size_t parte = std::min(pieza, talla - hecho);
        calculo.Agregar(datos.data() + hecho, parte);
        hecho += parte;
      }
      calculo.Agregar(datos.data() + hecho, talla - hecho);
      EXPECT_EQ(calculo.Resultado().Hex(), esperada) << talla << " in " << reparto.size();
      EXPECT_EQ(calculo.Bytes(), static_cast<std::int64_t>(talla));
    }
  }
}

}  // namespace
