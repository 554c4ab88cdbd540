#include "cli/Ordenes.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/CuentasLote.h"
#include "app/FechaIso.h"
#include "app/Idioma.h"
#include "app/Json.h"
#include "app/TallaStr.h"
#include "app/TextoError.h"
#include "app/UnidadJson.h"
#include "cli/Corrida.h"
#include "cli/Entradas.h"
#include "cli/Especificaciones.h"
#include "cli/Imprimible.h"
#include "cli/Informe.h"
#include "cli/ProgramaCli.h"
#include "cli/SeguirComprobaciones.h"
#include "cli/Salida.h"
#include "platform/drives.h"
#include "platform/locale.h"
#include "platform/paths.h"

namespace {

// The end of every command that started the program: its workers ended and waited for. One
// still running then, or an eject still under way, must not meet the static objects going
// away: the process ends at once.
int Salir(TProgramaCli& cli, int estado, bool pendiente = false) {
  const bool cerrado = cli.Cerrar(cli.LimiteCierre());
  if (!cerrado || pendiente) {
    if (!cerrado) Avisar(Tr("un dispositivo no respondió al terminar"));
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(estado);
  }
  return estado;
}

// The message the program would have shown, or the one given.
std::string Mensaje(TProgramaCli& cli, const std::string& otro) {
  const std::vector<std::u16string> mensajes = cli.TomarMensajes();
  if (mensajes.empty()) return otro;
  return otro + " (" + platform::ToUtf8(mensajes.back()) + ")";
}

void EscribirLinea(const std::string& texto) {
  const std::string linea = Imprimible(texto);
  std::fwrite(linea.data(), 1, linea.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char* TipoJson(std::uint32_t tipo) {
  switch (tipo) {
    case platform::DRIVE_REMOVABLE:
      return "removable";
    case platform::DRIVE_FIXED:
      return "fixed";
    case platform::DRIVE_REMOTE:
      return "remote";
    default:
      return "other";
  }
}

const char* TipoTexto(std::uint32_t tipo) {
  switch (tipo) {
    case platform::DRIVE_REMOVABLE:
      return "extraíble";
    case platform::DRIVE_FIXED:
      return "fijo";
    case platform::DRIVE_REMOTE:
      return "remoto";
    default:
      return "otro";
  }
}

// Columns as wide as their widest cell, counted in characters.
std::string Tabla(const std::vector<std::vector<std::string>>& filas) {
  auto columnas = [](const std::string& texto) {
    return static_cast<std::size_t>(std::count_if(texto.begin(), texto.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  std::vector<std::size_t> anchos;
  for (const auto& fila : filas) {
    anchos.resize(std::max(anchos.size(), fila.size()));
    for (std::size_t i = 0; i < fila.size(); ++i) {
      anchos[i] = std::max(anchos[i], columnas(fila[i]));
    }
  }
  std::string texto;
  for (const auto& fila : filas) {
    std::string linea;
    for (std::size_t i = 0; i < fila.size(); ++i) {
      linea += fila[i];
      if (i + 1 < fila.size()) linea += std::string(anchos[i] - columnas(fila[i]) + 2, ' ');
    }
    texto += linea + "\n";
  }
  return texto;
}

// The --to SPECs, or "removable" without any.
std::vector<std::string> DestinosPedidos(const TArgumentos& argumentos) {
  return argumentos.Destinos.empty() ? std::vector<std::string>{"removable"} : argumentos.Destinos;
}

// --verify or --no-verify over the settings, for this run only: the settings file is never
// written here.
void ElegirVerificacion(const TArgumentos& argumentos, TPrograma& P) {
  if (argumentos.Verificar) P.Entorno->Verificar = *argumentos.Verificar;
}

// --serve: the status page from the command's start; a port that cannot be taken refuses the
// command before anything is done.
bool Servir(const TArgumentos& argumentos, TProgramaCli& cli) {
  if (!argumentos.Servir) return true;
  std::string error;
  if (cli.Servir(*argumentos.Servir, &error)) return true;
  Avisar(error);
  return false;
}

// How a checked stick ended: verified, failed, removed or cancelled.
TResultado ResultadoComprobacion(const TComprobado& c) {
  if (!c.Acabado) return TResultado::Cancelado;
  if (c.Foto.Estado == TEstado::Quitado) return TResultado::Quitado;
  if (c.Foto.LEC == 0 && c.Foto.Comprobacion.Verificado) return TResultado::Verificado;
  return TResultado::Fallido;
}

const char* FallaTexto(TFalla falla) {
  switch (falla) {
    case TFalla::Falta:
      return "falta";
    case TFalla::Talla:
      return "otra talla";
    default:
      return "distinto";
  }
}

// A checked stick's end, on standard output: one JSON object, or a line and one more per file
// that is missing or differs.
void InformarComprobacion(const TComprobado& c, bool json) {
  const TResultado resultado = ResultadoComprobacion(c);
  const TComprobacionFoto& comprobacion = c.Foto.Comprobacion;
  if (json) {
    // Here a file is either missing or differing, never both.
    TObjetoJson objeto;
    objeto.Ascii("event", "verify").Ascii("time", FechaHoraIso(platform::Now()));
    CamposUnidad(objeto, c.Rec);
    objeto.Ascii("result", ResultadoJson(resultado))
        .Entero("files", comprobacion.Archivos)
        .Entero("bytes_verified", comprobacion.Pos)
        .Entero("bytes_to_verify", comprobacion.Fin)
        .Json("missing", FallidosJson(comprobacion.Fallidos,
                                      [](TFalla falla) { return falla == TFalla::Falta; }))
        .Json("differing", FallidosJson(comprobacion.Fallidos,
                                        [](TFalla falla) { return falla != TFalla::Falta; }))
        .Json("error", ErrorJson(c.Foto.LEC));
    EscribirLinea(objeto.Texto());
    return;
  }
  const std::string quien = NombreUnidad(c.Rec) + ": ";
  if (resultado == TResultado::Verificado) {
    EscribirLinea(quien + TrFormato(Tr("verificado, %1 archivos, %2"),
                                    {std::to_string(comprobacion.Archivos),
                                     platform::ToUtf8(TallaStr(comprobacion.Pos))}));
  } else if (resultado == TResultado::Quitado) {
    EscribirLinea(quien + Tr("quitado antes de terminar la verificación"));
  } else if (resultado == TResultado::Cancelado) {
    EscribirLinea(quien + Tr("verificación cancelada"));
  } else if (!comprobacion.Fallidos.empty()) {
    EscribirLinea(quien + TrFormato(Tr("%1 archivos no coinciden con el manifiesto:"),
                                    {std::to_string(comprobacion.Fallidos.size())}));
    for (const TArchivoFallido& f : comprobacion.Fallidos) {
      EscribirLinea("  " + Tr(FallaTexto(f.Falla)) + ": " +
                    platform::ToUtf8(NombreConBarras(f.Nombre)));
    }
  } else {
    std::string linea = quien + Tr("fallido ") + platform::ToUtf8(TextoError(c.Foto.LEC));
    if (!c.Foto.Muestra.DNombre.empty()) {
      linea += Tr(" en ") + platform::ToUtf8(NombreConBarras(c.Foto.Muestra.DNombre));
    }
    EscribirLinea(linea);
  }
}

}  // namespace

int OrdenUnidades(const TArgumentos& argumentos) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  const auto unidades = P.Entorno->Env->CurrentDrives();
  std::vector<std::vector<std::string>> filas = {
      {Tr("UNIDAD"), Tr("ETIQUETA"), Tr("SERIE"), Tr("TIPO"), Tr("TAMAÑO"), Tr("LIBRE"),
       Tr("SECTOR"), Tr("MONTAJE"), Tr("PUERTO"), Tr("RANURA")}};
  for (const auto& hilo : P.DList) {
    const THRec rec = hilo->GetAppRec();
    platform::VolumeIdentity identidad;
    const bool leida = unidades->GetVolumeIdentity(rec.Montaje, &identidad);
    const std::u16string etiqueta = leida ? identidad.Label : std::u16string();
    const bool legible = leida && identidad.LabelRead;
    const std::uint32_t tipo = unidades->GetDriveType(rec.Montaje);
    std::int64_t libre = 0, total = 0;
    unidades->GetDiskFreeSpaceEx(rec.Montaje, &libre, &total);
    if (argumentos.Json) {
      TObjetoJson objeto;
      objeto.Texto("letter", rec.Letra)
          .Texto("label", etiqueta)
          .Ascii("serial", SerieTexto(rec.ID))
          .Nombre("mount", rec.Montaje)
          .Ascii("type", TipoJson(tipo))
          .Entero("size", total)
          .Entero("free", libre)
          .Entero("sector_size", rec.SectorSize)
          .Logico("removable", tipo == platform::DRIVE_REMOVABLE)
          .Logico("label_read", legible);
      CamposPuerto(objeto, rec);
      EscribirLinea(objeto.Texto());
    } else {
      filas.push_back({platform::ToUtf8(rec.Letra),
                       legible ? platform::ToUtf8(etiqueta) : Tr("(sin etiqueta legible)"),
                       SerieTexto(rec.ID), Tr(TipoTexto(tipo)), platform::ToUtf8(TallaStr(total)),
                       platform::ToUtf8(TallaStr(libre)), std::to_string(rec.SectorSize),
                       rec.Montaje, rec.Puerto, platform::ToUtf8(rec.NombrePuerto)});
    }
  }
  if (!argumentos.Json) {
    const std::string tabla = Tabla(filas);
    const std::string visible = Imprimible(tabla);
    std::fwrite(visible.data(), 1, visible.size(), stdout);
    std::fflush(stdout);
  }
  return Salir(cli, kSalidaBien);
}

int OrdenAjustes(const TArgumentos& argumentos) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  // Applied one by one; the first refused ends the command before anything is saved.
  for (const auto& [ajuste, valor] : argumentos.Ajustes) {
    const TResultadoAjuste cambio = P.CambiarAjuste(ajuste, platform::FromUtf8(valor));
    if (!cambio.Aceptado) {
      Avisar(platform::ToUtf8(cambio.Motivo));
      return Salir(cli, kSalidaUso);
    }
  }
  if (!argumentos.Ajustes.empty() && !P.GuardarConfiguracion()) {
    Avisar(Tr("no se pudieron guardar los ajustes en ") +
           (P.RutaConfiguracion.empty() ? Tr("(ninguna carpeta de configuración)")
                                        : P.RutaConfiguracion));
    return Salir(cli, kSalidaFallo);
  }
  std::vector<std::vector<std::string>> filas = {{Tr("AJUSTE"), Tr("VALOR")}};
  for (int i = 1; i <= kNumAjustes; ++i) {
    const TAjuste ajuste = static_cast<TAjuste>(i);
    const std::u16string& valor = P.Valores[i - 1];
    if (argumentos.Json) {
      TObjetoJson objeto;
      EscribirLinea(objeto.Ascii("setting", NombreAjuste(ajuste)).Texto("value", valor).Texto());
    } else {
      filas.push_back({NombreAjuste(ajuste), platform::ToUtf8(valor)});
    }
  }
  if (!argumentos.Json) {
    const std::string tabla = Imprimible(Tabla(filas));
    std::fwrite(tabla.data(), 1, tabla.size(), stdout);
    std::fflush(stdout);
  }
  return Salir(cli, kSalidaBien);
}

int OrdenCopiar(const TArgumentos& argumentos, TSenales& senales) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  if (!Servir(argumentos, cli)) return Salir(cli, kSalidaUso);
  ElegirVerificacion(argumentos, P);
  std::string error;
  TEntradas entradas;
  if (!LeerEntradas(argumentos.Operandos, P.DList, &entradas, &error)) {
    Avisar(error);
    return Salir(cli, kSalidaUso);
  }
  const std::vector<std::string> especificaciones = DestinosPedidos(argumentos);
  std::vector<std::shared_ptr<TDHilo>> destinos;
  if (!ElegirDestinos(especificaciones, P.DList, entradas.Origen.get(),
                      *P.Entorno->Env->CurrentDrives(), &destinos, &error)) {
    Avisar(error);
    return Salir(cli, kSalidaUso);
  }

  const std::unique_ptr<TInforme> informe = ElegirInforme(argumentos.Json, stdout);
  TCorrida corrida(cli, *informe, senales, argumentos.Expulsar);
  corrida.DecidirSinEspacio(argumentos.Parcial);
  const TResultadoCopia copia = P.Copiar(entradas.Rutas, destinos, TModoCopia::Agregar, nullptr);
  if (copia.Origen != entradas.Origen) {
    Avisar(Mensaje(cli, TrFormato(Tr("el programa no tomó %1 como origen: %2"),
                                  {entradas.Origen->GetAppRec().Montaje,
                                   platform::ToUtf8(copia.Aviso)})));
    return Salir(cli, kSalidaUso);
  }
  // The destinations named are checked before: one refused now went into error or was pulled
  // meanwhile, and fails the run.
  for (const TRechazo& rechazo : copia.Rechazados)
    Avisar(platform::ToUtf8(rechazo.Motivo.Mostrado()));
  if (copia.Aceptados.empty()) return Salir(cli, kSalidaFallo);
  int estado = corrida.Seguir(entradas.Origen, copia.Aceptados);
  if (!copia.Rechazados.empty() && estado == kSalidaBien) estado = kSalidaFallo;
  return Salir(cli, estado, corrida.ExpulsionPendiente());
}

int OrdenListar(const TArgumentos& argumentos) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  if (!Servir(argumentos, cli)) return Salir(cli, kSalidaUso);
  std::string error;
  std::vector<std::shared_ptr<TDHilo>> destinos;
  if (!ElegirDestinos(argumentos.Destinos, P.DList, nullptr, *P.Entorno->Env->CurrentDrives(),
                      &destinos, &error)) {
    Avisar(error);
    return Salir(cli, kSalidaUso);
  }
  int estado = kSalidaBien;
  for (const TResultadoListado& listado : P.Listar(destinos)) {
    const THRec rec = listado.Unidad->GetAppRec();
    const std::string& ruta = listado.Ruta;
    const bool escrito = listado.Escrito;
    if (!escrito) estado = kSalidaFallo;
    if (argumentos.Json) {
      TObjetoJson objeto;
      objeto.Ascii("event", "listing");
      CamposUnidad(objeto, rec);
      EscribirLinea(objeto.Logico("ok", escrito).Nombre("file", ruta).Texto());
    } else if (escrito) {
      EscribirLinea(NombreUnidad(rec) + Tr(": listado escrito en ") + ruta);
    }
    if (!escrito)
      Avisar(NombreUnidad(rec) + Tr(": no se pudo escribir el listado ") + ruta + " (" +
             platform::ToUtf8(listado.Motivo) + ")");
  }
  return Salir(cli, estado);
}

int OrdenAbrir(const TArgumentos& argumentos, TSenales& senales) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  if (!Servir(argumentos, cli)) return Salir(cli, kSalidaUso);
  ElegirVerificacion(argumentos, P);
  const std::string ruta = RutaAbsoluta(argumentos.Operandos[0]);
  struct stat datos;
  if (stat(ruta.c_str(), &datos) != 0 || !S_ISREG(datos.st_mode) || access(ruta.c_str(), R_OK)) {
    Avisar(argumentos.Operandos[0] + Tr(": no es un archivo que se pueda leer"));
    return Salir(cli, kSalidaUso);
  }
  const std::unique_ptr<TInforme> informe = ElegirInforme(argumentos.Json, stdout);
  TCorrida corrida(cli, *informe, senales, argumentos.Expulsar);
  corrida.DecidirSinEspacio(argumentos.Parcial);
  const TResultadoLista lista = P.AbrirLista(ruta);
  if (!P.OCopia && !corrida.SinEspacio().empty()) {
    Avisar(argumentos.Operandos[0] + Tr(": nada que copiar a los destinos que tienen espacio"));
    return Salir(cli, kSalidaFallo);
  }
  if (!P.OCopia) {
    Avisar(Mensaje(cli, argumentos.Operandos[0] +
                            Tr(": no es una lista de copia, o su volumen de origen no está")));
    return Salir(cli, kSalidaUso);
  }
  // Those given work, those refused for lack of room, and those whose part of the list was left
  // out for names they cannot hold.
  const TUnidades& destinos = lista.Destinos;
  if (destinos.empty()) {
    Avisar(argumentos.Operandos[0] +
           Tr(": la lista no tiene nada que copiar a los volúmenes conectados"));
    return Salir(cli, kSalidaUso);
  }
  const int estado = corrida.Seguir(lista.Origen, destinos);
  return Salir(cli, estado, corrida.ExpulsionPendiente());
}

int OrdenVerificar(const TArgumentos& argumentos, TSenales& senales) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  if (!Servir(argumentos, cli)) return Salir(cli, kSalidaUso);
  std::string error;
  const std::vector<std::string> especificaciones = DestinosPedidos(argumentos);
  std::vector<std::shared_ptr<TDHilo>> elegidos;
  if (!ElegirDestinos(especificaciones, P.DList, nullptr, *P.Entorno->Env->CurrentDrives(),
                      &elegidos, &error)) {
    Avisar(error);
    return Salir(cli, kSalidaUso);
  }
  TFinComprobaciones finales(P.Entorno->Eventos);
  const TResultadoComprobacion comprobacion = P.Verificar(elegidos);
  // A stick that could not be checked (no manifest, a broken one, busy) fails the command.
  int estado = comprobacion.Rechazados.empty() ? kSalidaBien : kSalidaFallo;
  for (const TRechazo& rechazo : comprobacion.Rechazados)
    Avisar(platform::ToUtf8(rechazo.Motivo.Mostrado()));
  std::vector<TComprobado> comprobados;
  for (const auto& hilo : comprobacion.Empezados)
    comprobados.push_back({hilo, hilo->GetAppRec(), {}, false});
  const int senal = SeguirComprobaciones(cli, senales, finales, comprobados);
  for (const TComprobado& c : comprobados) {
    InformarComprobacion(c, argumentos.Json);
    if (ResultadoComprobacion(c) != TResultado::Verificado) estado = kSalidaFallo;
  }
  if (senal != 0) estado = EstadoPorSenal(senal);
  return Salir(cli, estado);
}

namespace {

const char* SucesoJson(TSucesoLote::TTipo tipo) {
  switch (tipo) {
    case TSucesoLote::TTipo::Dado:
      return "given";
    case TSucesoLote::TTipo::Rechazado:
      return "refused";
    case TSucesoLote::TTipo::Acabado:
      return "ended";
    case TSucesoLote::TTipo::Expulsado:
      return "ejected";
    case TSucesoLote::TTipo::NoExpulsado:
      return "not_ejected";
  }
  return "";
}

void InformarSuceso(const TSucesoLote& suceso, bool json) {
  if (json) {
    TObjetoJson objeto;
    objeto.Ascii("event", "batch")
        .Ascii("time", FechaHoraIso(platform::Now()))
        .Ascii("what", SucesoJson(suceso.Tipo));
    CamposUnidad(objeto, suceso.Unidad);
    if (suceso.Tipo != TSucesoLote::TTipo::Dado)
      objeto.Ascii("result", ResultadoJson(suceso.Resultado));
    if (!suceso.Motivo.Vacio()) objeto.Texto("reason", suceso.Motivo.Espanol());
    EscribirLinea(objeto.Texto());
    return;
  }
  std::string linea = NombreUnidad(suceso.Unidad) + ": ";
  const std::string mostrado = platform::ToUtf8(suceso.Motivo.Mostrado());
  switch (suceso.Tipo) {
    case TSucesoLote::TTipo::Dado:
      linea += Tr("recibe el lote");
      break;
    case TSucesoLote::TTipo::Rechazado:
      linea += Tr("no recibe el lote: ") + mostrado;
      break;
    case TSucesoLote::TTipo::Acabado:
      linea += platform::ToUtf8(ResultadoTexto(suceso.Resultado));
      if (!suceso.Motivo.Vacio()) linea += ": " + mostrado;
      break;
    case TSucesoLote::TTipo::Expulsado:
      linea += mostrado + Tr(", puede retirarse");
      break;
    case TSucesoLote::TTipo::NoExpulsado:
      linea += mostrado;
      break;
  }
  EscribirLinea(linea);
}

void InformarCuentas(const TCuentasLote& cuentas, bool json) {
  if (json) {
    TObjetoJson objeto;
    objeto.Ascii("event", "batch_summary")
        .Ascii("time", FechaHoraIso(platform::Now()));
    CamposCuentasLote(objeto, cuentas);
    EscribirLinea(objeto.Texto());
    return;
  }
  EscribirLinea(TrFormato("lote: %1 verificadas, %2 terminadas sin verificar, %3 fallidas, "
                          "%4 sin terminar",
                          {std::to_string(cuentas.Verificados),
                           std::to_string(cuentas.Terminados), std::to_string(cuentas.Fallidos),
                           std::to_string(cuentas.EnCurso)}));
}

}  // namespace

int OrdenLote(const TArgumentos& argumentos, TSenales& senales) {
  TProgramaCli cli;
  TPrograma& P = cli.Programa();
  if (!Servir(argumentos, cli)) return Salir(cli, kSalidaUso);
  // Only a stick read back and matched is ejected: the batch always reads back.
  P.Entorno->Verificar = true;
  std::string error;
  TEntradas entradas;
  if (!LeerEntradas(argumentos.Operandos, P.DList, &entradas, &error)) {
    Avisar(error);
    return Salir(cli, kSalidaUso);
  }
  const TResultadoCopia copia = P.Copiar(entradas.Rutas, {}, TModoCopia::Agregar, nullptr);
  if (copia.Origen != entradas.Origen) {
    Avisar(Mensaje(cli, TrFormato(Tr("el programa no tomó %1 como origen: %2"),
                                  {entradas.Origen->GetAppRec().Montaje,
                                   platform::ToUtf8(copia.Aviso)})));
    return Salir(cli, kSalidaUso);
  }
  const TResultadoLote lote = P.ModoLote(true, argumentos.Fijos);
  if (!lote.Activo) {
    Avisar(platform::ToUtf8(lote.Aviso));
    return Salir(cli, kSalidaUso);
  }
  Avisar(Tr("lote: esperando memorias; Ctrl-C termina"));

  const auto intervalo = cli.Intervalo();
  int senal = 0;
  bool fallo = false;
  while (senal == 0) {
    pollfd fd{senales.Descriptor(), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(intervalo.count())) > 0) senal = senales.Tomar();
    P.TimerVTimer();
    for (const TSucesoLote& suceso : P.TomarSucesosLote()) {
      fallo = fallo || suceso.Tipo == TSucesoLote::TTipo::Rechazado ||
              suceso.Tipo == TSucesoLote::TTipo::NoExpulsado ||
              (suceso.Tipo == TSucesoLote::TTipo::Acabado && !Completo(suceso.Resultado));
      InformarSuceso(suceso, argumentos.Json);
    }
  }
  P.ModoLote(false, false);
  // The sticks still at work are cancelled as the window's cancel does it: each named with
  // what it was left without.
  TUnidades en_curso;
  for (const auto& hilo : P.DList) {
    const TEstado estado = hilo->GetEstado();
    if (hilo != P.OCopia && (estado == TEstado::EnCola || estado == TEstado::Escribiendo ||
                             estado == TEstado::Sincronizando || estado == TEstado::Verificando))
      en_curso.push_back(hilo);
  }
  const std::u16string avisos = P.Cancelar(en_curso);
  if (!avisos.empty()) Avisar(platform::ToUtf8(avisos));
  InformarCuentas(P.CuentasLote(), argumentos.Json);
  const int estado = !en_curso.empty() ? EstadoPorSenal(senal) : fallo ? kSalidaFallo : kSalidaBien;
  return Salir(cli, estado);
}
