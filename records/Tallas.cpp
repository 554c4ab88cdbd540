#include "records/Tallas.h"

#include "platform/paths.h"

std::u16string CaminoUnidad(const std::string& Montaje, const std::u16string& relativo) {
  if (Montaje.empty()) return {};
  return platform::DriveRootPath(Montaje) + relativo;
}

std::int64_t RedondearTalla(std::uint32_t SectorSize, std::int64_t Size) {
  const std::int64_t sector = static_cast<std::int64_t>(SectorSize);
  std::int64_t q = Size / sector;
  if (Size % sector != 0) ++q;
  return q * sector;
}

std::u16string CarpetaDe(const std::u16string& DNombre) {
  const std::size_t corte = DNombre.rfind(u'\\');
  return corte == std::u16string::npos ? std::u16string() : DNombre.substr(0, corte);
}

std::u16string Hoja(const std::u16string& DNombre) {
  const std::size_t corte = DNombre.rfind(u'\\');
  return corte == std::u16string::npos ? DNombre : DNombre.substr(corte + 1);
}
