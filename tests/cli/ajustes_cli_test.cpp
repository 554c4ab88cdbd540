// orsanta-cli settings as a user runs it: the settings shown, changed and saved where the
// window reads them, and a command with a bad value that changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/TPrograma.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/json_prueba.h"
#include "tests/support/proceso.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vista_simple.h"

namespace {

namespace fs = std::filesystem;

class AjustesCliTest : public ::testing::Test {
 protected:
  // The program in a folder of its own, which it may write: its settings file lies beside it.
  void SetUp() override {
    ASSERT_TRUE(carpeta.ok());
    std::error_code error;
    fs::create_hard_link(ORSANTA_CLI, programa, error);
    if (error) fs::copy_file(ORSANTA_CLI, programa, error);
    ASSERT_FALSE(error) << error.message();
  }

  int Correr(const std::vector<std::string>& argumentos, std::string* salida = nullptr,
             std::string* errores = nullptr) {
    const std::string salidas = carpeta.path() + "/run" + std::to_string(corridas++);
    fs::create_directories(salidas);
    testing_support::Proceso proceso(programa, argumentos, salidas,
                                     {"XDG_DATA_HOME=" + carpeta.path() + "/datos"});
    const int estado = proceso.Esperar().value_or(-1);
    if (salida) *salida = proceso.Salida();
    if (errores) *errores = proceso.Errores();
    return estado;
  }

  // Each setting's value as `settings --json` prints it.
  std::map<std::string, std::string> Ajustes() {
    std::string salida, errores;
    EXPECT_EQ(Correr({"settings", "--json"}, &salida, &errores), 0) << errores;
    std::map<std::string, std::string> valores;
    std::istringstream lineas(salida);
    for (std::string linea; std::getline(lineas, linea);) {
      const auto objeto = testing_support::LeerJson(linea);
      EXPECT_TRUE(objeto.has_value()) << linea;
      if (objeto) valores[objeto->Texto("setting")] = objeto->Texto("value");
    }
    return valores;
  }

  testing_support::TempFolder carpeta;
  const std::string programa = carpeta.path() + "/orsanta-cli";
  const std::string archivo = carpeta.path() + "/Orsanta.cfg";
  int corridas = 0;
};

TEST_F(AjustesCliTest, ChangesAreClampedSavedAndReadByTheNextStart) {
  std::map<std::string, std::string> valores = Ajustes();
  ASSERT_EQ(valores.size(), 10u);
  EXPECT_EQ(valores["web-port"], "80");
  EXPECT_EQ(valores["web-server"], "No");
  EXPECT_FALSE(fs::exists(archivo)) << "showing the settings saves nothing";

  std::string salida, errores;
  ASSERT_EQ(Correr({"settings", "web-port=8081", "verify=No", "answer-timeout-s=99999",
                    "web-server=Si", "capacity-margin-percent=7"},
                   &salida, &errores),
            0)
      << errores;
  EXPECT_NE(salida.find("answer-timeout-s"), std::string::npos) << salida;
  ASSERT_TRUE(fs::exists(archivo));

  valores = Ajustes();
  EXPECT_EQ(valores["web-port"], "8081");
  EXPECT_EQ(valores["verify"], "No");
  EXPECT_EQ(valores["answer-timeout-s"], "3600") << "clamped to an hour";
  EXPECT_EQ(valores["web-server"], "Si") << "kept, though the command line serves no page";
  EXPECT_EQ(valores["capacity-margin-percent"], "7");
  // Another port later keeps the status page's choice.
  ASSERT_EQ(Correr({"settings", "web-port=8090"}), 0);
  EXPECT_EQ(Ajustes()["web-server"], "Si");

  // The window's start reads the same files.
  testing_support::VistaSimple vista;
  TPrograma ventana(vista);
  ventana.ConServidorEstado = false;
  ventana.RutaConfiguracion = archivo;
  ventana.FormCreate();
  EXPECT_EQ(ventana.IdHTTPServer->Port(), 8090);
  EXPECT_EQ(ventana.Valores[4], u"Si");
  EXPECT_FALSE(ventana.Entorno->Verificar.load());
  EXPECT_EQ(ventana.Entorno->TiempoError.load(), 3600000u);
  EXPECT_EQ(ventana.MargenCapacidad, 7);
  ventana.FormDestroy();
}

TEST_F(AjustesCliTest, ABadSettingOrValueChangesNothing) {
  ASSERT_EQ(Correr({"settings", "web-port=8082"}), 0);
  const std::string antes = testing_support::Leer(archivo);
  ASSERT_FALSE(antes.empty());
  const struct {
    std::vector<std::string> argumentos;
    std::string dice;
  } casos[] = {
      {{"settings", "verify=maybe"}, "verify"},
      {{"settings", "web-port=80a"}, "web-port"},
      {{"settings", "web-port=70000"}, "65535"},
      {{"settings", "web-port=81", "manifest=si"}, "manifest"},
      {{"settings", "no-such-setting=1"}, "no-such-setting"},
      {{"settings", "web-port"}, "web-port"},
      {{"settings", "--serve", "web-port=81"}, "--serve"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos.back());
    std::string errores;
    EXPECT_EQ(Correr(c.argumentos, nullptr, &errores), 2);
    EXPECT_NE(errores.find(c.dice), std::string::npos) << errores;
    EXPECT_EQ(testing_support::Leer(archivo), antes);
  }
  EXPECT_EQ(Ajustes()["web-port"], "8082");
}

}  // namespace
