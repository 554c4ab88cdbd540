#include "app/InformeTrabajos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/FechaIso.h"
#include "app/Json.h"
#include "app/NombrePrograma.h"
#include "app/UnidadJson.h"
#include "platform/eintr.h"
#include "platform/locale.h"

namespace {

std::string Numero(double valor) {
  if (valor < 0) return "";
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.1f", valor);
  return texto;
}

double MBs(const TRegistroTrabajo& r) {
  return r.SegundosHecho > 0 ? static_cast<double>(r.Bytes) / 1e6 / r.SegundosHecho : -1;
}

// A CSV field: quoted, with quotes doubled, whenever it holds a separator, a quote or a break.
std::string Campo(const std::string& texto) {
  if (texto.find_first_of(",\"\r\n") == std::string::npos) return texto;
  std::string campo = "\"";
  for (char c : texto) {
    if (c == '"') campo += '"';
    campo += c;
  }
  return campo + "\"";
}

// Appends a line to a file of ours, never through a link, readable by its owner only.
void Anadir(const std::string& ruta, const std::string& linea) {
  const int fd = platform::RetryOnEintr([&] {
    return ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    platform::RetryOnEintr([&] { return ::write(fd, linea.data(), linea.size()); });
  }
  ::close(fd);
}

constexpr std::string_view kCabeceraCsv =
    "time,label,serial,files,bytes,seconds_done,seconds_verified,mb_s,result,error,differing,"
    "port,slot,hardware_serial,capacity,host,version,batch\n";

// At most `talla` bytes of a report file, from its start, or with `final` from its end (then
// `cortado` says whether bytes before them were left); read without following a link or
// waiting on a FIFO. Empty when it is no regular file or cannot be read.
std::string LeerParte(const std::string& ruta, std::size_t talla, bool final = false,
                      bool* cortado = nullptr) {
  if (cortado) *cortado = false;
  const int fd = platform::RetryOnEintr([&] {
    return ::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  });
  if (fd < 0) return {};
  std::string texto;
  ssize_t leido = -1;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t desde =
        final ? std::max<off_t>(0, info.st_size - static_cast<off_t>(talla)) : 0;
    if (cortado) *cortado = desde > 0;
    texto.resize(talla);
    leido = platform::RetryOnEintr([&] { return ::pread(fd, texto.data(), talla, desde); });
  }
  ::close(fd);
  texto.resize(leido > 0 ? static_cast<std::size_t>(leido) : 0);
  return texto;
}

}  // namespace

std::string LineaCsv(const TRegistroTrabajo& r) {
  std::string fallidos;
  for (const std::u16string& nombre : r.Fallidos) {
    if (!fallidos.empty()) fallidos += ';';
    fallidos += platform::ToUtf8(NombreConBarras(nombre));
  }
  return FechaHoraIso(r.Hora) + "," + Campo(platform::ToUtf8(r.Etiqueta)) + "," +
         SerieTexto(r.Serie) + "," + std::to_string(r.Archivos) + "," + std::to_string(r.Bytes) +
         "," + Numero(r.SegundosHecho) + "," + Numero(r.SegundosVerificado) + "," +
         Numero(MBs(r)) + "," + ResultadoJson(r.Resultado) + "," +
         (r.Error ? std::to_string(r.Error) : "") + "," + Campo(fallidos) + "," +
         Campo(r.Unidad.Puerto) + "," + Campo(platform::ToUtf8(r.Unidad.NombrePuerto)) + "," +
         Campo(r.Unidad.SerieHardware) + "," +
         (r.Unidad.Capacidad > 0 ? std::to_string(r.Unidad.Capacidad) : "") + "," +
         Campo(platform::ToUtf8(r.Equipo)) + "," + Campo(platform::ToUtf8(r.Version)) + "," +
         (r.Lote ? "true" : "false") + "\n";
}

std::string LineaJson(const TRegistroTrabajo& r) {
  std::string fallidos = "[";
  for (const std::u16string& nombre : r.Fallidos) {
    if (fallidos.size() > 1) fallidos.push_back(',');
    fallidos += JsonTexto(NombreConBarras(nombre));
  }
  fallidos.push_back(']');
  TObjetoJson objeto;
  objeto.Ascii("time", FechaHoraIso(r.Hora))
      .Texto("label", r.Etiqueta)
      .Ascii("serial", SerieTexto(r.Serie))
      .Entero("files", r.Archivos)
      .Entero("bytes", r.Bytes);
  const auto segundos = [&](const char* nombre, double valor) {
    if (valor < 0) {
      objeto.Nulo(nombre);
    } else {
      objeto.Json(nombre, Numero(valor));
    }
  };
  segundos("seconds_done", r.SegundosHecho);
  segundos("seconds_verified", r.SegundosVerificado);
  segundos("mb_s", MBs(r));
  objeto.Ascii("result", ResultadoJson(r.Resultado))
      .Json("error", ErrorJson(r.Error))
      .Json("differing", fallidos)
      .Json("omitted", OmisionesJson(r.Omitidos));
  CamposPuerto(objeto, r.Unidad);
  objeto.Texto("host", r.Equipo).Texto("version", r.Version).Logico("batch", r.Lote);
  return objeto.Texto() + "\n";
}

std::string CarpetaInformes(const char* xdg_data_home, const char* home) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    return (std::filesystem::path(xdg_data_home) / "orsanta").string();
  }
  if (home != nullptr && home[0] != 0) {
    return (std::filesystem::path(home) / ".local/share/orsanta").string();
  }
  return {};
}

std::string CarpetaInformesDelUsuario() {
  return CarpetaInformes(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

void TInformeTrabajos::Observar(TIdDestino id, const TInstantanea& foto, double segundos,
                                double ahora, const std::vector<TOmision>& omitidos,
                                bool lote) {
  TSeguimiento& s = seguimientos_[id];
  const TEstado estado = foto.Estado;
  const bool activo = estado == TEstado::EnCola || estado == TEstado::Escribiendo ||
                      estado == TEstado::Sincronizando || estado == TEstado::Verificando;
  if (!s.EnCurso) {
    const bool acabado =
        estado == TEstado::Terminado || estado == TEstado::Fallido || estado == TEstado::Quitado;
    if (!activo && !(acabado && foto.DFin > s.FinVisto)) {
      s.Visto = segundos;
      s.FinVisto = foto.DFin;
      return;
    }
    s.EnCurso = true;
    s.Inicio = s.Visto >= 0 ? s.Visto : segundos;
    s.Hecho = -1;
  }
  if (s.Hecho < 0 && (estado == TEstado::Verificando || estado == TEstado::Terminado)) {
    s.Hecho = segundos - s.Inicio;
  }
  if (activo || estado == TEstado::Reposo) return;
  TRegistroTrabajo registro;
  registro.Hora = ahora;
  registro.Etiqueta = foto.HRec.Nombre;
  registro.Serie = foto.HRec.ID;
  registro.Unidad = foto.HRec;
  registro.Equipo = NombreEquipo();
  registro.Version = VersionPrograma();
  registro.Lote = lote;
  registro.Archivos = foto.Comprobacion.Archivos;
  registro.Bytes = foto.Comprobacion.Bytes;
  registro.SegundosHecho = s.Hecho;
  registro.Resultado = ResultadoDe(foto, !omitidos.empty());
  if (estado == TEstado::Terminado) {
    if (foto.Comprobacion.Verificado) registro.SegundosVerificado = segundos - s.Inicio;
    registro.Omitidos = omitidos;
  } else {
    registro.Error = foto.LEC;
    for (const TArchivoFallido& fallido : foto.Comprobacion.Fallidos) {
      registro.Fallidos.push_back(fallido.Nombre);
    }
  }
  s = {};
  s.Visto = segundos;
  s.FinVisto = foto.DFin;
  Escribir(registro);
}

TCuentasInforme TInformeTrabajos::CuentasDelDia(double ahora) const {
  constexpr std::size_t kCola = 1 << 20;
  TCuentasInforme cuentas;
  if (carpeta_.empty()) return cuentas;
  bool cortado = false;
  std::string texto = LeerParte(carpeta_ + "/informe.jsonl", kCola, true, &cortado);
  // A line cut by the start of the read is not counted.
  if (cortado) texto.erase(0, std::min(texto.size(), texto.find('\n') + 1));
  // Our own lines: the time first, and no unescaped quote inside a value.
  const std::string dia = "{\"time\":\"" + FechaIso(ahora) + "T";
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    const std::size_t fin = std::min(texto.find('\n', inicio), texto.size());
    const std::string_view linea(texto.data() + inicio, fin - inicio);
    inicio = fin + 1;
    if (!linea.starts_with(dia)) continue;
    const std::size_t resultado = linea.find(",\"result\":\"");
    if (resultado == std::string_view::npos) continue;
    const std::string_view valor = linea.substr(resultado + 11);
    if (valor.starts_with("verified\"")) {
      ++cuentas.Verificados;
    } else if (valor.starts_with("done\"") || valor.starts_with("done_with_omissions\"")) {
      ++cuentas.Terminados;
    } else {
      ++cuentas.Fallidos;
    }
  }
  return cuentas;
}

void TInformeTrabajos::Escribir(const TRegistroTrabajo& registro) const {
  if (carpeta_.empty()) return;
  std::error_code error;
  if (std::filesystem::create_directories(carpeta_, error)) {
    std::filesystem::permissions(carpeta_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  const std::string csv = carpeta_ + "/informe.csv";
  // A report begun with other columns (by an earlier version) is kept whole under a name of its
  // own, and a new one begun, so that every line of a file has the columns of its header.
  if (std::filesystem::exists(std::filesystem::symlink_status(csv, error)) &&
      LeerParte(csv, kCabeceraCsv.size()) != kCabeceraCsv) {
    std::filesystem::rename(csv, carpeta_ + "/informe-hasta-" + FechaHoraIso(registro.Hora) +
                                     ".csv", error);
  }
  if (!std::filesystem::exists(std::filesystem::symlink_status(csv, error)))
    Anadir(csv, std::string(kCabeceraCsv));
  Anadir(csv, LineaCsv(registro));
  Anadir(carpeta_ + "/informe.jsonl", LineaJson(registro));
}
