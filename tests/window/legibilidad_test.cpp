// The device list read as a person reads it, on the rendered image: the contrast of every row
// text against what lies behind it for several colour settings, every state's word and colour,
// a normal row shown whole at the window's default width, and the summary line above the list.
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <algorithm>
#include <memory>

#include "gui/Contraste.h"
#include "gui/PintarDispositivo.h"
#include "gui/ColoresQt.h"
#include "gui/QtCanvas.h"
#include "gui/TBarraMemoria.h"
#include "gui/TDelegadoDispositivo.h"
#include "gui/TFormDList.h"
#include "gui/TListaDispositivos.h"
#include "gui/TModeloDispositivos.h"
#include "platform/locale.h"
#include "platform/memory.h"
#include "tests/support/canvas_registro.h"
#include "tests/support/hilos_prueba.h"
#include "tests/support/vista_simple.h"
#include "tests/window/unidades_prueba.h"

// Paints rows through the window's own delegate into a real list view, grabs the viewport as an
// image and judges colours by the pixels that come out. The rows are built by hand, and the tests
// work out again, with a QtCanvas in the list's font, where bars and tag should lie before
// scanning those rectangles. The later tests open the program's window instead: one replays the
// painting on a recording canvas to see which texts were shortened, the other feeds it workers and
// reads the summary. Test data carries platform::Color values in QVariant columns, which needs the
// metatype declared here.
Q_DECLARE_METATYPE(platform::Color)

namespace {

// The highest contrast against `fondo` of any pixel in `zona` that is not `fondo`: the core of
// the glyphs drawn there. 0 when nothing is drawn there.
double ContrasteTinta(const QImage& imagen, const QRect& zona, platform::Color fondo) {
  // Starts below 1, the lowest ratio two colours can have, so a caller can tell an empty zone from
  // faint ink.
  double mejor = 0;
  const QColor color_fondo = ColorQt(fondo);
  // QRect's bottom() and right() are the last pixels inside, hence the inclusive loops. An empty
  // rectangle runs no iteration and gives 0.
  for (int y = zona.top(); y <= zona.bottom(); ++y) {
    for (int x = zona.left(); x <= zona.right(); ++x) {
      const QColor pixel = imagen.pixelColor(x, y);
      if (pixel == color_fondo) continue;
      // Smoothed glyph edges blend into the background and score low, so the maximum finds the
      // solid core of the strokes. Any other colour counts as ink too, so a zone must not reach
      // into a neighbouring bar or tag.
      mejor = std::max(mejor, Contraste(ColorCanvas(pixel), fondo));
    }
  }
  return mejor;
}

// A row in the middle of its job: 60 % done, a file half written, with the given state.
TFila FilaNormal(TEstado estado = TEstado::Escribiendo, bool origen = false) {
  // The fields are set independently and need not agree: the file's text says 50 % through FStr,
  // while its bar takes FPos/FTalla, one eighth. The tests rely on both values.
  TFila fila;
  fila.Foto.HRec = {u"Disco extraible", u"E", 0x1234, 512, 4096};
  fila.Foto.EsOrigen = origen;
  fila.Foto.Estado = estado;
  fila.Foto.DPos = 600;
  fila.Foto.DFin = 1000;
  fila.Foto.Capacidad = {true, false, 14LL << 30};
  fila.Foto.Velocidad = {0, 9LL << 20, 0.502118};
  fila.Foto.Muestra.DNombre = u"Fotos\\2016\\IMG_0001.JPG";
  fila.Foto.Muestra.ONombre = fila.Foto.Muestra.DNombre;
  fila.Foto.Muestra.FPos = 1;
  fila.Foto.Muestra.FTalla = 8;  // the file's bar ends under its path
  fila.Foto.Muestra.FStr = {4 << 20, 50};
  // The job's own figures, apart from DPos and DFin. The upper bar's edge is worked out from these
  // two.
  fila.TrabajoPos = 600;
  fila.TrabajoFin = 1000;
  if (estado == TEstado::Fallido) {
    // A nonzero LEC is what makes the contrast test expect the error colour under the row; a
    // failed row also has no speed or finish time.
    fila.Foto.LEC = 112;
    fila.Foto.Velocidad = {112, 0, 0};
  }
  return fila;
}

// A list of rows painted by the window's delegate.
struct ListaDeFilas {
  // The model takes ownership of its items, but the view owns neither model nor delegate: the
  // delegate is freed as the view's child. The height matters because the grab holds only what the
  // viewport shows: 6 rows get 400 pixels, 11 rows get 660.
  ListaDeFilas(const TColores& colores, const TEstadoVentana& ventana,
               const std::vector<TFila>& filas, int ancho) {
    for (const TFila& fila : filas) {
      auto* item = new QStandardItem;
      item->setData(QVariant::fromValue(fila), TModeloDispositivos::RolFila);
      modelo.appendRow(item);
    }
    QFont fuente(QStringLiteral("Arial"));
    // A size in pixels keeps the text's height from following the screen's resolution.
    fuente.setPixelSize(16);
    vista.setFont(fuente);
    vista.setModel(&modelo);
    vista.setItemDelegate(new TDelegadoDispositivo(colores, ventana, &vista));
    vista.setSelectionMode(QAbstractItemView::MultiSelection);
    // Tall enough for every row to be drawn, whatever the fonts make their height.
    vista.resize(ancho, std::max(400, 60 * static_cast<int>(filas.size())));
    vista.show();
  }
  // Declared before the view so that it is destroyed after it: the view points at this model until
  // its own end.
  QStandardItemModel modelo;
  QListView vista;
};

}  // namespace

class LegibilidadTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixed number and time formats make the expected texts and their widths the same on every
  // machine. QtTest runs cleanup even after a failed check, so the setting does not leak into the
  // next test.
  void init() { platform::SetLocaleForTests(platform::LocaleFormat{}); }
  void cleanup() { platform::ResetLocale(); }

  void contrasteDelTexto_data() {
    QTest::addColumn<platform::Color>("destino");
    QTest::addColumn<platform::Color>("error");
    QTest::addColumn<platform::Color>("resaltado");
    QTest::addColumn<platform::Color>("lista");
    QTest::addColumn<platform::Color>("texto");
    const platform::Color cian = platform::Rgb(0, 210, 210);
    const platform::Color magenta = platform::Rgb(210, 0, 210);
    const platform::Color azul = platform::Rgb(0, 120, 215);
    const platform::Color blanco = platform::Rgb(255, 255, 255);
    const platform::Color negro = platform::Rgb(0, 0, 0);
    QTest::newRow("colores por omisión") << cian << magenta << azul << blanco << negro;
    QTest::newRow("barra oscura") << platform::Rgb(0, 0, 110) << platform::Rgb(90, 0, 0) << azul
                                  << blanco << negro;
    // Mid greys are the tight case: by the usual luminance formula, grey 119 gives about 4.5:1
    // with white and 4.7:1 with black. The theme's text, 120 on 240, reaches only about 3.9:1, so
    // using it as it stands would fail.
    QTest::newRow("gris medio") << platform::Rgb(119, 119, 119) << platform::Rgb(128, 128, 128)
                                << platform::Rgb(118, 118, 118) << platform::Rgb(240, 240, 240)
                                << platform::Rgb(120, 120, 120);
    QTest::newRow("amarillo y tema oscuro") << platform::Rgb(255, 255, 0) << platform::Rgb(255, 0, 0)
                                            << platform::Rgb(61, 174, 233)
                                            << platform::Rgb(35, 38, 41)
                                            << platform::Rgb(239, 240, 241);
    // The selected row and its bar share one colour here, and the theme's text equals the list's
    // background, so unadjusted text would vanish on the unselected rows.
    QTest::newRow("resaltado igual a la barra") << cian << magenta << cian << blanco << blanco;
  }

  // Each row text against its bar and against the row's own colour, selected or not, on the
  // image the list shows: at least 4.5:1 everywhere.
  void contrasteDelTexto() {
    QFETCH(platform::Color, destino);
    QFETCH(platform::Color, error);
    QFETCH(platform::Color, resaltado);
    QFETCH(platform::Color, lista);
    QFETCH(platform::Color, texto);
    TColores colores;
    colores.ColorDestino = destino;
    colores.ColorError = error;
    TEstadoVentana ventana;
    ventana.ColorResaltado = resaltado;
    ventana.ColorLista = lista;
    ventana.ColorTexto = texto;
    TFila completa = FilaNormal(TEstado::Terminado);
    completa.TrabajoPos = completa.TrabajoFin;  // the full bar of the report
    // Without a file size there is no lower bar, and the second-line zones are left out for this
    // row.
    completa.Foto.Muestra.FTalla = 0;
    // Each kind of row comes twice in a row: the even index gets selected below and the odd one
    // does not, so both backgrounds are tried with the same content.
    const std::vector<TFila> filas = {FilaNormal(), FilaNormal(), completa, completa,
                                      FilaNormal(TEstado::Fallido), FilaNormal(TEstado::Fallido)};
    ListaDeFilas filas_lista(colores, ventana, filas, 640);
    // The rows' rectangles and the grabbed image are wanted from a view that has been laid out and
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&filas_lista.vista));
    for (int i = 0; i < static_cast<int>(filas.size()); i += 2)
      filas_lista.vista.selectionModel()->select(filas_lista.modelo.index(i, 0),
                                                 QItemSelectionModel::Select);
    // The viewport is grabbed rather than the whole view because visualRect answers in viewport
    // coordinates; a frame around it would shift every zone.
    const QImage imagen = filas_lista.vista.viewport()->grab().toImage();

    // Nothing is drawn on this one-pixel image. It only gives the painter a device, so that the
    // canvas can measure text. The font must be the list's, or the computed tag would not match
    // the painted one.
    QImage escala(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter medidor(&escala);
    medidor.setFont(filas_lista.vista.font());
    QtCanvas canvas(medidor);
    for (int i = 0; i < static_cast<int>(filas.size()); ++i) {
      const TFila& fila = filas[i];
      const QRect r = filas_lista.vista.visualRect(filas_lista.modelo.index(i, 0));
      const platform::Color fondo = i % 2 == 0 ? resaltado : lista;
      const platform::Color barra = fila.Foto.LEC != 0 ? error : destino;
      const int mitad = r.top() + r.height() / 2;
      // platform::Rect ends one past its last pixel, while QRect's corners are both inside. That
      // is why right and bottom edges lose 1 when turned into QRect below.
      const platform::Rect R{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
      const platform::Rect etiqueta = EtiquetaEstado(fila, canvas, R);
      // A row 600 wide at 600 of 1000 is cut at 360. On the finished row the cut lands one past
      // the right edge, so the zone beside the bar has width 0.
      const int corte_arriba = r.left() + static_cast<int>(fila.TrabajoPos * r.width() / fila.TrabajoFin);
      // One eighth is FilaNormal's FPos over FTalla, 1 of 8; changing those values means changing
      // this divisor.
      const int corte_abajo =
          fila.Foto.Muestra.FTalla ? r.left() + r.width() / 8 : r.left();
      struct Zona {
        QRect rect;
        platform::Color fondo;
        const char* que;
      };
      // The job's bar lies behind the upper half and the file's bar behind the lower half, each
      // with its own cut. The tag is measured against its state's colour, not the row's.
      std::vector<Zona> zonas = {
          {QRect(QPoint(r.left(), r.top()), QPoint(corte_arriba - 1, mitad - 1)), barra,
           "línea 1 sobre la barra"},
          {QRect(QPoint(corte_arriba, r.top()), QPoint(r.right(), mitad - 1)), fondo,
           "línea 1 junto a la barra"},
          {QRect(QPoint(etiqueta.Left, etiqueta.Top), QPoint(etiqueta.Right - 1, etiqueta.Bottom - 1)),
           ColorEstado(EstadoFila(fila)), "el estado"},
      };
      if (corte_abajo > r.left())
        zonas.push_back({QRect(QPoint(r.left(), mitad), QPoint(corte_abajo - 1, r.bottom() - 1)),
                         barra, "línea 2 sobre la barra"});
      if (fila.Foto.Muestra.FTalla)
        zonas.push_back({QRect(QPoint(corte_abajo, mitad), QPoint(etiqueta.Left - 1, r.bottom() - 1)),
                         fondo, "línea 2 junto a la barra"});
      for (const Zona& zona : zonas) {
        // Skips empty zones, such as the one beside a full bar, and slivers too narrow to hold a
        // readable glyph.
        if (zona.rect.width() < 4) continue;
        const double contraste = ContrasteTinta(imagen, zona.rect, zona.fondo);
        // Checked ahead of the minimum so that a missing text is reported as missing and not as a
        // poor ratio.
        QVERIFY2(contraste > 1.0, qPrintable(QStringLiteral("fila %1: nada escrito en %2")
                                                 .arg(i).arg(QString::fromUtf8(zona.que))));
        QVERIFY2(contraste >= kContrasteMinimo,
                 qPrintable(QStringLiteral("fila %1, %2: %3:1")
                                .arg(i)
                                .arg(QString::fromUtf8(zona.que))
                                .arg(contraste, 0, 'f', 2)));
      }
    }
  }

  // Every state has its word on the row's tag, drawn on its colour.
  void estadosEnPalabrasYColores() {
    const TColores colores;
    const TEstadoVentana ventana;
    std::vector<TFila> filas;
    // The order is part of the test: row i must yield the TEstadoFila of value i. The repeated
    // Escribiendo at the end becomes the stopped row. A new state needs its row at the matching
    // position, since the loop below indexes these rows up to kNumEstadosFila.
    const TEstado estados[] = {TEstado::Reposo,    TEstado::EnCola,  TEstado::Escribiendo,
                               TEstado::Sincronizando, TEstado::Verificando,
                               TEstado::Terminado, TEstado::Fallido,
                               TEstado::Quitado,   TEstado::Escribiendo};
    for (TEstado estado : estados) filas.push_back(FilaNormal(estado));
    // These flags apply to the row just pushed, so each must directly follow its push. They turn
    // an ordinary Escribiendo or Terminado into a row state of its own, with values 8, 9 and 10.
    filas.back().Detenido = true;
    filas.push_back(FilaNormal(TEstado::Terminado));
    filas.back().Omitidos = 3;
    filas.push_back(FilaNormal(TEstado::Terminado));
    filas.back().Expulsada = true;
    ListaDeFilas filas_lista(colores, ventana, filas, 640);
    QVERIFY(QTest::qWaitForWindowExposed(&filas_lista.vista));
    const QImage imagen = filas_lista.vista.viewport()->grab().toImage();
    QImage escala(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter medidor(&escala);
    medidor.setFont(filas_lista.vista.font());
    QtCanvas canvas(medidor);
    for (int i = 0; i < kNumEstadosFila; ++i) {
      const TEstadoFila estado = EstadoFila(filas[i]);
      QCOMPARE(int(estado), i);
      const QRect r = filas_lista.vista.visualRect(filas_lista.modelo.index(i, 0));
      const platform::Rect etiqueta =
          EtiquetaEstado(filas[i], canvas, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
      const std::u16string palabra = PalabraFila(filas[i]);
      // The padding on each side is a quarter of the line height, at least 2 pixels: a height of
      // 18 gives 4 per side, so the tag is 8 wider than its word.
      QCOMPARE(etiqueta.Width(), canvas.TextWidth(palabra) + 2 * std::max(2, canvas.TextHeight(u"Wg") / 4));
      // Two opposite corners lie in the padding, clear of glyphs, so they must show the plain
      // fill. Together they prove that the painted tag reaches the computed edges.
      QCOMPARE(imagen.pixelColor(etiqueta.Right - 1, etiqueta.Top), ColorQt(ColorEstado(estado)));
      QCOMPARE(imagen.pixelColor(etiqueta.Left, etiqueta.Bottom - 1), ColorQt(ColorEstado(estado)));
      const QRect zona(etiqueta.Left, etiqueta.Top, etiqueta.Width(), etiqueta.Height());
      QVERIFY(ContrasteTinta(imagen, zona, ColorEstado(estado)) >= kContrasteMinimo);
    }
    QCOMPARE(QString::fromStdU16String(PalabraEstado(TEstadoFila::Terminado, false, false)),
             QStringLiteral("Terminado: puede retirarse"));
    QCOMPARE(QString::fromStdU16String(PalabraEstado(TEstadoFila::Sincronizando, false, false)),
             QStringLiteral("Sincronizando..."));
  }

  // At the window's default width a normal row shows whole: the name, the free space, the
  // percentage, the speed and the finish time, and the file with its tag; the memory text too.
  void anchoPorOmisionMuestraUnaFilaNormal() {
    TUnidadesPrueba unidades;
    // Full memory with 999 GB free cannot really occur together, but it gives both figures their
    // widest form.
    platform::SetMemoryStatusForTests(
        [] { return platform::MemoryStatus{100, 16ULL << 30, 999ULL << 30}; });
    {
      TFormDList ventana;
      ventana.show();
      QVERIFY(QTest::qWaitForWindowExposed(&ventana));
      auto* lista = ventana.findChild<TListaDispositivos*>(QStringLiteral("DListBox"));
      QVERIFY(lista);
      const QFontMetrics metricas(lista->font());
      // What the widest normal row needs, measured in the list's font: within the rows' width.
      for (const TFila& fila : {FilaNormal(), FilaNormal(TEstado::Terminado)}) {
        const int linea1 = metricas.horizontalAdvance(QString::fromStdU16String(LineaFila(fila))) + 2;
        QVERIFY2(linea1 <= lista->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(linea1).arg(lista->viewport()->width())));
      }
      // Painted at that width, nothing is shortened.
      QImage escala(1, 1, QImage::Format_ARGB32_Premultiplied);
      QPainter medidor(&escala);
      medidor.setFont(lista->font());
      QtCanvas medida(medidor);
      // Records the texts instead of painting them but measures with the real font, so the painter
      // shortens just as it would on screen. It keeps a reference to the measuring canvas, which
      // must outlive it.
      struct Registro final : testing_support::CanvasRegistro {
        explicit Registro(QtCanvas& m) : medida(m) {}
        int TextWidth(const std::u16string& t) override { return medida.TextWidth(t); }
        int TextHeight(const std::u16string& t) override { return medida.TextHeight(t); }
        QtCanvas& medida;
      };
      Registro registro(medida);
      registro.SetBrushColor(platform::Rgb(255, 255, 255));
      const TFila fila = FilaNormal();
      const int ancho = lista->viewport()->width();
      PintarDispositivo(fila, ventana.Programa().Colores, registro, {0, 0, ancho, 40});
      std::u16string todo;
      // The separator keeps a search from matching across two separately drawn pieces.
      for (const auto& texto : registro.textos) todo += texto.text + u"|";
      QVERIFY2(todo.find(LineaFila(fila)) != std::u16string::npos, qPrintable(QString::fromStdU16String(todo)));
      // The size and percentage come from FStr, 4 << 20 bytes and 50, and must follow the path
      // within a single drawn text.
      QVERIFY2(todo.find(u"Fotos\\2016\\IMG_0001.JPG 4.00 Mb 50%") != std::u16string::npos,
               qPrintable(QString::fromStdU16String(todo)));
      QVERIFY(todo.find(u"...") == std::u16string::npos);
      // The memory bar's text with its widest figures.
      auto* memoria = ventana.findChild<QWidget*>(QStringLiteral("PBMemoria"));
      // Written out by hand, leading space included, so it has to be kept in step with the bar's
      // own wording.
      const QString texto = QStringLiteral(" Memoria ocupada 100%, Libre 999.00 Gb");
      QVERIFY(QFontMetrics(memoria->font()).horizontalAdvance(texto) <= memoria->width());
      // Narrower by hand: the path gives way first; the finish time stays whole.
      const int estrecho = metricas.horizontalAdvance(QString::fromStdU16String(LineaFila(fila))) + 20;
      // The width is the first line's own plus 20 pixels, so that line must still come out
      // unshortened.
      Registro corto(medida);
      corto.SetBrushColor(platform::Rgb(255, 255, 255));
      PintarDispositivo(fila, ventana.Programa().Colores, corto, {0, 0, estrecho, 40});
      QCOMPARE(QString::fromStdU16String(corto.textos[0].text), QString::fromStdU16String(LineaFila(fila)));
      const std::u16string fin = platform::FormatLongTime(fila.Foto.Velocidad.Termina);
      Registro estrechisimo(medida);
      estrechisimo.SetBrushColor(platform::Rgb(255, 255, 255));
      // Now 40 pixels less than the first line measures, so something in it has to be cut, and it
      // must not be the time at its end.
      PintarDispositivo(fila, ventana.Programa().Colores, estrechisimo, {0, 0, estrecho - 60, 40});
      const std::u16string linea = estrechisimo.textos[0].text;
      // The size is compared first because a shorter text would make the subtraction wrap around
      // and substr throw. The strict comparison also demands something before the time.
      QVERIFY2(linea.size() > fin.size() && linea.substr(linea.size() - fin.size()) == fin,
               qPrintable(QString::fromStdU16String(linea)));
      QVERIFY(linea.find(u"...") != std::u16string::npos);
    }
    platform::SetMemoryStatusForTests({});
  }

  // The summary above the list: sticks in the job, done, failed, what the slowest has left.
  void resumenConUnaMemoriaFallida() {
    TUnidadesPrueba unidades;
    auto ventana = std::make_unique<TFormDList>();
    TPrograma& programa = ventana->Programa();
    auto* lista = ventana->findChild<TListaDispositivos*>(QStringLiteral("DListBox"));
    auto* resumen = ventana->findChild<QLabel*>(QStringLiteral("Resumen"));
    QVERIFY(lista && resumen);
    QCOMPARE(resumen->text(), QStringLiteral("Sin copia en curso."));
    {
      // The workers share the program's Entorno. This inner block ends them while the window still
      // exists.
      testing_support::HilosPrueba hilos(programa.Entorno);
      auto origen = hilos.Origen({u"FUENTE", u"D", 1, 512, 4096});
      // The three destinations are one finished, one with 1024 of 4096 bytes done and one failed.
      // The source is not counted among the summary's sticks.
      auto hecho = hilos.ConProgreso({u"HECHO", u"E", 2, 512, 4096}, 4096, 4096, u"a.bin");
      auto mitad = hilos.ConProgreso({u"MITAD", u"F", 3, 512, 4096}, 4096, 1024, u"a.bin");
      auto malo = hilos.EnError({u"MALO", u"G", 4, 512, 4096}, u"b.bin", 4096);
      // Workers reach their states on their own threads, so the rows are added only once the
      // finished and failed ones have settled.
      QVERIFY(testing_support::Esperar([&] {
        return hecho->GetEstado() == TEstado::Terminado && malo->GetDFin() == 4096;
      }));
      lista->Clear();
      // The program's list is filled before the rows are added, because a row looks up its worker
      // by index as it is added.
      programa.DList = {origen, hecho, mitad, malo};
      for (int i = 0; i < 4; ++i) lista->Add();
      // The time left is told in bytes of the slowest stick: MITAD lacks 4096 - 1024 = 3072, shown
      // as 3.00 Kb. The text is retried because it may not follow the added rows at once.
      QTRY_COMPARE(resumen->text(),
                   QStringLiteral("Copia: 3 memorias, 1 terminada, 1 fallida. Quedan 3.00 Kb en "
                                  "la más lenta."));
      // The window drops its workers and rows before the block destroys what they refer to.
      programa.DList.clear();
      lista->Clear();
    }
    ventana.reset();
  }
};

QTEST_MAIN(LegibilidadTest)
#include "legibilidad_test.moc"
