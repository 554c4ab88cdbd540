// A program on three sticks made for the test (the source FUENTE on D, UNO on E, DOS on F),
// with the messages it gave, for tests of what the user is told.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/TPrograma.h"
#include "platform/locale.h"
#include "tests/support/archivos_prueba.h"
#include "tests/support/cerrar_programa.h"
#include "tests/support/unidades_volumenes.h"
#include "tests/support/vista_simple.h"

namespace testing_support {

class AvisosPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    unidades = std::make_unique<UnidadesEnVolumenes>(
        std::vector<UnidadesEnVolumenes::Unidad>{
            {u"D", u"FUENTE", 0xD0}, {u"E", u"UNO", 0xE0}, {u"F", u"DOS", 0xF0}});
    if (!unidades->ok()) GTEST_SKIP() << unidades->error();
    EscribirAzar(Raiz(u'D') / "Fotos" / "a.bin", 5000, 1);
    EscribirAzar(Raiz(u'F') / "otra.bin", 100, 2);
    programa.MostrarMensaje = [this](const std::u16string& texto) {
      mensajes.push_back(texto);
      avisos_con_mensaje.push_back(programa.Aviso);
    };
    programa.FormCreate();
    ASSERT_EQ(programa.DList.size(), 3u);
    ASSERT_TRUE(EsperarIdentidades(programa.DList));
  }
  void TearDown() override {
    CerrarPrograma(programa);
  }

  std::filesystem::path Raiz(char16_t letra) const {
    return unidades->Raiz(std::u16string(1, letra));
  }
  int Indice(char16_t letra) const {
    for (std::size_t i = 0; i < programa.DList.size(); ++i)
      if (programa.DList[i]->GetAppRec().Letra == std::u16string(1, letra))
        return static_cast<int>(i);
    return -1;
  }
  void Seleccionar(std::initializer_list<char16_t> letras) {
    for (int i = 0; i < vista.Count(); ++i) vista.SetSelected(i, false);
    for (char16_t letra : letras) vista.SetSelected(Indice(letra), true);
  }
  void Soltar(const std::filesystem::path& ruta) {
    programa.Aviso.clear();
    programa.WMDropFiles({ruta.string()});
  }
  std::string Aviso() const { return platform::ToUtf8(programa.Aviso); }

  std::unique_ptr<UnidadesEnVolumenes> unidades;
  VistaSimple vista;
  TPrograma programa{vista};
  std::vector<std::u16string> mensajes;
  std::vector<std::u16string> avisos_con_mensaje;
};

}  // namespace testing_support
