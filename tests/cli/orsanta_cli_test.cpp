// orsanta-cli run as a user runs it, as a child process, on loop-mounted volumes that it finds
// in the machine's own drive table: copies to sticks named by label, serial and mount point,
// refusals before anything is written, a stick that fills up, SIGTERM in the middle of a file,
// eject, the listing rules, a saved copy list, --json read line by line, and the status page
// served while a copy runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <random>
#include <map>
#include <set>

#include "app/TPrograma.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/bus_privado.h"
#include "tests/support/esperar.h"
#include "tests/support/granja.h"
#include "tests/support/json_prueba.h"
#include "tests/support/limite_escritura.h"
#include "tests/support/loop_volume.h"
#include "tests/support/proceso.h"
#include "tests/support/servidor_local.h"
#include "tests/support/temp_folder.h"
#include "tests/support/udisks_falso.h"
#include "tests/support/unidades_volumenes.h"
#include "tests/support/vista_simple.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CompararArboles;
using testing_support::EscribirAzar;
using testing_support::LeerJson;
using testing_support::Lineas;
using testing_support::LoopVolume;
using testing_support::Proceso;
using testing_support::ValorJson;

// A volume the program finds by itself: a label and a serial (the first eight hexadecimal digits
// of its UUID) of its own.
struct Volumen {
  std::unique_ptr<LoopVolume> volumen;
  std::string etiqueta;
  std::string serie;
  fs::path Raiz() const { return volumen->mount_point(); }
};

// Every entry of the job below a root, relative to it.
std::vector<fs::path> Entradas(const fs::path& raiz) {
  std::vector<fs::path> entradas;
  for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator();
       ++it) {
    if (it.depth() == 0 && testing_support::NoEsDelTrabajo(it->path().filename().string())) {
      it.disable_recursion_pending();
      continue;
    }
    entradas.push_back(fs::relative(it->path(), raiz));
  }
  std::sort(entradas.begin(), entradas.end());
  return entradas;
}

bool MismoContenido(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// A big file of contents no two blocks share, written fast also under the sanitizers.
void EscribirGrande(const fs::path& ruta, std::int64_t talla) {
  fs::create_directories(ruta.parent_path());
  std::ofstream salida(ruta, std::ios::binary);
  std::vector<std::uint64_t> bloque(1 << 16);
  std::uint64_t x = 0x9E3779B97F4A7C15u;
  for (std::int64_t escrito = 0; escrito < talla;) {
    for (auto& v : bloque) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = x;
    }
    const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(
        talla - escrito, static_cast<std::int64_t>(bloque.size() * sizeof bloque[0])));
    salida.write(reinterpret_cast<const char*>(bloque.data()), n);
    escrito += n;
  }
}

bool Montado(const fs::path& punto) {
  std::ifstream tabla("/proc/self/mountinfo");
  const std::string texto((std::istreambuf_iterator<char>(tabla)),
                          std::istreambuf_iterator<char>());
  return texto.find(" " + punto.string() + " ") != std::string::npos;
}

// Every line of --json output, each one object with an event and a time.
std::vector<ValorJson> Sucesos(const std::string& salida) {
  std::vector<ValorJson> sucesos;
  for (const std::string& linea : Lineas(salida)) {
    auto valor = LeerJson(linea);
    EXPECT_TRUE(valor && valor->tipo == ValorJson::Tipo::Objeto) << linea;
    if (!valor) continue;
    EXPECT_FALSE(valor->Texto("event").empty()) << linea;
    EXPECT_FALSE(valor->Texto("time").empty()) << linea;
    sucesos.push_back(std::move(*valor));
  }
  return sucesos;
}

// Another reader agrees that every line is JSON: Python's, where the machine has it.
void PythonLeeCadaLinea(const std::string& archivo) {
  if (!testing_support::RunCommand("command -v python3")) return;
  std::string salida;
  EXPECT_TRUE(testing_support::RunCommand(
      "python3 -c 'import json,sys\nfor l in open(sys.argv[1], encoding=\"utf-8\"): "
      "assert isinstance(json.loads(l), dict)' " + archivo, &salida))
      << salida;
}

// Waits until the --json progress of a run shows its destination with some of `archivo` down,
// or the run has ended (false after a minute of neither).
bool EnMedio(Proceso& proceso, const std::string& archivo) {
  return testing_support::Esperar(
      [&] {
        for (const std::string& linea : Lineas(proceso.Salida())) {
          const auto s = LeerJson(linea);
          if (s && s->Texto("event") == "progress" && s->Texto("role") == "destination" &&
              s->Texto("file") == archivo && s->Entero("bytes_done").value_or(0) > 0) {
            return true;
          }
        }
        return proceso.Esperar(std::chrono::milliseconds(0)).has_value();
      },
      std::chrono::seconds(60));
}

class OrsantaCliTest : public ::testing::Test {
 protected:
  // The program in a folder of its own: beside it no settings file, so that it runs on the
  // defaults whatever the build folder holds.
  static void SetUpTestSuite() {
    carpeta_programa_ = new testing_support::TempFolder;
    programa_ = carpeta_programa_->path() + "/orsanta-cli";
    std::error_code error;
    fs::create_hard_link(ORSANTA_CLI, programa_, error);
    if (error) fs::copy_file(ORSANTA_CLI, programa_, error);
  }
  static void TearDownTestSuite() {
    delete carpeta_programa_;
    carpeta_programa_ = nullptr;
  }

  void SetUp() override {
    if (!LoopVolume::Available()) GTEST_SKIP() << "needs root and loop devices";
    ASSERT_TRUE(trabajo.ok());
    // The job report goes to the test's own folder, not to the home of whoever runs the tests.
    setenv("XDG_DATA_HOME", (trabajo.path() + "/datos").c_str(), 1);
    std::random_device azar;
    semilla_ = azar();
  }

  // `sistema`: "ext4", or "exfat" or "ntfs" through FUSE (whose serial comes from their own
  // tools, not `serie`).
  Volumen Nuevo(const std::string& nombre, std::int64_t talla = 64 << 20,
                const std::string& sistema = "ext4") {
    std::mt19937 azar(semilla_ + static_cast<unsigned>(volumenes_++));
    auto hex = [&](int digitos) {
      std::string texto;
      for (int i = 0; i < digitos; ++i) texto.push_back("0123456789abcdef"[azar() % 16]);
      return texto;
    };
    Volumen v;
    // Unique on this machine, as tests may run side by side; at most 16 bytes for ext4.
    v.etiqueta = "oc" + hex(5) + nombre;
    const std::string uuid =
        hex(8) + "-" + hex(4) + "-4" + hex(3) + "-a" + hex(3) + "-" + hex(12);
    v.serie = uuid.substr(0, 8);
    for (char& c : v.serie) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    LoopVolume::Options opciones;
    opciones.size_bytes = talla;
    opciones.label = v.etiqueta;
    opciones.uuid = uuid;
    opciones.file_system = sistema;
    v.volumen = std::make_unique<LoopVolume>(opciones);
    EXPECT_TRUE(v.volumen->ok()) << v.volumen->error();
    return v;
  }

  std::unique_ptr<Proceso> Ejecutar(const std::vector<std::string>& argumentos) {
    const std::string carpeta = trabajo.path() + "/" + std::to_string(ejecuciones_++);
    fs::create_directories(carpeta);
    auto proceso = std::make_unique<Proceso>(programa_, argumentos, carpeta, entorno_);
    EXPECT_TRUE(proceso->Empezado());
    return proceso;
  }
  // Runs it to its end; the exit status, -1 when it did not end in time.
  int Correr(const std::vector<std::string>& argumentos, std::string* salida = nullptr,
             std::string* errores = nullptr) {
    auto proceso = Ejecutar(argumentos);
    const int estado = proceso->Esperar().value_or(-1);
    if (salida) *salida = proceso->Salida();
    if (errores) *errores = proceso->Errores();
    return estado;
  }
  std::string ArchivoSalida() const {
    return trabajo.path() + "/" + std::to_string(ejecuciones_ - 1) + "/stdout";
  }

  // A tree of a folder, nested folders, an empty file and folder, a file of several blocks and a
  // name that is no UTF-8.
  static void Arbol(const fs::path& carpeta) {
    EscribirAzar(carpeta / "a.bin", (5 << 20) + 17, 1);
    EscribirAzar(carpeta / "sub/b.txt", 1000, 2);
    EscribirAzar(carpeta / "sub/más/c.bin", 4097, 3);
    EscribirAzar(carpeta / "vacio.txt", 0, 4);
    EscribirAzar(carpeta / "nombre\xFF.bin", 5000, 5);
    fs::create_directories(carpeta / "carpeta vacía");
  }

  testing_support::TempFolder trabajo;
  // What the program's environment changes from the test's (Proceso's `entorno`).
  std::vector<std::string> entorno_;
  static testing_support::TempFolder* carpeta_programa_;
  static std::string programa_;

 private:
  unsigned semilla_ = 0;
  int volumenes_ = 0;
  int ejecuciones_ = 0;
};

testing_support::TempFolder* OrsantaCliTest::carpeta_programa_ = nullptr;
std::string OrsantaCliTest::programa_;

// An exFAT stick beside an ext4 one: a name it cannot hold is left out of its job, named on
// standard error (in the user's language) and in the summary with its reason (in Spanish, as
// all JSON), and the exit status says the job is not whole on it; everything else reaches it,
// and the ext4 stick gets everything.
TEST_F(OrsantaCliTest, AnExfatStickNamesWhatItCannotHoldAndTheExitStatusSaysSo) {
  if (!LoopVolume::Available("exfat")) GTEST_SKIP() << "exFAT sticks need FUSE";
  const struct {
    const char* lang;
    std::string linea;
  } casos[] = {
      {"es_ES.UTF-8", "no se copia Carpeta/por qué?.txt: nombre no permitido en exFAT: '?'"},
      {"en_US.UTF-8", "not copied: Carpeta/por qué?.txt: name not allowed on exFAT: '?'"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lang);
    entorno_ = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", std::string("LANG=") + c.lang};
    const Volumen fuente = Nuevo("src"), exfat = Nuevo("ex", 64 << 20, "exfat"),
                  ext4 = Nuevo("e4");
    const fs::path carpeta = fuente.Raiz() / "Carpeta";
    EscribirAzar(carpeta / "bien.txt", 3000, 1);
    EscribirAzar(carpeta / "por qué?.txt", 2000, 2);
    std::string salida, errores;
    ASSERT_EQ(Correr({"copy", "--json", "--to", exfat.etiqueta, "--to", ext4.etiqueta,
                      carpeta.string()},
                     &salida, &errores),
              1)
        << errores << salida;
    EXPECT_NE(errores.find(c.linea), std::string::npos) << errores;
    EXPECT_TRUE(MismoContenido(carpeta / "bien.txt", exfat.Raiz() / "Carpeta/bien.txt"));
    EXPECT_FALSE(fs::exists(exfat.Raiz() / "Carpeta/por qué?.txt"));
    EXPECT_EQ(CompararArboles(carpeta.string(), (ext4.Raiz() / "Carpeta").string()), "");

    const std::vector<ValorJson> sucesos = Sucesos(salida);
    ASSERT_FALSE(sucesos.empty());
    const ValorJson& resumen = sucesos.back();
    ASSERT_EQ(resumen.Texto("event"), "summary");
    EXPECT_EQ(resumen.Entero("status"), 1);
    for (const ValorJson& d : resumen.Miembro("destinations")->lista) {
      const auto& omitidos = d.Miembro("omitted")->lista;
      if (d.Texto("label") == exfat.etiqueta) {
        EXPECT_EQ(d.Texto("result"), "done_with_omissions");
        ASSERT_EQ(omitidos.size(), 1u);
        EXPECT_EQ(omitidos[0].Miembro("file")->texto, u"Carpeta/por qué?.txt");
        EXPECT_EQ(omitidos[0].Texto("reason"), "nombre no permitido en exFAT: '?'");
      } else {
        EXPECT_EQ(d.Texto("result"), "verified");
        EXPECT_TRUE(omitidos.empty());
      }
    }
  }
}

// Run by a user who may not read everything dropped, nor the stick's device: the stick is named
// by its label and known by the serial root knows it by; a file and a folder only root may read
// are named with their reason, every other file reaches the stick, and the run ends with the
// status that says the job is not whole there.
TEST_F(OrsantaCliTest, WhatTheUserMayNotReadIsNamedAndTheRunEnds) {
  std::string setpriv;
  if (!testing_support::RunCommand("command -v setpriv", &setpriv) || setpriv.empty())
    GTEST_SKIP() << "needs setpriv to run as another user";
  while (!setpriv.empty() && std::isspace(static_cast<unsigned char>(setpriv.back())))
    setpriv.pop_back();
  const Volumen fuente = Nuevo("src"), palo = Nuevo("palo");
  const fs::path carpeta = fuente.Raiz() / "Carpeta";
  EscribirAzar(carpeta / "bien.txt", 3000, 1);
  EscribirAzar(carpeta / "sub" / "dentro.bin", (2 << 20) + 9, 2);
  EscribirAzar(carpeta / "privado.bin", 5000, 3);
  EscribirAzar(carpeta / "cerrada" / "oculto.txt", 100, 4);
  fs::permissions(carpeta / "privado.bin", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(carpeta / "cerrada", fs::perms::owner_all);
  // The user may reach both volumes and the program (their folders are private temporary
  // ones), write to the stick and to the run's output.
  for (const fs::path& privada : {fuente.Raiz().parent_path(), palo.Raiz().parent_path(),
                                  fs::path(carpeta_programa_->path())}) {
    fs::permissions(privada, fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
  }
  fs::permissions(palo.Raiz(), fs::perms::all);
  fs::permissions(trabajo.path(), fs::perms::all);

  auto proceso = std::make_unique<Proceso>(
      setpriv,
      std::vector<std::string>{"--reuid=65534", "--regid=65534", "--clear-groups", programa_,
                               "copy", "--json", "--to", palo.etiqueta, carpeta.string()},
      trabajo.path());
  ASSERT_TRUE(proceso->Empezado());
  const std::optional<int> estado = proceso->Esperar(std::chrono::minutes(2));
  ASSERT_TRUE(estado.has_value()) << "the run did not end: " << proceso->Salida();
  const std::string errores = proceso->Errores();
  EXPECT_EQ(*estado, 1) << errores << proceso->Salida();
  for (const char* nombre : {"Carpeta/privado.bin", "Carpeta/cerrada"}) {
    EXPECT_NE(errores.find(std::string("no se copia ") + nombre), std::string::npos)
        << nombre << "\n" << errores;
  }
  for (const char* nombre : {"bien.txt", "sub/dentro.bin"}) {
    EXPECT_TRUE(MismoContenido(carpeta / nombre, palo.Raiz() / "Carpeta" / nombre)) << nombre;
  }
  EXPECT_FALSE(fs::exists(palo.Raiz() / "Carpeta" / "privado.bin"));
  EXPECT_FALSE(fs::exists(palo.Raiz() / "Carpeta" / "cerrada"));

  const std::vector<ValorJson> sucesos = Sucesos(proceso->Salida());
  ASSERT_FALSE(sucesos.empty());
  const ValorJson& resumen = sucesos.back();
  ASSERT_EQ(resumen.Texto("event"), "summary");
  ASSERT_EQ(resumen.Miembro("destinations")->lista.size(), 1u);
  const ValorJson& d = resumen.Miembro("destinations")->lista[0];
  EXPECT_EQ(d.Texto("label"), palo.etiqueta);
  EXPECT_EQ(d.Texto("serial"), palo.serie);
  EXPECT_EQ(d.Texto("result"), "done_with_omissions");
  std::set<std::u16string> omitidos;
  for (const ValorJson& o : d.Miembro("omitted")->lista) omitidos.insert(o.Miembro("file")->texto);
  EXPECT_EQ(omitidos, (std::set<std::u16string>{u"Carpeta/privado.bin", u"Carpeta/cerrada"}));

  // The same user reads the stick back against its manifest, naming it by its label again.
  Proceso verificacion(setpriv,
                       {"--reuid=65534", "--regid=65534", "--clear-groups", programa_, "verify",
                        "--json", "--to", palo.etiqueta},
                       trabajo.path());
  ASSERT_TRUE(verificacion.Empezado());
  EXPECT_EQ(verificacion.Esperar(std::chrono::minutes(1)), std::optional<int>(0))
      << verificacion.Errores();
  const std::vector<ValorJson> leidos = Sucesos(verificacion.Salida());
  ASSERT_EQ(leidos.size(), 1u) << verificacion.Salida();
  EXPECT_EQ(leidos[0].Texto("label"), palo.etiqueta);
  EXPECT_EQ(leidos[0].Texto("result"), "verified");
}

TEST_F(OrsantaCliTest, CopiesToThreeSticksNamedByLabelSerialAndMountPoint) {
  const Volumen fuente = Nuevo("src", 128 << 20);
  const Volumen uno = Nuevo("uno"), dos = Nuevo("dos"), tres = Nuevo("tres");
  Arbol(fuente.Raiz() / "Carpeta");
  std::string salida, errores;
  ASSERT_EQ(Correr({"copy", "--json", "--to", uno.etiqueta, "--to", dos.serie, "--to",
                    tres.Raiz().string() + "/", (fuente.Raiz() / "Carpeta").string()},
                   &salida, &errores),
            0)
      << errores << salida;
  EXPECT_EQ(errores, "");
  for (const Volumen* palo : {&uno, &dos, &tres}) {
    SCOPED_TRACE(palo->etiqueta);
    // The source's path below its root is kept (the default setting).
    EXPECT_EQ(CompararArboles((fuente.Raiz() / "Carpeta").string(),
                              (palo->Raiz() / "Carpeta").string()),
              "");
    EXPECT_EQ(Entradas(palo->Raiz()).front(), "Carpeta");
  }

  PythonLeeCadaLinea(ArchivoSalida());
  const std::vector<ValorJson> sucesos = Sucesos(salida);
  ASSERT_GE(sucesos.size(), 2u);
  const ValorJson& inicio = sucesos.front();
  EXPECT_EQ(inicio.Texto("event"), "start");
  EXPECT_EQ(inicio.Miembro("source")->Texto("label"), fuente.etiqueta);
  const auto& destinos = inicio.Miembro("destinations")->lista;
  ASSERT_EQ(destinos.size(), 3u);
  std::set<std::string> etiquetas, series;
  for (const ValorJson& d : destinos) {
    etiquetas.insert(d.Texto("label"));
    series.insert(d.Texto("serial"));
  }
  EXPECT_EQ(etiquetas, (std::set<std::string>{uno.etiqueta, dos.etiqueta, tres.etiqueta}));
  EXPECT_EQ(series, (std::set<std::string>{uno.serie, dos.serie, tres.serie}));

  const std::set<std::string> estados = {"idle",      "queued", "writing", "syncing",
                                         "verifying", "done",   "failed",  "removed"};
  std::map<std::string, std::string> ultimo_estado;
  std::set<std::string> verificando;  // the sticks whose read-back has begun
  for (const ValorJson& s : sucesos) {
    const std::string evento = s.Texto("event");
    EXPECT_TRUE(evento == "start" || evento == "state" || evento == "progress" ||
                evento == "summary")
        << evento;
    if (evento == "state") {
      EXPECT_EQ(estados.count(s.Texto("from")), 1u);
      EXPECT_TRUE(estados.count(s.Texto("to")) == 1 || s.Texto("to") == "verified");
      EXPECT_NE(s.Texto("from"), s.Texto("to"));
      if (s.Texto("role") == "destination") {
        const std::string etiqueta = s.Texto("label");
        ultimo_estado[etiqueta] = s.Texto("to");
        if (s.Texto("to") == "verifying") verificando.insert(etiqueta);
        EXPECT_FALSE(verificando.count(etiqueta) && s.Texto("to") == "writing")
            << etiqueta << ": back to writing after its read-back began";
      }
    }
    if (evento == "progress") {
      EXPECT_EQ(estados.count(s.Texto("state")), 1u);
      EXPECT_LE(s.Entero("bytes_done").value_or(-1), s.Entero("bytes_total").value_or(-2));
    }
  }
  for (const auto& etiqueta : etiquetas) {
    EXPECT_EQ(ultimo_estado[etiqueta], "verified") << etiqueta;
  }
  const ValorJson& resumen = sucesos.back();
  EXPECT_EQ(resumen.Texto("event"), "summary");
  EXPECT_EQ(resumen.Entero("status"), 0);
  for (const ValorJson& d : resumen.Miembro("destinations")->lista) {
    EXPECT_EQ(d.Texto("result"), "verified");
    EXPECT_EQ(d.Entero("bytes_done"), d.Entero("bytes_total"));
    EXPECT_GT(d.Entero("bytes_total").value_or(0), 5 << 20);
    EXPECT_TRUE(d.Miembro("error")->EsNulo());
  }

  // The job report has the same record a job run from the window leaves: one per stick.
  const fs::path informes = fs::path(trabajo.path()) / "datos/orsanta";
  const std::vector<std::string> filas = Lineas(testing_support::Leer(informes / "informe.csv"));
  ASSERT_EQ(filas.size(), 4u) << "a header and one row per stick";
  std::int64_t archivos = 0, bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(fuente.Raiz() / "Carpeta")) {
    if (!e.is_regular_file()) continue;
    ++archivos;
    bytes += static_cast<std::int64_t>(e.file_size());
  }
  std::set<std::string> etiquetas_informe;
  for (const std::string& linea : Lineas(testing_support::Leer(informes / "informe.jsonl"))) {
    const auto registro = LeerJson(linea);
    ASSERT_TRUE(registro.has_value()) << linea;
    EXPECT_EQ(registro->Texto("result"), "verified") << linea;
    // The whole job, however late the first look at it came: every file and its bytes.
    EXPECT_EQ(registro->Entero("files"), archivos) << linea;
    EXPECT_EQ(registro->Entero("bytes"), bytes) << linea;
    etiquetas_informe.insert(registro->Texto("label"));
  }
  EXPECT_EQ(etiquetas_informe, etiquetas);
  for (std::size_t i = 1; i < filas.size(); ++i)
    EXPECT_NE(filas[i].find(",verified,"), std::string::npos) << filas[i];

  // Copied again, nothing is missing: done at once, and the plain lines say so.
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, (fuente.Raiz() / "Carpeta").string()},
                   &salida, &errores),
            0)
      << errores;
  EXPECT_NE(salida.find("terminados 1 de 1 destinos; estado de salida 0"), std::string::npos)
      << salida;
}

TEST_F(OrsantaCliTest, BadInputIsRefusedWithStatus2AndNothingIsWritten) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno"), otra = Nuevo("otra");
  Arbol(fuente.Raiz() / "Carpeta");
  EscribirAzar(otra.Raiz() / "ajeno.bin", 10, 6);
  const std::string carpeta = (fuente.Raiz() / "Carpeta").string();
  const std::vector<fs::path> antes = Entradas(uno.Raiz());
  const struct {
    const char* caso;
    std::vector<std::string> argumentos;
    std::string dice;  // what the message must name
  } casos[] = {
      {"unknown label", {"copy", "--to", uno.etiqueta, "--to", "NOEXISTE", carpeta}, "NOEXISTE"},
      {"unknown serial", {"copy", "--to", "0BADF00D", "--to", uno.etiqueta, carpeta}, "0BADF00D"},
      {"no such mount point", {"copy", "--to", trabajo.path(), carpeta}, trabajo.path()},
      {"the source as destination", {"copy", "--to", fuente.etiqueta, "--to", uno.etiqueta,
                                     carpeta}, fuente.etiqueta},
      {"a missing path", {"copy", "--to", uno.etiqueta, carpeta, carpeta + "/no.bin"}, "no.bin"},
      {"two source volumes",
       {"copy", "--to", uno.etiqueta, carpeta, (otra.Raiz() / "ajeno.bin").string()},
       "ajeno.bin"},
      {"a path on no volume the program lists", {"copy", "--to", uno.etiqueta, "/proc/self"},
       "/proc/self"},
      {"no removable volume (loop volumes are fixed)", {"copy", carpeta}, "removable"},
      {"a path to verify", {"verify", "--to", uno.etiqueta, carpeta}, "verify"},
      {"an unknown stick to verify", {"verify", "--to", "NOEXISTE"}, "NOEXISTE"},
      {"an unknown option", {"copy", "--rapido", "--to", uno.etiqueta, carpeta}, "--rapido"},
      {"no path", {"copy", "--to", uno.etiqueta}, "RUTA"},
      {"an unknown command", {"copiar", carpeta}, "copiar"},
      {"a copy list that is none", {"open", carpeta}, "Carpeta"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    std::string salida, errores;
    EXPECT_EQ(Correr(c.argumentos, &salida, &errores), 2) << errores;
    EXPECT_NE(errores.find(c.dice), std::string::npos) << errores;
    EXPECT_EQ(errores.rfind("orsanta-cli: ", 0), 0u) << errores;
    EXPECT_EQ(Entradas(uno.Raiz()), antes);
  }
  // --no-verify: the copy is done and never read back.
  std::string salida;
  EXPECT_EQ(Correr({"copy", "--no-verify", "--json", "--to", uno.etiqueta, carpeta}, &salida), 0);
  EXPECT_EQ(CompararArboles(carpeta, (uno.Raiz() / "Carpeta").string()), "");
  EXPECT_EQ(salida.find("\"verifying\""), std::string::npos) << salida;
  const std::vector<ValorJson> sucesos = Sucesos(salida);
  ASSERT_FALSE(sucesos.empty());
  for (const ValorJson& d : sucesos.back().Miembro("destinations")->lista)
    EXPECT_EQ(d.Texto("result"), "done") << "never read back, so never verified";
}

// A stick too small for the job is named before anything is written, with how much is missing.
// By default it gets nothing and counts as failed for lack of room; with --allow-partial it gets
// what fits and fails when it fills up. Either way it fails alone, and nothing on it differs
// from the source under its name.
TEST_F(OrsantaCliTest, AStickTooSmallForTheJobIsNamedBeforeWritingAndFailsAlone) {
  for (const bool parcial : {false, true}) {
    SCOPED_TRACE(parcial ? "--allow-partial" : "by default");
    const Volumen fuente = Nuevo("src", 128 << 20);
    const Volumen uno = Nuevo("uno"), chico = Nuevo("chico", 16 << 20), dos = Nuevo("dos");
    EscribirGrande(fuente.Raiz() / "Datos/grande.bin", 24 << 20);
    EscribirAzar(fuente.Raiz() / "Datos/chico.txt", 100, 8);
    std::vector<std::string> orden = {"copy", "--json", "--to", uno.etiqueta, "--to",
                                      chico.etiqueta, "--to", dos.etiqueta};
    if (parcial) orden.push_back("--allow-partial");
    orden.push_back((fuente.Raiz() / "Datos").string());
    std::string salida, errores;
    ASSERT_EQ(Correr(orden, &salida, &errores), 1) << errores;
    // Standard error names the stick that failed, and only that one, with what it lacks.
    EXPECT_NE(errores.find(chico.etiqueta), std::string::npos) << errores;
    EXPECT_NE(errores.find("faltan"), std::string::npos) << errores;
    EXPECT_NE(errores.find("fallido"), std::string::npos) << errores;
    EXPECT_EQ(errores.find(uno.etiqueta), std::string::npos) << errores;
    EXPECT_EQ(errores.find(dos.etiqueta), std::string::npos) << errores;
    for (const Volumen* palo : {&uno, &dos}) {
      EXPECT_EQ(CompararArboles((fuente.Raiz() / "Datos").string(),
                                (palo->Raiz() / "Datos").string()),
                "")
          << palo->etiqueta;
    }
    if (parcial) {
      // What the full stick holds is never a file that differs from the source under its name.
      for (const fs::path& relativo : Entradas(chico.Raiz())) {
        const fs::path copia = chico.Raiz() / relativo;
        if (fs::is_regular_file(copia)) {
          EXPECT_TRUE(MismoContenido(copia, fuente.Raiz() / relativo)) << relativo;
        }
      }
    } else {
      EXPECT_FALSE(fs::exists(chico.Raiz() / "Datos")) << "nothing of the job is written";
    }

    const std::vector<ValorJson> sucesos = Sucesos(salida);
    ASSERT_FALSE(sucesos.empty());
    const ValorJson& resumen = sucesos.back();
    EXPECT_EQ(resumen.Entero("status"), 1);
    bool visto_error = false;
    for (const ValorJson& s : sucesos) {
      if (s.Texto("event") == "error" && s.Texto("label") == chico.etiqueta) {
        visto_error = true;
        EXPECT_EQ(s.Miembro("error")->Entero("code"), 112) << "ERROR_DISK_FULL";
      }
    }
    EXPECT_TRUE(visto_error);
    for (const ValorJson& d : resumen.Miembro("destinations")->lista) {
      if (d.Texto("label") == chico.etiqueta) {
        EXPECT_EQ(d.Texto("result"), "failed");
        EXPECT_EQ(d.Miembro("error")->Entero("code"), 112);
        EXPECT_FALSE(d.Miembro("error")->Texto("message").empty());
      } else {
        EXPECT_EQ(d.Texto("result"), "verified");
      }
    }
  }
}

TEST_F(OrsantaCliTest, SigtermInTheMiddleCancelsCleanly) {
  const Volumen fuente = Nuevo("src", 256 << 20), uno = Nuevo("uno", 256 << 20);
  EscribirAzar(fuente.Raiz() / "Grande/antes.txt", 3000, 9);
  EscribirGrande(fuente.Raiz() / "Grande/grande.bin", 128 << 20);
  // A stick of 20 MB/s, where the machine can slow one: the signal comes well inside the file.
  testing_support::LimiteEscritura lento(uno.volumen->device(), 20'000'000);
  auto proceso = Ejecutar({"copy", "--json", "--to", uno.etiqueta,
                           (fuente.Raiz() / "Grande").string()});
  // Sent once the stick is writing the big file and has some of it down.
  ASSERT_TRUE(EnMedio(*proceso, "Grande/grande.bin"));
  if (proceso->Esperar(std::chrono::milliseconds(0)).has_value()) {
    GTEST_SKIP() << "the copy ended before the signal (no write throttling on this machine: "
                 << lento.Activo() << ")";
  }
  proceso->Senal(SIGTERM);
  const auto estado = proceso->Esperar(std::chrono::seconds(60));
  ASSERT_TRUE(estado) << "still running a minute after SIGTERM";
  EXPECT_EQ(*estado, 143) << proceso->Errores();

  const std::vector<ValorJson> sucesos = Sucesos(proceso->Salida());
  ASSERT_GE(sucesos.size(), 2u);
  EXPECT_EQ(sucesos[sucesos.size() - 2].Texto("event"), "cancel");
  EXPECT_EQ(sucesos[sucesos.size() - 2].Texto("signal"), "SIGTERM");
  EXPECT_EQ(sucesos.back().Entero("status"), 143);
  EXPECT_EQ(sucesos.back().Miembro("destinations")->lista.at(0).Texto("result"), "cancelled");
  // The file cut short is named as left undone.
  EXPECT_NE(proceso->Errores().find("sin copiar: Grande"), std::string::npos) << proceso->Errores();
  EXPECT_NE(proceso->Errores().find("grande.bin"), std::string::npos) << proceso->Errores();

  // Nothing under a file's own name differs from the source: an unfinished file must not look
  // complete.
  for (const fs::path& relativo : Entradas(uno.Raiz())) {
    const fs::path copia = uno.Raiz() / relativo, original = fuente.Raiz() / relativo;
    if (!fs::is_regular_file(copia) || !fs::exists(original)) continue;
    EXPECT_TRUE(MismoContenido(copia, original))
        << relativo << " is left with " << fs::file_size(copia) << " bytes under its name";
  }
}

// Killed outright in the middle of a file, then run again with the same job: the stick ends
// byte-identical and nothing of the killed run is left on it.
// With --serve the status page is up while the command runs: /status.json, read by a real client
// in the middle of a copy, has the stick where the command line's own progress has it. A port
// another program holds refuses the command before anything is written.
TEST_F(OrsantaCliTest, ServeShowsTheCopyOnTheStatusPageWhileItRuns) {
  const Volumen fuente = Nuevo("src", 256 << 20), uno = Nuevo("uno", 256 << 20);
  EscribirGrande(fuente.Raiz() / "Grande/grande.bin", 96 << 20);
  const std::string ruta = (fuente.Raiz() / "Grande").string();
  {
    const testing_support::SocketLocal ocupado;
    ASSERT_NE(ocupado.Puerto(), 0);
    const std::string puerto = std::to_string(ocupado.Puerto());
    std::string errores;
    EXPECT_EQ(Correr({"copy", "--serve=" + puerto, "--to", uno.etiqueta, ruta}, nullptr,
                     &errores),
              2);
    EXPECT_NE(errores.find("puerto " + puerto), std::string::npos) << errores;
    EXPECT_TRUE(Entradas(uno.Raiz()).empty());
  }

  std::uint16_t puerto = 0;
  {
    const testing_support::SocketLocal libre;
    puerto = libre.Puerto();
  }
  ASSERT_NE(puerto, 0);
  testing_support::LimiteEscritura lento(uno.volumen->device(), 20'000'000);
  auto proceso = Ejecutar(
      {"copy", "--json", "--serve=" + std::to_string(puerto), "--to", uno.etiqueta, ruta});
  ASSERT_TRUE(EnMedio(*proceso, "Grande/grande.bin"));
  if (proceso->Esperar(std::chrono::milliseconds(0)).has_value()) {
    GTEST_SKIP() << "the copy ended before the status page was read (no write throttling on "
                    "this machine: "
                 << lento.Activo() << ")";
  }
  // The command line's own progress for the stick, as far as it has printed it.
  std::int64_t hecho_antes = 0, total = -1;
  for (const ValorJson& s : Sucesos(proceso->Salida())) {
    if (s.Texto("event") == "progress" && s.Texto("label") == uno.etiqueta) {
      hecho_antes = std::max(hecho_antes, s.Entero("bytes_done").value_or(0));
      total = s.Entero("bytes_total").value_or(-1);
    }
  }
  httplib::Client cliente = testing_support::Cliente(puerto);
  const auto respuesta = cliente.Get("/status.json");
  ASSERT_TRUE(respuesta) << httplib::to_string(respuesta.error());
  EXPECT_EQ(respuesta->status, 200);
  const auto estado = LeerJson(respuesta->body);
  ASSERT_TRUE(estado.has_value()) << respuesta->body;
  const ValorJson* palo = nullptr;
  for (const ValorJson& d : estado->Miembro("drives")->lista) {
    if (d.Texto("label") == uno.etiqueta) palo = &d;
  }
  ASSERT_NE(palo, nullptr) << respuesta->body;
  EXPECT_EQ(palo->Texto("role"), "destination");
  EXPECT_EQ(palo->Texto("state"), "writing");
  EXPECT_EQ(palo->Entero("bytes_total"), total);
  EXPECT_GE(palo->Entero("bytes_done").value_or(-1), hecho_antes);
  EXPECT_LE(palo->Entero("bytes_done").value_or(-1), total);
  const auto pagina = cliente.Get("/");
  ASSERT_TRUE(pagina);
  EXPECT_NE(pagina->body.find(uno.etiqueta), std::string::npos);

  const auto fin = proceso->Esperar(std::chrono::seconds(120));
  ASSERT_TRUE(fin.has_value());
  EXPECT_EQ(*fin, 0) << proceso->Errores();
  EXPECT_FALSE(cliente.Get("/status.json")) << "the page ends with the command";
}

TEST_F(OrsantaCliTest, AKillInTheMiddleAndTheSameJobAgainLeaveTheStickWhole) {
  const Volumen fuente = Nuevo("src", 256 << 20), uno = Nuevo("uno", 256 << 20);
  EscribirAzar(fuente.Raiz() / "Grande/antes.txt", 3000, 9);
  EscribirGrande(fuente.Raiz() / "Grande/grande.bin", 128 << 20);
  std::optional<testing_support::LimiteEscritura> lento;
  lento.emplace(uno.volumen->device(), 20'000'000);
  const std::vector<std::string> trabajo = {"copy", "--json", "--to", uno.etiqueta,
                                            (fuente.Raiz() / "Grande").string()};
  auto proceso = Ejecutar(trabajo);
  ASSERT_TRUE(EnMedio(*proceso, "Grande/grande.bin"));
  if (proceso->Esperar(std::chrono::milliseconds(0)).has_value()) {
    GTEST_SKIP() << "the copy ended before the kill (no write throttling on this machine)";
  }
  proceso->Senal(SIGKILL);
  ASSERT_TRUE(proceso->Esperar(std::chrono::seconds(60)));
  lento.reset();

  std::string salida, errores;
  ASSERT_EQ(Correr(trabajo, &salida, &errores), 0) << errores;
  EXPECT_EQ(testing_support::CompararArboles((fuente.Raiz() / "Grande").string(),
                                             (uno.Raiz() / "Grande").string()),
            "");
}

TEST_F(OrsantaCliTest, EjectFlushesAndUnmountsEachStickOnceDone) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno");
  Arbol(fuente.Raiz() / "Carpeta");
  std::string salida, errores;
  ASSERT_EQ(Correr({"copy", "--eject", "--json", "--to", uno.etiqueta,
                    (fuente.Raiz() / "Carpeta").string()},
                   &salida, &errores),
            0)
      << errores;
  EXPECT_FALSE(Montado(uno.Raiz()));
  bool expulsado = false;
  for (const ValorJson& s : Sucesos(salida)) {
    if (s.Texto("event") == "eject") {
      expulsado = true;
      EXPECT_EQ(s.Texto("label"), uno.etiqueta);
      EXPECT_TRUE(s.Miembro("ok")->logico);
    }
    if (s.Texto("event") == "summary") {
      EXPECT_TRUE(s.Miembro("destinations")->lista.at(0).Miembro("ejected")->logico);
    }
  }
  EXPECT_TRUE(expulsado);
  // Plugged in again, it holds the copy.
  testing_support::TempFolder otra_vez;
  std::string error;
  ASSERT_TRUE(testing_support::RunCommand("mount " + uno.volumen->device() + " " + otra_vez.path(),
                                          &error))
      << error;
  EXPECT_EQ(CompararArboles((fuente.Raiz() / "Carpeta").string(), otra_vez.path() + "/Carpeta"),
            "");
  EXPECT_TRUE(
      testing_support::UnmountWithin(otra_vez.path(), testing_support::kUnmountWait, true));
}

// A desktop's eject: udisks2 on the system bus (a private bus here, with a udisks2 of the
// test's own) asked to unmount the stick and power it off. What it answers is what the run says,
// and a refusal fails the run.
TEST_F(OrsantaCliTest, EjectGoesThroughUdisksAndSaysHowEachStickEnded) {
  if (!testing_support::BusPrivado::Disponible()) GTEST_SKIP() << "no dbus-daemon here";
  using Respuesta = testing_support::UdisksFalso::Respuesta;
  struct Caso {
    Respuesta desmontar;
    int estado;
    bool expulsado, apagado;
    std::string aviso;  // on standard error
  };
  const Caso casos[] = {
      {Respuesta::Bien, 0, true, true, ""},
      {Respuesta::NoAutorizado, 1, false, false,
       "no se pudo expulsar (Acceso denegado; org.freedesktop.UDisks2.Error."
       "NotAuthorizedCanObtain: Not authorized to perform operation)"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.estado);
    const Volumen fuente = Nuevo("src"), uno = Nuevo("uno");
    Arbol(fuente.Raiz() / "Carpeta");
    struct stat montaje {};
    ASSERT_EQ(stat(uno.Raiz().c_str(), &montaje), 0);
    testing_support::BusPrivado bus;
    ASSERT_TRUE(bus.ok()) << bus.Errores();
    testing_support::UdisksFalso udisks(bus.Direccion(), {.numero = montaje.st_dev,
                                                          .montaje = uno.Raiz().string(),
                                                          .desmontar = caso.desmontar});
    ASSERT_TRUE(udisks.ok());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Direccion().c_str(), 1);
    std::string salida, errores;
    const int estado = Correr({"copy", "--eject", "--json", "--to", uno.etiqueta,
                               (fuente.Raiz() / "Carpeta").string()},
                              &salida, &errores);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(estado, caso.estado) << errores;
    EXPECT_EQ(Montado(uno.Raiz()), !caso.expulsado);
    EXPECT_NE(errores.find(caso.aviso), std::string::npos) << errores;
    int expulsiones = 0;
    for (const ValorJson& s : Sucesos(salida)) {
      if (s.Texto("event") != "eject") continue;
      ++expulsiones;
      EXPECT_EQ(s.Miembro("ok")->logico, caso.expulsado);
      EXPECT_EQ(s.Miembro("powered_off")->logico, caso.apagado);
      const ValorJson* dbus = s.Miembro("dbus_error");
      ASSERT_NE(dbus, nullptr);
      EXPECT_EQ(dbus->EsNulo(), caso.expulsado);
      if (!caso.expulsado) {
        EXPECT_EQ(dbus->Texto("name"), "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain");
      }
    }
    EXPECT_EQ(expulsiones, 1);
  }
}

TEST_F(OrsantaCliTest, TheRulesOfADropHoldListingsAndTheSameSizeAndMinute) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno");
  const fs::path carpeta = fuente.Raiz() / "Carpeta";
  Arbol(carpeta);
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, carpeta.string()}), 0);
  // The listing remembers what the stick holds; the user then deletes a file from it.
  std::string salida, errores;
  ASSERT_EQ(Correr({"list", "--to", uno.Raiz().string()}, &salida, &errores), 0) << errores;
  EXPECT_TRUE(fs::exists(uno.Raiz() / "Orsanta.lst"));
  EXPECT_NE(salida.find("Orsanta.lst"), std::string::npos);
  fs::remove(uno.Raiz() / "Carpeta/sub/b.txt");
  // A file of the same size and minute is taken for the same file.
  const fs::path igual = uno.Raiz() / "Carpeta/vacio.txt";
  std::ofstream(uno.Raiz() / "Carpeta/a.bin", std::ios::binary | std::ios::in | std::ios::out)
      .write("XYZ", 3);
  fs::last_write_time(uno.Raiz() / "Carpeta/a.bin", fs::last_write_time(carpeta / "a.bin"));
  // And one that is new on the source is copied.
  EscribirAzar(carpeta / "nuevo.bin", 777, 11);

  ASSERT_EQ(Correr({"copy", "--to", uno.serie, carpeta.string()}, &salida, &errores), 0)
      << errores;
  EXPECT_FALSE(fs::exists(uno.Raiz() / "Carpeta/sub/b.txt"));
  EXPECT_FALSE(MismoContenido(uno.Raiz() / "Carpeta/a.bin", carpeta / "a.bin"));
  EXPECT_TRUE(MismoContenido(uno.Raiz() / "Carpeta/nuevo.bin", carpeta / "nuevo.bin"));
  EXPECT_TRUE(fs::exists(igual));
}

// A listing and the command's JSON are the same bytes whatever the language: only the line
// written for the user changes.
TEST_F(OrsantaCliTest, AListingAndItsJsonAreTheSameInEitherLanguage) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno");
  Arbol(fuente.Raiz() / "Carpeta");
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, (fuente.Raiz() / "Carpeta").string()}), 0);
  const fs::path listado = uno.Raiz() / "Orsanta.lst";
  // A first read of the folders sets their access times, which the listing holds.
  ASSERT_EQ(Correr({"list", "--to", uno.etiqueta}), 0);
  const auto leer = [](const fs::path& ruta) {
    std::ifstream archivo(ruta, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(archivo), {});
  };
  struct THecho {
    std::string json, listado, linea;
  };
  const auto listar = [&](const std::string& lang) {
    entorno_ = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=" + lang};
    THecho hecho;
    // Each time a first listing, as the stick holds the same files.
    fs::remove(listado);
    EXPECT_EQ(Correr({"list", "--json", "--to", uno.etiqueta}, &hecho.json), 0);
    hecho.listado = leer(listado);
    fs::remove(listado);
    EXPECT_EQ(Correr({"list", "--to", uno.etiqueta}, &hecho.linea), 0);
    EXPECT_EQ(leer(listado), hecho.listado);
    return hecho;
  };
  const THecho espanol = listar("es_ES.UTF-8"), ingles = listar("en_US.UTF-8");
  EXPECT_FALSE(espanol.listado.empty());
  EXPECT_EQ(ingles.listado, espanol.listado);
  EXPECT_NE(espanol.json.find("\"event\":\"listing\""), std::string::npos) << espanol.json;
  EXPECT_EQ(ingles.json, espanol.json);
  EXPECT_NE(espanol.linea.find(": listado escrito en " + listado.string()), std::string::npos)
      << espanol.linea;
  EXPECT_NE(ingles.linea.find(": listing written to " + listado.string()), std::string::npos)
      << ingles.linea;
}

// The verify command reads back what each stick's manifest lists: a file changed after the copy
// (same size, same time) and a file gone are named on their stick, the intact stick is verified,
// a stick without a manifest is named on standard error, and nothing is copied.
TEST_F(OrsantaCliTest, VerifyNamesWhatChangedOnEachStickAfterItsCopy) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno"), dos = Nuevo("dos"), tres = Nuevo("tres");
  const fs::path carpeta = fuente.Raiz() / "Carpeta";
  Arbol(carpeta);
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, "--to", dos.etiqueta, carpeta.string()}), 0);
  const fs::path cambiado = uno.Raiz() / "Carpeta" / "sub" / "b.txt";
  const auto hora = fs::last_write_time(cambiado);
  EscribirAzar(cambiado, 1000, 9);
  fs::last_write_time(cambiado, hora);
  fs::remove(uno.Raiz() / "Carpeta" / "a.bin");
  const std::vector<fs::path> antes = Entradas(uno.Raiz());

  std::string salida, errores;
  EXPECT_EQ(Correr({"verify", "--json", "--to", uno.etiqueta, "--to", dos.etiqueta}, &salida,
                   &errores),
            1)
      << errores;
  EXPECT_EQ(errores, "");
  const std::vector<ValorJson> sucesos = Sucesos(salida);
  ASSERT_EQ(sucesos.size(), 2u) << salida;
  for (const ValorJson& s : sucesos) {
    const ValorJson* faltan = s.Miembro("missing");
    const ValorJson* diferentes = s.Miembro("differing");
    ASSERT_TRUE(faltan && diferentes) << salida;
    if (s.Texto("label") == uno.etiqueta) {
      EXPECT_EQ(s.Texto("result"), "failed");
      ASSERT_EQ(faltan->lista.size(), 1u);
      EXPECT_EQ(faltan->lista[0].texto, u"Carpeta/a.bin");
      ASSERT_EQ(diferentes->lista.size(), 1u);
      EXPECT_EQ(diferentes->lista[0].texto, u"Carpeta/sub/b.txt");
    } else {
      EXPECT_EQ(s.Texto("label"), dos.etiqueta);
      EXPECT_EQ(s.Texto("result"), "verified");
      EXPECT_TRUE(faltan->lista.empty() && diferentes->lista.empty());
      EXPECT_EQ(*s.Miembro("bytes_verified")->entero, (5 << 20) + 17 + 1000 + 4097 + 5000);
    }
  }
  EXPECT_EQ(Entradas(uno.Raiz()), antes);  // nothing copied again

  // The intact stick alone, in words; a stick without a manifest is named and fails the command.
  EXPECT_EQ(Correr({"verify", "--to", dos.etiqueta}, &salida, &errores), 0) << errores;
  EXPECT_NE(salida.find("verificado, 5 archivos"), std::string::npos) << salida;
  EXPECT_EQ(Correr({"verify", "--to", tres.etiqueta, "--to", dos.etiqueta}, &salida, &errores), 1);
  EXPECT_NE(errores.find("no tiene manifiesto (orsanta.xxh128)"), std::string::npos) << errores;
  EXPECT_NE(salida.find("verificado"), std::string::npos) << salida;
}

// A job that copies one changed file leaves a manifest of everything the stick should hold: its
// own files and those earlier jobs listed that are still there, so that verify after it finds a
// byte changed in a file the job skipped; and a job reads back the files it skips as already
// there, copying anew one that differs.
TEST_F(OrsantaCliTest, AManifestAfterAJobThatCopiedOneFileStillCoversEveryFile) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno");
  const fs::path carpeta = fuente.Raiz() / "Carpeta";
  Arbol(carpeta);
  EscribirAzar(fuente.Raiz() / "Otra" / "x.bin", 3000, 7);
  EscribirAzar(fuente.Raiz() / "Otra" / "y.bin", 4000, 8);
  std::string salida, errores;
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, (fuente.Raiz() / "Otra").string()}, &salida,
                   &errores),
            0)
      << errores;
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, carpeta.string()}, &salida, &errores), 0)
      << errores;
  // One file changes on the source, one leaves the stick: the next job copies the first alone.
  EscribirAzar(carpeta / "sub" / "b.txt", 1200, 9);
  fs::remove(uno.Raiz() / "Otra" / "y.bin");
  // A copy is made under a temporary name and renamed: a file skipped keeps its inode.
  auto inodo = [&](const char* nombre) {
    struct stat datos {};
    stat((uno.Raiz() / "Carpeta" / nombre).c_str(), &datos);
    return datos.st_ino;
  };
  const ino_t a_antes = inodo("a.bin"), b_antes = inodo("sub/b.txt");
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, carpeta.string()}, &salida, &errores), 0)
      << errores;
  EXPECT_EQ(inodo("a.bin"), a_antes);
  EXPECT_NE(inodo("sub/b.txt"), b_antes);

  std::set<std::string> listados;
  for (const std::string& linea : Lineas(testing_support::Leer(uno.Raiz() / "orsanta.xxh128")))
    listados.insert(linea.substr(34));
  EXPECT_EQ(listados, (std::set<std::string>{"Carpeta/a.bin", "Carpeta/sub/b.txt",
                                             "Carpeta/sub/más/c.bin", "Carpeta/vacio.txt",
                                             "Carpeta/nombre\xFF.bin", "Otra/x.bin"}));
  ASSERT_EQ(Correr({"verify", "--to", uno.etiqueta}, &salida, &errores), 0) << errores << salida;
  EXPECT_NE(salida.find("verificado, 6 archivos"), std::string::npos) << salida;

  // A byte changed, size and time kept, in a file the last job skipped.
  const fs::path saltado = uno.Raiz() / "Carpeta" / "a.bin";
  const auto hora = fs::last_write_time(saltado);
  {
    std::fstream archivo(saltado, std::ios::binary | std::ios::in | std::ios::out);
    archivo.seekp(4096);
    archivo.put('\x5A' ^ static_cast<char>(testing_support::Leer(saltado)[4096]));
  }
  fs::last_write_time(saltado, hora);
  ASSERT_EQ(Correr({"verify", "--json", "--to", uno.etiqueta}, &salida, &errores), 1) << errores;
  const std::vector<ValorJson> sucesos = Sucesos(salida);
  ASSERT_EQ(sucesos.size(), 1u) << salida;
  const ValorJson* diferentes = sucesos[0].Miembro("differing");
  ASSERT_TRUE(diferentes) << salida;
  ASSERT_EQ(diferentes->lista.size(), 1u) << salida;
  EXPECT_EQ(diferentes->lista[0].texto, u"Carpeta/a.bin");

  // The next job skips that file again, as the same size and minute, but reads it back with the
  // rest of the job: it differs, so it is copied anew, and the stick ends verified and whole.
  EscribirAzar(carpeta / "sub" / "más" / "c.bin", 5000, 10);
  ASSERT_EQ(Correr({"copy", "--to", uno.etiqueta, carpeta.string()}, &salida, &errores), 0)
      << errores;
  EXPECT_TRUE(MismoContenido(saltado, carpeta / "a.bin"));
  EXPECT_EQ(CompararArboles(carpeta.string(), (uno.Raiz() / "Carpeta").string()), "");
  EXPECT_EQ(Correr({"verify", "--to", uno.etiqueta}, &salida, &errores), 0) << errores << salida;
}

TEST_F(OrsantaCliTest, ASavedCopyListRunsAgain) {
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno"), dos = Nuevo("dos");
  const fs::path carpeta = fuente.Raiz() / "Carpeta";
  Arbol(carpeta);
  const std::string lista = trabajo.path() + "/copia.orsc";
  {
    // The window's program saves the list: the drop queued with the source held still.
    testing_support::VistaSimple vista;
    TPrograma programa(vista);
    programa.RutaConfiguracion = trabajo.path() + "/Orsanta.cfg";
    // The list names the source by its serial: the probe must answer however busy the machine.
    programa.PlazoSondeo = std::chrono::seconds(60);
    programa.FormCreate();
    ASSERT_TRUE(testing_support::EsperarIdentidades(programa.DList));
    std::shared_ptr<TDHilo> origen;
    for (int i = 0; i < vista.Count(); ++i) {
      const std::string montaje = programa.DList[i]->GetAppRec().Montaje;
      vista.SetSelected(i, montaje == uno.Raiz().string() || montaje == dos.Raiz().string());
      if (montaje == fuente.Raiz().string()) origen = programa.DList[i];
    }
    ASSERT_TRUE(origen);
    vista.SetItemIndex(-1);
    programa.AsignarOrigen(origen);
    ASSERT_TRUE(testing_support::Detener(*origen));
    programa.WMDropFiles({carpeta.string()});
    programa.GuardarLista(lista);
    std::vector<std::shared_ptr<TDHilo>> hilos = programa.DList;
    programa.FormDestroy();
    for (const auto& hilo : hilos) {
      EXPECT_TRUE(testing_support::Esperar([&] { return hilo->Finished(); }));
    }
  }
  ASSERT_TRUE(fs::exists(lista));
  EXPECT_TRUE(Entradas(uno.Raiz()).empty());

  std::string salida, errores;
  ASSERT_EQ(Correr({"open", "--json", lista}, &salida, &errores), 0) << errores;
  for (const Volumen* palo : {&uno, &dos}) {
    EXPECT_EQ(CompararArboles(carpeta.string(), (palo->Raiz() / "Carpeta").string()), "")
        << palo->etiqueta;
  }
  EXPECT_EQ(Sucesos(salida).back().Miembro("destinations")->lista.size(), 2u);
}

TEST_F(OrsantaCliTest, DrivesListsEveryVolumeWithItsFigures) {
  const Volumen uno = Nuevo("uno");
  std::string salida, errores;
  ASSERT_EQ(Correr({"drives", "--json"}, &salida, &errores), 0) << errores;
  PythonLeeCadaLinea(ArchivoSalida());
  bool visto = false;
  for (const std::string& linea : Lineas(salida)) {
    const auto unidad = LeerJson(linea);
    ASSERT_TRUE(unidad) << linea;
    if (unidad->Texto("label") != uno.etiqueta) continue;
    visto = true;
    EXPECT_EQ(unidad->Texto("serial"), uno.serie);
    EXPECT_EQ(unidad->Texto("mount"), uno.Raiz().string());
    EXPECT_EQ(unidad->Texto("type"), "fixed");  // a loop device
    EXPECT_FALSE(unidad->Miembro("removable")->logico);
    EXPECT_EQ(unidad->Entero("sector_size"), 512);
    EXPECT_GT(unidad->Entero("size").value_or(0), 40 << 20);
    EXPECT_GT(unidad->Entero("free").value_or(0), 0);
    EXPECT_LE(unidad->Entero("free").value_or(0), unidad->Entero("size").value_or(0));
    EXPECT_FALSE(unidad->Texto("letter").empty());
    EXPECT_TRUE(unidad->Miembro("label_read")->logico);
    // A loop device hangs on no USB port; its capacity is the whole device's, file system and
    // all.
    EXPECT_TRUE(unidad->Miembro("port")->EsNulo());
    EXPECT_TRUE(unidad->Miembro("slot")->EsNulo());
    EXPECT_GE(unidad->Entero("capacity").value_or(0), unidad->Entero("size").value_or(1));
  }
  EXPECT_TRUE(visto) << salida;
  ASSERT_EQ(Correr({"drives"}, &salida, &errores), 0);
  EXPECT_NE(salida.find(uno.etiqueta), std::string::npos);
  EXPECT_NE(salida.find(uno.serie), std::string::npos);
  EXPECT_NE(salida.find("PUERTO"), std::string::npos) << salida;
}

// A file of port names beside the settings with a line that names nothing: the command says
// which line of which file it left out, and runs.
// A stick whose label is an escape sequence (one that sets a terminal's title): the lines for a
// terminal show its characters and never send it; JSON carries the label whole, escaped.
TEST_F(OrsantaCliTest, ALabelThatIsAnEscapeSequenceIsShownNotObeyed) {
  const Volumen fuente = Nuevo("src"), palo = Nuevo("\x1b]0;X\x07");
  EscribirAzar(fuente.Raiz() / "a.txt", 100, 1);
  const std::string visible = palo.etiqueta.substr(0, palo.etiqueta.find('\x1b')) + "?]0;X?";
  std::string tabla, lineas, json, errores, todo;
  ASSERT_EQ(Correr({"drives"}, &tabla, &errores), 0) << errores;
  todo += tabla + errores;
  EXPECT_NE(tabla.find(visible), std::string::npos) << tabla;
  ASSERT_EQ(Correr({"copy", "--to", palo.etiqueta, (fuente.Raiz() / "a.txt").string()}, &lineas,
                   &errores),
            0)
      << errores;
  todo += lineas + errores;
  EXPECT_TRUE(MismoContenido(fuente.Raiz() / "a.txt", palo.Raiz() / "a.txt"));
  EXPECT_NE(lineas.find(visible + " ("), std::string::npos) << lineas;
  ASSERT_EQ(Correr({"drives", "--json"}, &json, &errores), 0) << errores;
  todo += json + errores;
  EXPECT_NE(json.find("\\u001b]0;X\\u0007\""), std::string::npos) << json;
  EXPECT_EQ(todo.find_first_of("\x1b\x07"), std::string::npos) << todo;
}

TEST_F(OrsantaCliTest, ALineOfThePortNamesThatNamesNothingIsSaidAndTheCommandRuns) {
  const std::string puertos = carpeta_programa_->path() + "/Orsanta.cfg.puertos";
  std::ofstream(puertos) << "pci-0000:00:14.0-usb2-1.4\tPuerto 7\nsin nombre\n";
  std::string salida, errores;
  const int estado = Correr({"drives"}, &salida, &errores);
  fs::remove(puertos);
  EXPECT_EQ(estado, 0) << errores;
  EXPECT_NE(errores.find("Se ignora la línea 2 de " + puertos), std::string::npos) << errores;
}

}  // namespace

// A disk the running system boots from is never written, whichever of its volumes is named: in
// a mount namespace of its own, a loop disk with two partitions takes copies until its first
// partition is mounted at /boot/efi, and from then on neither its mount point nor "removable"
// reaches its second one.
TEST_F(OrsantaCliTest, NoVolumeOfADiskWhoseOtherPartitionIsBootEfiIsWritten) {
  if (!testing_support::RunCommand("command -v unshare && command -v sfdisk && command -v partx"))
    GTEST_SKIP() << "needs unshare, sfdisk and partx";
  const Volumen fuente = Nuevo("src");
  Arbol(fuente.Raiz() / "Carpeta");
  testing_support::TempFolder montaje;
  const std::string guion =
      "img=\"$3/disco.img\"; truncate -s 96M \"$img\" || exit 80\n"
      "printf 'label: gpt\\n,40M\\n,40M\\n' | sfdisk -q \"$img\" || exit 81\n"
      "dev=$(losetup -P -f --show \"$img\") || exit 82\n"
      "trap 'umount -l \"$4\" /boot/efi /boot 2>/dev/null; losetup -d \"$dev\"' EXIT\n"
      "partx -a \"$dev\" 2>/dev/null\n"
      "i=0; until [ -b \"${dev}p2\" ]; do i=$((i+1)); [ $i -lt 50 ] || exit 83; sleep 0.1; done\n"
      "mkfs.ext4 -q \"${dev}p1\" && mkfs.ext4 -q \"${dev}p2\" || exit 84\n"
      "mount \"${dev}p2\" \"$4\" || exit 85\n"
      "\"$1\" copy --to \"$4\" \"$2\" > \"$3/antes.out\" 2>&1; echo $? > \"$3/antes.rc\"\n"
      "mount -t tmpfs tmpfs /boot && mkdir /boot/efi && mount \"${dev}p1\" /boot/efi || exit 86\n"
      "rm -rf \"$4/Carpeta\"; ls -A \"$4\" > \"$3/antes.ls\"\n"
      "\"$1\" copy --to \"$4\" \"$2\" > \"$3/despues.out\" 2>&1; echo $? > \"$3/despues.rc\"\n"
      "\"$1\" copy --to removable \"$2\" > \"$3/extraible.out\" 2>&1; "
      "echo $? > \"$3/extraible.rc\"\n"
      "ls -A \"$4\" > \"$3/despues.ls\"\n";
  Proceso proceso("/usr/bin/unshare",
                  {"-m", "--propagation", "private", "sh", "-c", guion, "sh", programa_,
                   (fuente.Raiz() / "Carpeta").string(), trabajo.path(), montaje.path()},
                  trabajo.path());
  const std::optional<int> estado = proceso.Esperar(std::chrono::minutes(3));
  ASSERT_EQ(estado, 0) << proceso.Errores();
  const auto leer = [&](const char* nombre) {
    return testing_support::Leer(trabajo.path() + "/" + nombre);
  };
  // Before, the disk is a fixed one like any other.
  EXPECT_EQ(leer("antes.rc"), "0\n") << leer("antes.out");
  EXPECT_NE(leer("despues.rc"), "0\n");
  EXPECT_NE(leer("despues.out").find("disco del sistema"), std::string::npos)
      << leer("despues.out");
  EXPECT_NE(leer("extraible.rc"), "0\n");
  EXPECT_EQ(leer("extraible.out").find("Carpeta"), std::string::npos) << leer("extraible.out");
  // Nothing written on it meanwhile.
  EXPECT_EQ(leer("despues.ls"), leer("antes.ls"));
  EXPECT_EQ(leer("despues.ls").find("Carpeta"), std::string::npos);
}

// A batch runs in a mount namespace of its own, so that no volume another test mounts meanwhile
// is plugged into it: the stick mounted there during the batch gets the set, is read back and
// ejected, and Ctrl-C ends the batch with the day's counts.
TEST_F(OrsantaCliTest, ABatchGivesAStickMountedDuringItTheSetAndEjectsItOnceVerified) {
  if (!testing_support::RunCommand("command -v unshare")) GTEST_SKIP() << "needs unshare";
  const Volumen fuente = Nuevo("src"), uno = Nuevo("uno");
  Arbol(fuente.Raiz() / "Carpeta");
  // Plugged in later: unmounted now, its device kept.
  ASSERT_TRUE(uno.volumen->Unmount());
  testing_support::TempFolder montaje;
  const std::string salida = trabajo.path() + "/lote.out";
  const std::string errores = trabajo.path() + "/lote.err";
  // Loop devices are fixed disks: --fixed lets the batch take them.
  const std::string guion =
      "\"$1\" batch --fixed --json \"$2\" > \"$5\" 2> \"$6\" &\n"
      "pid=$!\n"
      "esperar() { i=0; until grep -q \"$1\" \"$2\"; do i=$((i+1)); [ $i -lt 1200 ] || return 1;"
      " sleep 0.1; done; }\n"
      "esperar esperando \"$6\" || exit 90\n"
      "mount \"$3\" \"$4\" || exit 91\n"
      "esperar '\"what\":\"ejected\"' \"$5\" || exit 92\n"
      "kill -INT $pid\n"
      "wait $pid\n";
  Proceso proceso("/usr/bin/unshare",
                  {"-m", "--propagation", "private", "sh", "-c", guion, "sh", programa_,
                   (fuente.Raiz() / "Carpeta").string(), uno.volumen->device(), montaje.path(),
                   salida, errores},
                  trabajo.path());
  const std::optional<int> estado = proceso.Esperar(std::chrono::minutes(3));
  ASSERT_EQ(estado, 0) << testing_support::Leer(errores) << proceso.Errores();

  std::vector<std::string> pasos;
  const ValorJson* cuentas = nullptr;
  const std::vector<ValorJson> sucesos = Sucesos(testing_support::Leer(salida));
  for (const ValorJson& s : sucesos) {
    if (s.Texto("event") == "batch") {
      EXPECT_EQ(s.Texto("label"), uno.etiqueta);
      pasos.push_back(s.Texto("what") + (s.Miembro("result") ? ":" + s.Texto("result") : ""));
    }
    if (s.Texto("event") == "batch_summary") cuentas = &s;
  }
  EXPECT_EQ(pasos, (std::vector<std::string>{"given", "ended:verified", "ejected:verified"}));
  ASSERT_NE(cuentas, nullptr);
  EXPECT_EQ(cuentas->Entero("verified"), 1);
  EXPECT_EQ(cuentas->Entero("failed"), 0);
  EXPECT_EQ(cuentas->Entero("in_progress"), 0);
  // Plugged in again, it holds the copy.
  ASSERT_TRUE(uno.volumen->Remount()) << uno.volumen->error();
  EXPECT_EQ(CompararArboles((fuente.Raiz() / "Carpeta").string(),
                            uno.volumen->mount_point() + "/Carpeta"),
            "");
}
