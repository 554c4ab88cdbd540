// The job report: one record per stick as its job ends, with its times from the job's start,
// written to the CSV file and the JSON-lines file of the user's data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/InformeTrabajos.h"
#include "app/NombrePrograma.h"
#include "platform/locale.h"
#include "app/UnidadJson.h"
#include "tests/support/json_prueba.h"
#include "tests/support/temp_folder.h"

namespace {

struct Paso {
  double segundos;
  TEstado estado;
  std::int64_t bytes;  // of the files the job gave their final name so far
  std::uint32_t lec = 0;
  bool verificado = false;
  std::vector<std::u16string> fallidos = {};
  std::int64_t fin = 0;  // the stick's total of every job so far
};

std::string Leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(InformeTrabajos, EachEndedJobIsOneRecordInBothFiles) {
  const struct {
    const char* nombre;
    std::vector<Paso> pasos;
    std::string csv;  // the record's line less its time; empty: no record
    std::string resultado;
    std::vector<TOmision> omitidos = {};
  } casos[] = {
      {"verificado",
       {{10, TEstado::EnCola, 0},
        {11, TEstado::Escribiendo, 0},
        {12, TEstado::Verificando, 4000000},
        {13.5, TEstado::Terminado, 4000000, 0, true}},
       "STICK,00C0FFEE,2,4000000,2.0,3.5,2.0,verified,,,,,,\n",
       "verified"},
      {"fallido",
       {{0, TEstado::Escribiendo, 0},
        {1, TEstado::Verificando, 100},
        {2, TEstado::Fallido, 100, 23, false, {u"a\\b,c.bin", u"d.bin"}}},
       "STICK,00C0FFEE,2,100,1.0,,0.0,failed,23,\"a/b,c.bin;d.bin\",,,,\n",
       "failed"},
      {"quitado", {{0, TEstado::EnCola, 0}, {1, TEstado::Quitado, 0}},
       "STICK,00C0FFEE,2,0,,,,removed,,,,,,\n", "removed"},
      {"sin_trabajo", {{0, TEstado::Reposo, 0}, {1, TEstado::Terminado, 0}}, "", ""},
      // A small job on a fast stick may begin and end between two looks.
      {"entre_dos_vistas",
       {{0, TEstado::Reposo, 1000, 0, false, {}, 1000},
        {1, TEstado::Terminado, 3000000, 0, true, {}, 3001000}},
       "STICK,00C0FFEE,2,3000000,1.0,1.0,3.0,verified,,,,,,\n",
       "verified"},
      {"con_omitidos",
       {{10, TEstado::Escribiendo, 0}, {12, TEstado::Terminado, 4000000, 0, true}},
       "STICK,00C0FFEE,2,4000000,2.0,2.0,2.0,done_with_omissions,,,,,,\n",
       "done_with_omissions",
       {{u"Fotos\\por qué?.txt", TMotivo(u"nombre no permitido en exFAT: '?'")}}},
      // First looked at halfway: the files written before that look are the job's too.
      {"visto_a_medias",
       {{10, TEstado::Escribiendo, 2000000}, {12, TEstado::Terminado, 4000000, 0, true}},
       "STICK,00C0FFEE,2,4000000,2.0,2.0,2.0,verified,,,,,,\n",
       "verified"},
  };
  for (const auto& caso : casos) {
    testing_support::TempFolder carpeta;
    const std::filesystem::path raiz = std::filesystem::path(carpeta.path()) / "datos/orsanta";
    TInformeTrabajos informe(raiz.string());
    for (const Paso& paso : caso.pasos) {
      TInstantanea foto;
      foto.HRec.Nombre = u"STICK";
      foto.HRec.ID = 0xC0FFEE;
      foto.Estado = paso.estado;
      foto.DPos = paso.bytes;
      foto.DFin = paso.fin;
      foto.LEC = paso.lec;
      foto.Comprobacion.Archivos = 2;
      foto.Comprobacion.Bytes = paso.bytes;
      foto.Comprobacion.Verificado = paso.verificado;
      for (const std::u16string& nombre : paso.fallidos) {
        foto.Comprobacion.Fallidos.push_back({nombre, TFalla::Contenido});
      }
      informe.Observar(7, foto, paso.segundos, 45000.5, caso.omitidos, false);
    }
    if (caso.csv.empty()) {
      EXPECT_FALSE(std::filesystem::exists(raiz / "informe.csv")) << caso.nombre;
      continue;
    }
    const std::string csv = Leer(raiz / "informe.csv");
    const std::string cabecera =
        "time,label,serial,files,bytes,seconds_done,seconds_verified,mb_s,result,error,"
        "differing,port,slot,hardware_serial,capacity,host,version,batch\n";
    ASSERT_EQ(csv.substr(0, cabecera.size()), cabecera) << caso.nombre;
    const std::string linea = csv.substr(cabecera.size());
    // The machine and the program that wrote it close every line.
    EXPECT_EQ(linea.substr(linea.find(',') + 1),
              caso.csv.substr(0, caso.csv.size() - 1) + "," + platform::ToUtf8(NombreEquipo()) +
                  ",0.1.0,false\n")
        << caso.nombre;
    const auto json = testing_support::LeerJson(Leer(raiz / "informe.jsonl"));
    ASSERT_TRUE(json.has_value()) << caso.nombre;
    EXPECT_EQ(json->Texto("result"), caso.resultado) << caso.nombre;
    EXPECT_EQ(json->Texto("serial"), "00C0FFEE") << caso.nombre;
    EXPECT_EQ(json->Entero("files"), 2) << caso.nombre;
    const auto& omitidos = json->Miembro("omitted")->lista;
    ASSERT_EQ(omitidos.size(), caso.omitidos.size()) << caso.nombre;
    for (std::size_t i = 0; i < omitidos.size(); ++i) {
      EXPECT_EQ(omitidos[i].Miembro("file")->texto, NombreConBarras(caso.omitidos[i].DNombre));
      EXPECT_EQ(omitidos[i].Miembro("reason")->texto, caso.omitidos[i].Motivo.Espanol());
    }
  }
}

// A record says which port the stick was in, the name the user gave that port, what the stick
// is, and which machine, version and mode wrote it, after the columns that were there before;
// a name with the CSV's separators is quoted.
TEST(InformeTrabajos, ARecordSaysWhereTheStickWasAndWhatItIs) {
  TRegistroTrabajo registro;
  registro.Etiqueta = u"STICK";
  registro.Serie = 0xC0FFEE;
  registro.Resultado = TResultado::Terminado;
  registro.Unidad.Puerto = "pci-0000:00:14.0-usb2-1.4";
  registro.Unidad.NombrePuerto = u"Puerto 7, arriba";
  registro.Unidad.SerieHardware = "4C530001230817116033";
  registro.Unidad.Capacidad = 62914560;
  registro.Equipo = u"kiosko-3";
  registro.Version = u"0.1.0";
  registro.Lote = true;
  const std::string csv = LineaCsv(registro);
  EXPECT_EQ(csv.substr(csv.find(",done,")),
            ",done,,,pci-0000:00:14.0-usb2-1.4,\"Puerto 7, arriba\",4C530001230817116033,"
            "62914560,kiosko-3,0.1.0,true\n");
  const auto json = testing_support::LeerJson(LineaJson(registro));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Texto("port"), "pci-0000:00:14.0-usb2-1.4");
  EXPECT_EQ(json->Texto("slot"), "Puerto 7, arriba");
  EXPECT_EQ(json->Texto("hardware_serial"), "4C530001230817116033");
  EXPECT_EQ(json->Entero("capacity"), 62914560);
  EXPECT_EQ(json->Texto("host"), "kiosko-3");
  EXPECT_EQ(json->Texto("version"), "0.1.0");
  EXPECT_TRUE(json->Miembro("batch")->logico);
}

// A report begun with fewer columns is kept as it was, beside the new one with today's header.
TEST(InformeTrabajos, AReportWithOtherColumnsIsKeptAndANewOneBegun) {
  testing_support::TempFolder carpeta;
  const std::filesystem::path raiz = carpeta.path();
  const std::string antiguo =
      "time,label,serial,files,bytes,seconds_done,seconds_verified,mb_s,result,error,"
      "differing\n2026-01-01T10:00:00+00:00,VIEJO,00000001,1,10,1.0,,0.0,done,,\n";
  std::ofstream(raiz / "informe.csv") << antiguo;
  TInformeTrabajos informe(raiz.string());
  TInstantanea foto;
  foto.HRec.Nombre = u"STICK";
  foto.HRec.ID = 0xC0FFEE;
  foto.Estado = TEstado::Escribiendo;
  informe.Observar(7, foto, 10, 45000.5, {}, false);
  foto.Estado = TEstado::Terminado;
  foto.DPos = 1000;
  informe.Observar(7, foto, 11, 45000.5, {}, false);

  const std::string csv = Leer(raiz / "informe.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "time,label,serial,files,bytes,seconds_done,seconds_verified,mb_s,result,error,"
            "differing,port,slot,hardware_serial,capacity,host,version,batch");
  EXPECT_NE(csv.find(",STICK,00C0FFEE,"), std::string::npos);
  std::vector<std::string> guardados;
  for (const auto& entrada : std::filesystem::directory_iterator(raiz)) {
    const std::string nombre = entrada.path().filename().string();
    if (nombre.rfind("informe-hasta-", 0) == 0) guardados.push_back(nombre);
  }
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_EQ(Leer(raiz / guardados[0]), antiguo);
}

TEST(InformeTrabajos, TheFolderIsTheUsersDataFolder) {
  EXPECT_EQ(CarpetaInformes("/x/datos", "/home/u"), "/x/datos/orsanta");
  EXPECT_EQ(CarpetaInformes("relativa", "/home/u"), "/home/u/.local/share/orsanta");
  EXPECT_EQ(CarpetaInformes(nullptr, "/home/u"), "/home/u/.local/share/orsanta");
  EXPECT_EQ(CarpetaInformes(nullptr, nullptr), "");
}

}  // namespace

// The day's counts come from the report's own lines, whoever wrote them, and only today's.
TEST(InformeTrabajos, TheDaysCountsAreThoseOfTodaysRecords) {
  testing_support::TempFolder carpeta;
  TInformeTrabajos informe(carpeta.path());
  EXPECT_EQ(informe.CuentasDelDia(45001.5).Verificados, 0);
  const struct {
    double dia;
    TEstado estado;
    bool verificado;
  } registros[] = {
      {45000.5, TEstado::Terminado, true},  {45001.2, TEstado::Terminado, true},
      {45001.3, TEstado::Terminado, true},  {45001.4, TEstado::Terminado, false},
      {45001.45, TEstado::Quitado, false},  {45001.46, TEstado::Fallido, false},
  };
  TIdDestino id = 1;
  for (const auto& r : registros) {
    TInstantanea foto;
    foto.HRec.Nombre = u"result\",\"x";  // a label that looks like a member
    foto.Estado = TEstado::Escribiendo;
    informe.Observar(id, foto, 1, r.dia, {}, false);
    foto.Estado = r.estado;
    foto.DPos = 10;
    foto.LEC = r.estado == TEstado::Fallido ? 5 : 0;
    foto.Comprobacion.Verificado = r.verificado;
    informe.Observar(id++, foto, 2, r.dia, {}, false);
  }
  const TCuentasInforme hoy = informe.CuentasDelDia(45001.9);
  EXPECT_EQ(hoy.Verificados, 2);
  EXPECT_EQ(hoy.Terminados, 1);
  EXPECT_EQ(hoy.Fallidos, 2);
  EXPECT_EQ(informe.CuentasDelDia(45000.9).Verificados, 1);
}
