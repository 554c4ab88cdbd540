#include "bench/copia_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "bench/fin_palo.h"
#include "bench/muestreo.h"
#include "bench/sistema.h"
#include "engine/Eleccion.h"
#include "engine/TEntorno.h"

extern char** environ;

namespace {

constexpr int kSondeoMs = 100;
constexpr auto kEsperaPalo = std::chrono::milliseconds(5);

// A folder holding the program (a hard link, or a copy) with its settings file beside it and
// its job report, so that the user's own stay untouched.
class TCopiaPortatil {
 public:
  explicit TCopiaPortatil(const std::string& programa) {
    char plantilla[] = "/tmp/bench_cli_XXXXXX";
    if (mkdtemp(plantilla) == nullptr) throw std::runtime_error("mkdtemp failed");
    carpeta_ = plantilla;
    std::error_code error;
    std::filesystem::create_hard_link(programa, Programa(), error);
    if (error) std::filesystem::copy_file(programa, Programa(), error);
    if (error) throw std::runtime_error("cannot copy " + programa + ": " + error.message());
  }
  ~TCopiaPortatil() {
    std::error_code ignorado;
    std::filesystem::remove_all(carpeta_, ignorado);
  }
  std::string Programa() const { return carpeta_ + "/orsanta-cli"; }
  std::string Datos() const { return "XDG_DATA_HOME=" + carpeta_ + "/datos"; }

 private:
  std::string carpeta_;
};

// A child running `argumentos` with `variable` added to the environment, its standard output
// read through `salida`.
struct THijo {
  pid_t pid = 0;
  int salida = -1;
};

THijo Lanzar(const std::vector<std::string>& argumentos, const std::string& variable) {
  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
  std::vector<std::string> palabras = argumentos;
  std::vector<char*> argv;
  for (auto& p : palabras) argv.push_back(p.data());
  argv.push_back(nullptr);
  std::vector<std::string> entorno = {variable};
  for (char** v = environ; *v != nullptr; ++v) entorno.emplace_back(*v);
  std::vector<char*> envp;
  for (auto& v : entorno) envp.push_back(v.data());
  envp.push_back(nullptr);
  THijo hijo;
  const int e = posix_spawn(&hijo.pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  close(tubo[1]);
  if (e != 0) {
    close(tubo[0]);
    throw std::runtime_error("cannot start " + argumentos[0] + ": " + std::strerror(e));
  }
  hijo.salida = tubo[0];
  return hijo;
}

// Its output read to the end (a closed pipe would end it with SIGPIPE), then its exit status.
int Esperar(const THijo& hijo) {
  char resto[4096];
  while (read(hijo.salida, resto, sizeof resto) > 0) {
  }
  close(hijo.salida);
  int estado = 0;
  while (waitpid(hijo.pid, &estado, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

// What the run's state events say of one stick.
struct TMarcas {
  std::atomic<double> Escrito{-1};  // turned to its read-back
  std::atomic<bool> Hecho{false};
  std::atomic<bool> Fallido{false};
};

bool Contiene(const std::string& linea, const std::string& texto) {
  return linea.find(texto) != std::string::npos;
}

// One line of `copy --json`: a stick's state event marks it.
void Leer(const std::string& linea, const TGranja& g, bool verificar, double t0,
          std::vector<TMarcas>& marcas) {
  if (!Contiene(linea, "\"event\":\"state\"")) return;
  for (std::size_t i = 0; i < g.Palos.size(); ++i) {
    if (!Contiene(linea, "\"label\":\"" + g.Palos[i].Label + "\"")) continue;
    if (Contiene(linea, "\"to\":\"verifying\"")) {
      double sin_marca = -1;
      marcas[i].Escrito.compare_exchange_strong(sin_marca, Ahora() - t0);
    }
    if (Contiene(linea, verificar ? "\"to\":\"verified\"" : "\"to\":\"done\"")) {
      marcas[i].Hecho = true;
    }
    if (Contiene(linea, "\"to\":\"failed\"") || Contiene(linea, "\"to\":\"removed\"")) {
      marcas[i].Fallido = true;
    }
  }
}

}  // namespace

TMedicion CopiarConCli(const TCorrida& c, const std::string& programa, bool verificar) {
  TMedicion r;
  r.Herramienta = "cli";
  r.Orsanta = true;
  r.Verificar = verificar;
  r.Manifiesto = true;
  r.Palos.resize(c.Granja.Palos.size());
  TCopiaPortatil copia(programa);
  const THijo ajustes = Lanzar({copia.Programa(), "settings", std::string("verify=") +
                                                                  (verificar ? "Si" : "No")},
                               copia.Datos());
  if (const int estado = Esperar(ajustes); estado != 0) {
    throw std::runtime_error("orsanta-cli settings ended with status " + std::to_string(estado));
  }
  // The settings' default: 30 % of the machine's memory left free, at least 1 GiB.
  const std::int64_t libre = Meminfo("MemTotal") * 3 / 10;
  r.MemoriaLibre = std::max<std::int64_t>(libre, std::int64_t{1} << 30);
  r.Presupuesto = std::max<std::int64_t>(0, Meminfo("MemAvailable") - r.MemoriaLibre);
  TEntorno entorno;
  entorno.MemoriaLibre = r.MemoriaLibre;
  r.PresupuestoMotor = Presupuesto(entorno);

  const TInicio inicio = PrepararPalos(c);
  std::vector<std::string> argumentos = {copia.Programa(), "copy", "--json"};
  for (const auto& palo : c.Granja.Palos) {
    argumentos.push_back("--to");
    argumentos.push_back(palo.Label);
  }
  argumentos.insert(argumentos.end(), c.Rutas.begin(), c.Rutas.end());

  std::vector<TMarcas> marcas(c.Granja.Palos.size());
  const double cpu0 = SegundosCpu(RUSAGE_CHILDREN);
  const double t0 = Ahora();
  const THijo hijo = Lanzar(argumentos, copia.Datos());
  // Its output read as it comes, its peak resident memory sampled meanwhile.
  std::atomic<std::int64_t> pico{0};
  std::thread lector([&] {
    std::string pendiente;
    char bloque[65536];
    pollfd espera{hijo.salida, POLLIN, 0};
    for (;;) {
      pico = std::max(pico.load(), PicoResidenteDe(hijo.pid));
      if (poll(&espera, 1, kSondeoMs) <= 0) continue;
      const ssize_t n = read(hijo.salida, bloque, sizeof bloque);
      if (n <= 0) break;
      pendiente.append(bloque, static_cast<std::size_t>(n));
      for (std::size_t fin; (fin = pendiente.find('\n')) != std::string::npos;) {
        Leer(pendiente.substr(0, fin), c.Granja, verificar, t0, marcas);
        pendiente.erase(0, fin + 1);
      }
    }
  });
  {
    TMuestreo muestreo(c.Medidor, t0, inicio.Palos, nullptr, c.Csv);
    PorPalo(c, [&](std::size_t i) {
      while (!marcas[i].Hecho) {
        if (marcas[i].Fallido) throw std::runtime_error("the stick failed or was removed");
        if (Ahora() - t0 > c.Limite) throw std::runtime_error("not done in time");
        std::this_thread::sleep_for(kEsperaPalo);
      }
      TerminarPalo(c.Medidor, c.Granja, i, inicio.Palos[i], t0, r.Palos[i]);
    }, r);
    muestreo.Terminar(r);
  }
  lector.join();
  const int estado = Esperar(hijo);
  r.Cpu = SegundosCpu(RUSAGE_CHILDREN) - cpu0;
  r.PicoResidente = pico;
  if (estado != 0) r.Fallos.push_back("orsanta-cli ended with status " + std::to_string(estado));
  for (std::size_t i = 0; i < marcas.size(); ++i) {
    if (marcas[i].Escrito >= 0) r.Palos[i].Escrito = marcas[i].Escrito;
  }
  CerrarPalos(c, inicio, r);
  return r;
}
