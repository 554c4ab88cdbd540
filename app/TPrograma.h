// The program core in plain C++: the device workers, the source, the settings the engine reads,
// the commands (Resultados.h) and the state they leave, and the progress of long commands. The
// Qt window and the command line are its clients: the window draws its toolbar from this state
// (gui/EstadoBotones.h) and forwards its events here; tests drive it directly.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/Ajustes.h"
#include "app/FilaDispositivo.h"
#include "app/TColores.h"
#include "app/InformeTrabajos.h"
#include "app/NombrePrograma.h"
#include "app/PlanNombres.h"
#include "app/Resultados.h"
#include "app/SinEspacio.h"
#include "app/TEncargos.h"
#include "app/NombresPuertos.h"
#include "app/TLote.h"
#include "app/TSondeos.h"
#include "app/TVistaDispositivos.h"
#include "engine/TDHilo.h"
#include "engine/TEntorno.h"
#include "platform/files.h"
#include "platform/http_server.h"


// Where the settings file lies for a program in `carpeta_programa`: beside it where a file already
// lies there (a portable copy) or where that folder can be written (and is not one of the
// system's); otherwise in the user's configuration folder, $XDG_CONFIG_HOME/orsanta/ or, without
// it, ~/.config/orsanta/ (an installed program). Empty when neither can be told.
std::string RutaConfiguracionPara(const std::string& carpeta_programa, const char* xdg_config_home,
                                  const char* home);

class TPrograma {
 public:
  // The engine and the program reach the operating system through env (a test may pass its own).
  explicit TPrograma(TVistaDispositivos& vista,
                     std::shared_ptr<platform::Env> env = platform::DefaultEnv());
  // Without a device list: the commands alone say which drives they act on.
  explicit TPrograma(std::shared_ptr<platform::Env> env = platform::DefaultEnv());
  ~TPrograma();

  // Start-up and shut-down sequences. FormDestroy saves the settings, stops the status server,
  // and ends every worker and waits for them (TerminarYEsperar), so that each deletes its
  // unfinished copy before the program exits.
  void FormCreate();
  void FormDestroy();
  static constexpr int kEsperaCierreMs = 20000;
  // Ends every worker the way closing does: the source ends its destinations itself, after
  // taking them out of its operations. The workers end on their own threads (each one's
  // Finished() tells when).
  void TerminarDispositivos();
  // TerminarDispositivos, then waits for every worker ended so far to finish, at most
  // kEsperaCierreMs; `progreso(quedan, total)` is called every 20 ms meanwhile (the window shows
  // the count while it closes).
  void TerminarYEsperar(const std::function<void(int quedan, int total)>& progreso);
  // Whether a drive has work queued, under way or being flushed, or is in error with its job
  // unfinished: closing now leaves it unfinished.
  bool TrabajoEnCurso() const;
  // Whether the window may close: with work under way only when the user confirms it
  // (Confirmar; without it, yes).
  bool PuedeCerrar();
  std::function<bool(const std::u16string& pregunta)> Confirmar;
  // Whether the sticks a drop or a copy list would give more than they can hold get what fits
  // (true) or nothing of it; asked before anything is queued. Unset: they get what fits.
  std::function<bool(const std::vector<TSinEspacio>& faltas)> ConservarSinEspacio;

  // Every timer tick: speed texts of every worker, and the free space of every worker whose job
  // has ended since its drive's free space was last read; the window then repaints.
  void TimerVTimer();

  // A worker's row: its snapshot with the figures of its current job, and whether the user has
  // stopped it.
  TFila Fila(const TDHilo& hilo) const;
  // The rows of DList, in order.
  std::vector<TFila> Filas() const;
  // A new job starts: every worker with nothing to do (idle, done, or, while no worker is busy,
  // failed) counts its job's figures from here. Called before a drop or a copy list adds work.
  void EmpezarTrabajos();
  // A drop gives `hilo` a file that replaces `bytes` already on its drive: while the job runs
  // its row counts them as space the job gives back.
  void SumarReemplazo(const TDHilo& hilo, std::int64_t bytes);
  // The sticks of `faltas` keep the new work only if ConservarSinEspacio says so; `nota` then
  // says which were refused, or that they get what fits. The identities of those refused.
  std::set<TIdDestino> DecidirSinEspacio(const std::vector<TSinEspacio>& faltas,
                                         std::u16string* nota);
  // The entries the current job of `hilo` left out on its stick (TPlanNombres, the scan of the
  // source, files the source could not read), each once, in the order found. Main thread.
  void Omitir(const TDHilo& hilo, const std::vector<TOmision>& omisiones);
  std::vector<TOmision> Omisiones(const TDHilo& hilo) const;
  // The device refresh. A drive whose probe does not answer in time gets a row "Sin
  // respuesta" whose worker has serial 0: it is never a source or a destination, nor listed,
  // until its answer comes (SondeosRespondidos refreshes again then).
  void ToolButtonActualizarClick();
  // The refresh; `automatica` when it follows a change of the mount table: the rows of sticks
  // pulled during their job then stay, marked removed, until a refresh by hand.
  void Actualizar(bool automatica);
  // Every timer tick: a refresh when a volume has been mounted or unmounted since the last
  // one, so that a stick plugged in shows without a click.
  void SeguirMontajes();
  // How long a refresh waits for the drives' probes before it shows the rows of those that
  // have not answered "Sin respuesta" and goes on.
  std::chrono::milliseconds PlazoSondeo{400};
  static constexpr std::chrono::milliseconds kPlazoSondeoAutomatico{400};
  // Every timer tick: a refresh when a probe that had not answered has answered.
  void SondeosRespondidos();
  // Every timer tick: a destination whose drive left the mount table during a job keeps its
  // row, marked removed with what it had done, until the next refresh; its work is withdrawn
  // and its worker ended (which deletes the copy it had under way), and a notice names what
  // it was left without.
  void QuitarDesaparecidos();
  // The worker of the row of a drive, mounted at `montaje`, whose probe has not answered.
  static TDHilo* SinRespuesta(const std::vector<std::shared_ptr<TDHilo>>& lista,
                              const std::string& montaje);

  // The commands. Each is told the drives it acts on and returns what it did (Resultados.h);
  // the window's handlers below pass them its selection and show what they return.

  // Copies the entries at `nombres` (full Linux paths, all on one drive) to `destinos`, or, with
  // TModoCopia::Eliminar, deletes them there. The first copy names the source: the drive that
  // holds the first path; later ones must come from it. `primero`, a destination, gets its
  // copies before the others'.
  TResultadoCopia Copiar(const std::vector<std::string>& nombres, const TUnidades& destinos,
                         TModoCopia modo, const TDHilo* primero);
  // The queue sorted, `elegido`'s records first (none: only sorted). What was done, in words.
  std::u16string Priorizar(const TDHilo* elegido);
  // Takes `unidades` (never the source) out of the list: before a copy, their workers end;
  // during one, their queued work is withdrawn and the source ends them. What each was left
  // without, in words.
  std::u16string Cancelar(const TUnidades& unidades);
  // Each drive's listing made or brought up to date at its root, each drive's outcome in order.
  std::vector<TResultadoListado> Listar(const TUnidades& unidades);
  // Reads each stick's manifest and has its worker read back every file it lists and compare
  // it, copying nothing (TDHilo::ComprobarManifiesto). A stick without a usable manifest, the
  // source, or a stick that is busy or in error is left alone, with the reason.
  TResultadoComprobacion Verificar(const TUnidades& unidades);
  // Opens the copy list at `ruta` (a Linux path) and queues it. Refused while a source is
  // chosen; what it found wrong goes to Avisos.
  TResultadoLista AbrirLista(const std::string& ruta);
  // The listing file of the drive mounted at `montaje`.
  static std::string RutaListado(const std::string& montaje);

  // Batch mode (TLote.h) on or off. Turned on before a copy has named the master set, it waits
  // for one. `fijos`: fixed disks that are mounted get it too, not only removable ones (never
  // the system's).
  TResultadoLote ModoLote(bool activar, bool fijos);
  bool LoteActivo() const;
  // Every timer tick: the master set to the sticks that came, the ends of their jobs, and the
  // ejects of those read back and matched.
  void SeguirLote();
  TCuentasLote CuentasLote() const;
  // What happened to the sticks of the batch since the last call, oldest first.
  std::vector<TSucesoLote> TomarSucesosLote();
  // Whether the batch mode ejected the drive of `hilo` (its row stays, saying it may be pulled).
  bool Expulsada(const TDHilo& hilo) const;
  // The batch as the last tick left it. Any thread.
  TVistaLote VistaLote() const;
  // Whether it ejects it or has ejected it: the refresh that follows the mount table keeps its
  // row, whenever the unmount shows there.
  bool SaleDelLote(const TDHilo& hilo) const;

  // The workers whose items are selected in the device list, in its order.
  TUnidades Seleccionados() const;

  // Stops every worker where it holds no lock, or lets them all go on.
  void Pausar(bool pausar);

  // Toolbar commands.
  void ToolButtonContinuarDetenerClick();
  void ToolButtonPriorizarClick();
  void ToolButtonCancelarClick();
  void ToolButtonSumarRestarClick();
  void ToolButtonAbrirGuardarClick();
  void ToolButtonListarClick();
  // The selected sticks checked against their manifests (Verificar), the refused named in Avisos.
  void ToolButtonVerificarClick();

  // Drops: full Linux paths in the order delivered, copied (Copiar) to the selected items in the
  // drop mode. Ignored while a long command is under way.
  void WMDropFiles(const std::vector<std::string>& nombres);
  // Makes DH the source: its own role, every other worker a destination of it.
  void AsignarOrigen(const std::shared_ptr<TDHilo>& DH);
  // The first worker of `lista` whose drive, at the last refresh, was mounted at `montaje`.
  static TDHilo* EncontrarMontaje(const std::vector<std::shared_ptr<TDHilo>>& lista,
                                  const std::string& montaje);

  // Folder scan and listings. `base` is how many leading characters of a full path DNombre
  // leaves out. RecorrerCarpeta returns 0, or the error of a folder that could not be listed
  // (whole or in part).
  platform::ErrorCode RecorrerCarpeta(std::deque<std::unique_ptr<TFRec>>& lista,
                                      const std::u16string& F, std::size_t base);
  void AgregarFR(std::deque<std::unique_ptr<TFRec>>& lista, const std::u16string& P,
                 std::size_t base, const platform::FindData& W);
  // Both return why the listing could not be written, or nothing.
  std::u16string CrearListado(TDHilo& DH);
  std::u16string GuardarListado(TDHilo& DH, const std::deque<std::unique_ptr<TFRec>>& L);
  std::deque<std::unique_ptr<TFRec>> LeerListado(TDHilo& DH);

  // Copy lists (Linux paths).
  void GuardarLista(const std::string& ruta);
  std::string RutaListaGuardada;  // the save name once chosen; later saves reuse it
  // Every record handed to the source in this run and the destinations it still needs: what a
  // saved list holds besides the queue.
  TEncargos Encargos;

  // Settings: rows 1 to 10 of the value editor, one per setting (Ajustes.h).
  void LeerConfiguracion();
  // False when the settings file could not be written.
  bool GuardarConfiguracion();
  // The settings command: `ajuste` set from `texto` ("Si" or "No", or a whole number), checked,
  // clamped and applied as the settings panel does, kept by the next GuardarConfiguracion. A
  // text that is no value of the setting changes nothing.
  TResultadoAjuste CambiarAjuste(TAjuste ajuste, const std::u16string& texto);
  // The panel's edit of row `fila`: checks, clamps and applies one value and shows it in its
  // row. A yes/no row takes any text but "Si" as "No". False when the text is not a number
  // where one is needed (the row is rewritten all the same).
  bool ValidarVariable(int fila, const std::u16string& texto);
  static std::u16string QuitarEspacios(const std::u16string& texto);
  // The value column as the editor holds it: the settings file's five rows, then the read-back,
  // the manifest, look-alike names, batch mode and its capacity window.
  std::array<std::u16string, 10> Valores;
  std::string RutaConfiguracion;          // the settings file (RutaConfiguracionPara)
  // The names of the station's USB ports, read at start from beside the settings file.
  TNombresPuertos NombresPuertos;
  // Each destination's job, as it ends, in the user's data folder; the front end that runs for
  // a user names the folder (empty: no report).
  TInformeTrabajos Informe{""};

  // The status server answers every request with what PaginaHTTP builds for its target (set by
  // the front end that serves it; without it, an empty page). Called on the server's threads.
  std::unique_ptr<platform::HttpServer> IdHTTPServer;
  platform::HttpServer::Handler PaginaHTTP;
  // False for a front end that serves the status only when asked to (the command line): the
  // settings never activate the server.
  bool ConServidorEstado = true;
  // Starts the status server on its port. False when the port cannot be taken (in use, or below
  // 1024 for a user other than root): the server stays inactive and Aviso says so.
  bool ActivarServidorEstado();
  // Why the status page the user turned on is not served: "" when it is, or when it is off.
  std::u16string ServidorSinEscuchar() const;

  // Sorting and look-up of workers by volume serial.
  std::vector<TDHilo*> ListaPorID() const;
  static TDHilo* EncontrarID(const std::vector<TDHilo*>& lista, std::uint32_t serial);
  void EnfocarDispositivo(std::uint32_t serial);

  // The bars' colours (settings rows 1 to 3).
  TColores Colores;

  // State shared with the engine.
  std::shared_ptr<TEntorno> Entorno;
  std::vector<std::shared_ptr<TDHilo>> DList;  // index i = item i of the device list
  std::shared_ptr<TDHilo> OCopia;              // the source, once chosen
  std::shared_mutex SincronizadorListas;

  // Settings held by the window.
  bool UsarCaminoOrigen = true;
  // Batch mode as the window last left it: on, the window turns it on when it starts.
  bool ModoLoteGuardado = false;
  // Batch mode refuses a stick whose size differs by more than this percentage from that of the
  // first stick it gave the master set; 0: any size that holds the set.
  std::int32_t MargenCapacidad = 0;
  // A dropped name that a Windows file system cannot hold goes to every stick of the job under
  // its look-alike (NombreParecido) instead of being left out where it cannot be held.
  bool NombresParecidos = false;
  std::int32_t FileAppVersion = 0;
  std::int32_t AppVersion = 0;

  // Progress of a long main-thread command (shown in the memory bar).
  double LDT = 0;
  std::u16string ProgresoTexto;
  std::int32_t ProgresoValor = 0;

  // What the last command did where nothing else shows it, or why it did nothing; the window
  // shows it under the summary line (and below the text of a message box) until the next
  // command. Empty: the command showed its own effect.
  std::u16string Aviso;
  // The program's state that the toolbar shows; the window draws its buttons from it.
  bool Ocupado = false;  // a long command is under way: no other may start
  bool Pausado = false;  // the user stopped every worker
  TModoCopia ModoArrastre = TModoCopia::Agregar;  // what a drop does to its destinations
  // A drop or a copy list has given work in this run: stopping and prioritising apply.
  bool TrabajoDado = false;
  bool Actualizando = false;  // a refresh is under way

  // Hooks the window sets: repaint the memory bar, process pending window messages, show the
  // busy cursor, show a message box, ask for a copy list's file name (false: cancelled), give
  // the ICO bytes of the icon of a Linux path (empty: none). Tests set their own.
  std::function<void()> RepintarMemoria;
  std::function<void()> ProcesarMensajes;
  std::function<void(bool ocupado)> CursorOcupado;
  std::function<void(const std::u16string& texto)> MostrarMensaje;
  std::function<bool(std::string* ruta)> DialogoAbrir;
  std::function<bool(std::string* ruta)> DialogoGuardar;
  std::function<std::string(const std::string& ruta_linux)> IconoIco;
  std::string RutaPrograma;  // the running program's own file
  int AnchoBarraMemoria = 0;  // for progress widths

  // What a command found wrong on the way (a listing file that is no regular file, records
  // refused in a copy list), shown in one message box when the command ends and no lock is
  // held. Main thread.
  std::vector<std::u16string> Avisos;
  void MostrarAvisos();

  // The progress throttle of long commands: true when a refresh is due (LDT is then now).
  bool ProgresoPendiente();
  // When a refresh is due, the memory bar's progress part takes `hecho` of `total`; true then.
  bool AvanzarProgreso(std::int64_t hecho, std::int64_t total);
  // Repaints the memory bar and lets the window process pending messages, where hooks are set.
  void Refrescar();

 private:
  // Of `destinos`, those that can take a copy go to resultado.Aceptados, in the list's order;
  // the others to Rechazados. Fixed disks are asked about (Confirmar), all in one question.
  void ElegirDestinos(const TUnidades& destinos, TResultadoCopia& resultado) const;
  // A copy from the source drive (paths through its mount point, paths.h) to the accepted.
  void CopiarArrastrados(const std::vector<std::u16string>& nombres, TModoCopia modo,
                         const TDHilo* primero, TResultadoCopia& resultado);
  // The folder scan of the dropped names, in scan order; what it leaves out goes to `omitidos`.
  std::deque<std::unique_ptr<TFRec>> ListarArrastrados(const std::vector<std::u16string>& nombres,
                                                       std::vector<TOmision>& omitidos);

  // A copy that adds files names them the master set.
  void NombrarMaestro(const std::vector<std::string>& nombres);
  // Every stick here now that the batch has not given the set is never given it by the batch.
  void DejarAlUsuario();
  // Whether batch mode is for the drive of `rec`: a removable one, or a fixed one where the user
  // asked for it, and never one of the system's disk.
  bool ParaLote(const THRec& rec) const;
  // Why a stick of `talla` bytes is outside the capacity window, or empty.
  TMotivo FueraDeMargen(std::int64_t talla) const;
  void DarLote();
  void PublicarLote();
  // `rec`'s stick gets nothing of the set, for `motivo`; it counts as failed.
  void RechazarEnLote(TIdDestino id, const THRec& rec, const TMotivo& motivo);
  void AcabarEnLote(TLote::TMemoria& memoria);
  // A stick of the batch done with the read-back on but nothing read back held the set already:
  // its manifest is read back (Verificar), so that it too leaves only checked. False when it
  // cannot be.
  bool Comprobar(TLote::TMemoria& memoria);
  void VigilarExpulsion(TLote::TMemoria& memoria);
  TLote Lote;
  mutable std::mutex MutexVistaLote;
  TVistaLote VistaLotePublicada;  // under MutexVistaLote

  TSinVista SinVista;  // the device list of a program built without one
  TVistaDispositivos& Vista;
  TSondeos Sondeos;  // the volume probes of the refreshes

  // Per worker (by its identity): DPos and DFin when its current job started, DPos when its
  // drive's free space was last read, and the bytes of older files its job writes over. Main
  // thread only.
  struct TTrabajo {
    std::int64_t BasePos = 0;
    std::int64_t BaseFin = 0;
    std::int64_t PosEspacio = 0;
    std::int64_t Reemplazo = 0;
    std::vector<TOmision> Omitidos;
    std::set<std::u16string> NombresOmitidos;  // their DNombre
  };
  std::map<TIdDestino, TTrabajo> Trabajos;
  // The workers ended by TerminarYEsperar, still waited for by a later call.
  std::vector<std::shared_ptr<TDHilo>> Cerrando;
  // The folders the scan is inside of, outermost first: a link back to one of them is a cycle.
  std::vector<platform::FileIdentity> CarpetasEnCurso;
  // While a listing scans a stick: its mount, the only one the scan descends into.
  std::optional<std::uint64_t> VolumenListado;
  // While a drop is scanned: the final paths of the dropped entries, and what the scan leaves
  // out. A link is copied as what it leads to only when that lies inside a dropped entry; a link
  // that leads elsewhere or nowhere, a FIFO, a socket, a device node and a folder that cannot be
  // listed are left out and named.
  struct TArrastreEnCurso {
    std::vector<std::string> Raices;
    std::vector<TOmision> Omitidos;
  };
  std::optional<TArrastreEnCurso> Arrastre;
  // Why the scan of a drop leaves out the entry at `P` (found as `W`), or empty.
  TMotivo MotivoOrigen(const std::u16string& P, const platform::FindData& W) const;
};
