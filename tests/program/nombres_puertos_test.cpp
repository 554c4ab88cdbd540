// The names the user gives the station's USB ports: the file beside the settings, what it holds
// and what of it is left out, and a device row, its JSON and its job record that carry them.
#include "app/NombresPuertos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/Json.h"
#include "app/UnidadJson.h"
#include "platform/paths.h"
#include "tests/support/json_prueba.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kPuerto[] = "pci-0000:00:14.0-usb2-1.4";

TEST(NombresPuertosTest, EachGoodLineNamesAPortAndTheOthersAreNamedByNumber) {
  const struct {
    const char* que;
    std::string texto;
    std::map<std::string, std::u16string> nombres;
    std::vector<std::size_t> malas;
  } casos[] = {
      {"a station's ports, a comment and an empty line",
       "# puertos del armario\npci-0000:00:14.0-usb2-1.4\tPuerto 7\n\n"
       "pci-0000:00:14.0-usb1-1.4\tPuerto 7 (USB 2)\n",
       {{"pci-0000:00:14.0-usb2-1.4", u"Puerto 7"},
        {"pci-0000:00:14.0-usb1-1.4", u"Puerto 7 (USB 2)"}},
       {}},
      {"lines of a Windows editor, a name in UTF-8",
       "pci-0000:00:14.0-usb2-1.4\tBandeja ñ\r\n", {{kPuerto, u"Bandeja ñ"}}, {}},
      {"no tab, no name, no port, a space in the port, a tab in the name",
       "pci-0000:00:14.0-usb2-1.4 Puerto 7\npci-0000:00:14.0-usb2-1.4\t\n\tPuerto 8\n"
       "pci 0000\tPuerto 9\npci-0000:00:14.0-usb2-1.5\tA\tB\n",
       {},
       {1, 2, 3, 4, 5}},
      {"a port named twice keeps its first name",
       "pci-0000:00:14.0-usb2-1.4\tUno\npci-0000:00:14.0-usb2-1.4\tDos\n", {{kPuerto, u"Uno"}},
       {2}},
      {"a name longer than a row can show",
       "pci-0000:00:14.0-usb2-1.4\t" + std::string(65, 'x') + "\nusb-1\t" +
           std::string(64, 'y') + "\n",
       {{"usb-1", std::u16string(64, u'y')}},
       {1}},
      {"bytes of no text", std::string("\x01\x02\t\x7f\n\xff\xfe", 7), {}, {1, 2}},
  };
  for (const auto& caso : casos) {
    const TNombresPuertos leidos = NombresPuertosDeTexto(caso.texto);
    EXPECT_EQ(leidos.Nombres, caso.nombres) << caso.que;
    EXPECT_EQ(leidos.LineasMalas, caso.malas) << caso.que;
    EXPECT_FALSE(leidos.Ilegible) << caso.que;
  }
}

// The file is read bounded and never waited on; what is wrong with it is said, naming it, and
// the program goes on without the names it could not take.
TEST(NombresPuertosTest, TheFileIsReadBoundedAndWhatIsWrongIsSaid) {
  testing_support::TempFolder carpeta;
  const std::string ruta = RutaNombresPuertos(carpeta.path() + "/Orsanta.cfg");
  EXPECT_EQ(ruta, carpeta.path() + "/Orsanta.cfg.puertos");
  EXPECT_EQ(RutaNombresPuertos(""), "");

  TNombresPuertos leidos = LeerNombresPuertos(ruta);  // none: nothing to say
  EXPECT_TRUE(leidos.Nombres.empty());
  EXPECT_EQ(AvisoNombresPuertos(leidos, ruta), u"");

  std::ofstream(ruta) << "pci-0000:00:14.0-usb2-1.4\tPuerto 7\nmal\n";
  leidos = LeerNombresPuertos(ruta);
  EXPECT_EQ(leidos.Nombres.at(kPuerto), u"Puerto 7");
  EXPECT_EQ(AvisoNombresPuertos(leidos, ruta),
            u"Se ignora la línea 2 de " + platform::DecodeName(ruta) +
                u": se espera \"puerto<TAB>nombre\"");
  leidos.LineasMalas.push_back(5);
  EXPECT_EQ(AvisoNombresPuertos(leidos, ruta).substr(0, 32), u"Se ignoran las líneas 2, 5 de /t");

  std::ofstream(ruta) << std::string(kMaxBytesNombresPuertos - 9, '#') << "\nusb-1\tA\n";
  EXPECT_EQ(LeerNombresPuertos(ruta).Nombres.size(), 1u);  // as long as it may be
  std::ofstream(ruta) << std::string(kMaxBytesNombresPuertos, '#') << "\nusb-1\tA\n";
  leidos = LeerNombresPuertos(ruta);
  EXPECT_TRUE(leidos.Ilegible);
  EXPECT_TRUE(leidos.Nombres.empty());
  EXPECT_NE(AvisoNombresPuertos(leidos, ruta).find(platform::DecodeName(ruta)),
            std::u16string::npos);
  std::filesystem::remove(ruta);
  ASSERT_EQ(mkfifo(ruta.c_str(), 0600), 0);
  EXPECT_TRUE(LeerNombresPuertos(ruta).Ilegible);
}

// A device's JSON, the same for /status.json and the command line, says where its stick is.
TEST(NombresPuertosTest, ADrivesJsonCarriesItsPortSlotHardwareSerialAndCapacity) {
  THRec rec{u"UNO", u"E", 0xC0FFEE, 512, 4096, "/media/uno"};
  TObjetoJson vacio;
  CamposUnidad(vacio, rec);
  auto json = testing_support::LeerJson(vacio.Texto());
  ASSERT_TRUE(json.has_value());
  for (const char* miembro : {"port", "slot", "hardware_serial", "capacity"}) {
    ASSERT_NE(json->Miembro(miembro), nullptr) << miembro;
    EXPECT_TRUE(json->Miembro(miembro)->EsNulo()) << miembro;
  }
  rec.Puerto = kPuerto;
  rec.NombrePuerto = u"Puerto 7";
  rec.SerieHardware = "4C530001230817116033";
  rec.Capacidad = 62914560;
  TObjetoJson lleno;
  CamposUnidad(lleno, rec);
  json = testing_support::LeerJson(lleno.Texto());
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Texto("label"), "UNO");
  EXPECT_EQ(json->Texto("port"), kPuerto);
  EXPECT_EQ(json->Texto("slot"), "Puerto 7");
  EXPECT_EQ(json->Texto("hardware_serial"), "4C530001230817116033");
  EXPECT_EQ(json->Entero("capacity"), 62914560);
}

}  // namespace
