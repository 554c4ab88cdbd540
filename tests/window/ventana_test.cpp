// The main window's layout contract and its wiring to the program, on the real widgets.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "gui/ColoresQt.h"
#include "gui/EstadoBotones.h"
#include "gui/GeometriaVentana.h"
#include "gui/ImagenesHerramientas.h"
#include "gui/TFormDList.h"
#include "tests/window/unidades_prueba.h"

// Checks the main window through its real child widgets, found by object name: where they sit,
// what they show on opening and how they follow the program's state. A test puts fake drives in
// the table that init installs, then builds the window, which already holds its workers when the
// constructor returns; drives put later need a refresh. Most state tests write to the program or
// window state directly and wait for the widgets to catch up, so the waiting macros matter there.
// Afterwards cleanup destroys the window, waits for its workers and only then restores the
// previous drive table. Placement arithmetic and the tool pictures are tested without a window.
Q_DECLARE_METATYPE(TBotonId)

namespace {

// Indexed by TBotonId, so the order must follow the enum's values: a name out of place makes Boton
// return another button. The array bound rejects extra names, but a forgotten one would leave a
// null pointer at the end.
const char* const kNombresBotones[kNumBotones] = {
    "ToolButtonContinuarDetener", "ToolButtonAbrirGuardar", "ToolButtonPriorizar",
    "ToolButtonCancelar",         "ToolButtonActualizar",   "ToolButtonSumarRestar",
    "ToolButtonListar",           "ToolButtonVerificar",    "ToolButtonAjusteProgreso",
    "ToolButtonLote"};

// Compares rendered pixels, as QIcon has no equality operator. The pixmap is asked for in QIcon's
// Normal mode, so the picture of a disabled button matches as well.
bool MismaImagen(const QIcon& icono, int image_index) {
  return icono.pixmap(kTallaImagen, kTallaImagen).toImage() ==
         ImagenHerramienta(image_index).toImage();
}

}  // namespace

// QTest runs init and cleanup around every data row as well as every plain test, so no window or
// drive is carried over from one to the next.
class VentanaTest : public QObject {
  Q_OBJECT

 private:
  // Opens the window on the drives put so far.
  TFormDList& Abrir() {
    // The window is built but not shown. Tests that depend on the final layout or on visibility
    // call show() and wait for exposure themselves.
    ventana_ = std::make_unique<TFormDList>();
    return *ventana_;
  }
  template <typename T>
  T* Control(const char* nombre) {
    // Searches the whole widget tree, and both the type and the object name must match. A miss
    // ends the run with qFatal because QFAIL and QVERIFY return without a value, which a function
    // returning a pointer can't do.
    T* control = ventana_->findChild<T*>(QString::fromLatin1(nombre));
    if (control == nullptr) qFatal("no control %s", nombre);
    return control;
  }
  QToolButton* Boton(TBotonId boton) { return Control<QToolButton>(kNombresBotones[boton]); }

  // Declared before ventana_ so that implicit destruction also takes the window first and the
  // drive table after it.
  std::unique_ptr<TUnidadesPrueba> unidades_;
  std::unique_ptr<TFormDList> ventana_;

 private slots:
  void init() { unidades_ = std::make_unique<TUnidadesPrueba>(); }

  // Closing tells every worker to end; the drive table outlives them.
  void cleanup() {
    // Copies of the shared pointers keep the workers alive once the window is gone, so they can
    // still be asked whether they have finished.
    std::vector<std::shared_ptr<TDHilo>> hilos;
    // Null in tests that never open a window, such as geometriaVentana, and in the one that closes
    // it itself.
    if (ventana_) hilos = ventana_->Programa().DList;
    ventana_.reset();
    // The destructor's order to end doesn't mean a worker's thread is done, so this polls up to
    // QTest's time limit.
    for (const auto& hilo : hilos) QTRY_VERIFY(hilo->Finished());
    unidades_.reset();
  }

  void ventanaSiempreEncimaConSuTalla() {
    TFormDList& ventana = Abrir();
    QVERIFY(ventana.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(ventana.isWindow());
    // At least the designed size; wider where a normal row or the memory text needs it.
    QVERIFY(ventana.width() >= 483);
    QCOMPARE(ventana.height(), 399);
    // Resizable by hand.
    QVERIFY(ventana.minimumWidth() < 483);
    QVERIFY(ventana.maximumWidth() > 2000);
    QCOMPARE(ventana.font().pixelSize(), 16);
    // QFont::family gives the family that was requested, so this holds on a machine without Arial
    // too.
    QCOMPARE(ventana.font().family(), QStringLiteral("Arial"));
    QCOMPARE(ventana.windowTitle(), QString::fromStdU16String(TituloVentana(ventana.Programa())));
    // Without this, the comparison above would also pass with both titles empty.
    QVERIFY(!ventana.windowTitle().isEmpty());
  }

  // Expected x is the area's right edge less the right frame margin, the gap of 30 and the width:
  // 1920 - 0 - 30 - 560 = 1330. Expected y is the area's top plus 256, or less when the foot would
  // fall outside.
  void geometriaVentana_data() {
    QTest::addColumn<QSize>("talla");
    QTest::addColumn<QMargins>("marco");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("esperada");
    const QSize talla(560, 399);
    const QMargins sin_marco;
    // Left, top, right, bottom: a title bar of 30 and borders of 1. In the framed 800x600 row they
    // give x = 800 - 1 - 30 - 560 = 209 and y = 600 - 1 - 399 = 200.
    const QMargins marco(1, 30, 1, 1);
    // Where it fits, 256 below the top and 30 from the right edge.
    QTest::newRow("1920x1080")
        << talla << sin_marco << QRect(0, 0, 1920, 1080) << QRect(1330, 256, 560, 399);
    QTest::newRow("1366x768")
        << talla << sin_marco << QRect(0, 0, 1366, 768) << QRect(776, 256, 560, 399);
    // Too low there: its foot on the area's bottom edge.
    QTest::newRow("1024x600")
        << talla << sin_marco << QRect(0, 0, 1024, 600) << QRect(434, 201, 560, 399);
    QTest::newRow("800x600")
        << talla << sin_marco << QRect(0, 0, 800, 600) << QRect(210, 201, 560, 399);
    QTest::newRow("800x600 con marco")
        << talla << marco << QRect(0, 0, 800, 600) << QRect(209, 200, 560, 399);
    // Below a panel at the screen's top, counted from the panel's foot.
    QTest::newRow("1366x768 con un panel arriba")
        << talla << sin_marco << QRect(0, 27, 1366, 741) << QRect(776, 283, 560, 399);
    // Larger than the area in both directions, so the size is cut to it. With the frame, what
    // remains is 800 - 1 - 1 = 798 by 600 - 30 - 1 = 569.
    QTest::newRow("más grande que la pantalla")
        << QSize(900, 700) << sin_marco << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("más grande que la pantalla, con marco")
        << QSize(900, 700) << marco << QRect(0, 0, 800, 600) << QRect(1, 30, 798, 569);
    // Keeping the gap would put x at 800 - 30 - 790 = -20, so the left edge wins and x is 0. The
    // width fits and stays whole.
    QTest::newRow("más ancha que la pantalla")
        << QSize(790, 399) << sin_marco << QRect(0, 0, 800, 600) << QRect(0, 201, 790, 399);
    QTest::newRow("segunda pantalla a la derecha")
        << talla << sin_marco << QRect(1920, 0, 1366, 768) << QRect(2696, 256, 560, 399);
    // Negative coordinates: 256 below the top, the foot would reach -600 + 256 + 399 = 55, past
    // the area's end at 0, so y becomes 0 - 399 = -399.
    QTest::newRow("pantalla arriba a la izquierda")
        << talla << sin_marco << QRect(-1024, -600, 1024, 600) << QRect(-590, -399, 560, 399);
  }

  void geometriaVentana() {
    QFETCH(QSize, talla);
    QFETCH(QMargins, marco);
    QFETCH(QRect, area);
    QFETCH(QRect, esperada);
    const QRect geometria = GeometriaVentana(talla, marco, area, 30);
    QCOMPARE(geometria, esperada);
    // The result excludes the frame, so the margins are added back before checking that everything
    // lies within the area.
    QVERIFY(area.contains(geometria.marginsAdded(marco)));
  }

  // With more drives than rows fit, on whatever screen the test runs (ctest runs it on 800x600
  // and 1024x600 ones too): the toolbar at the foot is on the screen, and the list scrolls to
  // the rest.
  void abreEnteraEnSuPantalla() {
    // Letters D to O, each with its own serial and label.
    for (int i = 0; i < 12; ++i) {
      const char16_t letra = char16_t(u'D' + i);
      unidades_->Poner(letra, 0x1000 + i, u"MEMORIA " + std::u16string(1, letra));
    }
    TFormDList& ventana = Abrir();
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    const QRect area = ventana.screen()->availableGeometry();
    QVERIFY(area.contains(ventana.frameGeometry()));
    auto* barra = Control<QWidget>("PanelBarra");
    // The bar's position is relative to its parent, so it is mapped to global coordinates to
    // compare it with the screen's area.
    QVERIFY(area.contains(QRect(barra->mapToGlobal(QPoint(0, 0)), barra->size())));

    auto* lista = Control<QListView>("DListBox");
    QCOMPARE(lista->model()->rowCount(), 12);
    QTRY_VERIFY(lista->verticalScrollBar()->isVisible());
    lista->scrollToBottom();
    // Index 11 is the last of the 12 rows. visualRect is in viewport coordinates, so containment
    // means the row is wholly visible, not just its upper part.
    QVERIFY(lista->viewport()->rect().contains(lista->visualRect(lista->model()->index(11, 0))));
  }

  void panelConfigurarOcultoAlEmpezar() {
    Abrir();
    auto* panel = Control<QTabWidget>("PageControlConfigurar");
    // The window isn't shown here, so isVisible() would be false for any child. isHidden() tells
    // whether the panel itself was hidden.
    QVERIFY(panel->isHidden());
    QCOMPARE(panel->height(), 226);
    QCOMPARE(panel->count(), 2);
    QCOMPARE(panel->tabText(0), QStringLiteral("Configurar"));
    QCOMPARE(panel->tabText(1), QStringLiteral("Informes"));
    QCOMPARE(Control<QGroupBox>("GroupBoxColores")->title(), QStringLiteral("Colores"));

    auto* editor = Control<QTableWidget>("ValueListEditorVariables");
    const QStringList claves = {"Memoria libre (Gigabytes)", "Esperar respuesta (Segundos)",
                                "Usar camino del origen (Si/No)", "Puerto web (1..65535)",
                                "Activar Servidor Web (Si/No)", "Verificar copias (Si/No)",
                                "Manifiesto en destinos (Si/No)", "Nombres parecidos (Si/No)",
                                "Modo por lotes (Si/No)", "Margen de capacidad del lote (%)"};
    QCOMPARE(editor->columnCount(), 2);
    // Must come before the loop: a failed comparison leaves the test, so item() is not
    // dereferenced for a row that doesn't exist.
    QCOMPARE(editor->rowCount(), claves.size());
    for (int fila = 0; fila < claves.size(); ++fila)
      QCOMPARE(editor->item(fila, 0)->text(), claves[fila]);
  }

  void panelConfigurarSigueAlBoton() {
    TFormDList& ventana = Abrir();
    auto* panel = Control<QTabWidget>("PageControlConfigurar");
    auto* lista = Control<QListView>("DListBox");
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    // Measured once the window is exposed, when the layout has its final sizes; both later heights
    // are compared with it.
    const int alto_lista = lista->height();
    // Set in the state with no click, so the panel must follow the state itself. The layout may
    // settle after the visibility changes, so the heights are waited for too.
    ventana.EstadoVentana().PanelConfigurarVisible = true;
    QTRY_VERIFY(panel->isVisible());
    // The list gives up the panel's height and the bottom bar stays.
    QTRY_COMPARE(lista->height(), alto_lista - 226);
    ventana.EstadoVentana().PanelConfigurarVisible = false;
    QTRY_VERIFY(panel->isHidden());
    QTRY_COMPARE(lista->height(), alto_lista);
  }

  void cajasDeColor_data() {
    QTest::addColumn<QString>("caja");
    QTest::addColumn<int>("campo");  // 0 origen, 1 destino, 2 error
    QTest::newRow("origen") << "PaintBoxColorOrigen" << 0;
    QTest::newRow("destino") << "PaintBoxColorDestino" << 1;
    QTest::newRow("error") << "PaintBoxColorError" << 2;
  }

  // A box shows its colour as the engine has it at paint time, so a change shows at once; its
  // label is drawn inside it (the settings panel tests check where).
  void cajasDeColor() {
    QFETCH(QString, caja);
    QFETCH(int, campo);
    TFormDList& ventana = Abrir();
    TColores& entorno = ventana.Programa().Colores;
    // Same order as the campo values in the data: 0 origin, 1 destination, 2 error.
    std::atomic<platform::Color>* colores[] = {&entorno.ColorOrigen, &entorno.ColorDestino,
                                               &entorno.ColorError};
    auto* widget = Control<QWidget>(caja.toLatin1().constData());
    QCOMPARE(widget->size(), QSize(62, 41));

    QCOMPARE(widget->grab().toImage().pixelColor(2, 2), ColorQt(colores[campo]->load()));
    colores[campo]->store(platform::Rgb(12, 34, 56));
    // grab() paints the widget afresh, so the new colour must appear without a timer tick or a
    // repaint request.
    QCOMPARE(widget->grab().toImage().pixelColor(2, 2), QColor(12, 34, 56));
  }

  void barraInferior() {
    TFormDList& ventana = Abrir();
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    auto* barra = Control<QWidget>("PanelBarra");
    auto* herramientas = Control<QToolBar>("ToolBarHerramientas");
    auto* memoria = Control<QWidget>("PBMemoria");
    QCOMPARE(barra->height(), 46);
    // QRect::bottom() is y + height - 1, so the last pixel row of the window is height() - 1. The
    // + 1 and - 1 in the checks below come from the same rule, for right() as well.
    QCOMPARE(barra->geometry().bottom(), ventana.height() - 1);
    QCOMPARE(herramientas->parentWidget(), barra);
    QCOMPARE(herramientas->x(), 0);
    QCOMPARE(memoria->parentWidget(), barra);
    QCOMPARE(memoria->x(), herramientas->geometry().right() + 1);
    QCOMPARE(memoria->geometry().right(), barra->width() - 1);
    for (int i = 0; i < kNumBotones; ++i) {
      QToolButton* boton = Boton(TBotonId(i));
      QCOMPARE(boton->size(), QSize(39, 38));
      QCOMPARE(boton->iconSize(), QSize(32, 32));
      // Positions must grow with the index, so the buttons stand from left to right in TBotonId
      // order.
      if (i > 0) QVERIFY(boton->x() > Boton(TBotonId(i - 1))->x());
    }
    auto* lista = Control<QListView>("DListBox");
    auto* resumen = Control<QLabel>("Resumen");
    QCOMPARE(resumen->geometry().top(), 0);
    // Summary, list and bar are stacked without a gap or an overlap: each starts on the pixel row
    // after the one above ends.
    QCOMPARE(lista->geometry().top(), resumen->geometry().bottom() + 1);
    QCOMPARE(lista->geometry().bottom() + 1, barra->y());
    QCOMPARE(lista->toolTip(), QStringLiteral("Arrastre hasta aquí los archivos a copiar."));
    QCOMPARE(lista->selectionMode(), QAbstractItemView::ExtendedSelection);
  }

  void botonesAlEmpezar() {
    unidades_->Poner(u'D', 0x1111, u"UNO");
    TFormDList& ventana = Abrir();
    const auto botones = EstadoBotones(ventana.Programa(), ventana.EstadoVentana());
    // No source yet, no work given: open, but nothing to stop or prioritise.
    QCOMPARE(botones[ToolButtonAbrirGuardar].ImageIndex, 2);
    QVERIFY(!botones[ToolButtonContinuarDetener].Enabled);
    QVERIFY(!botones[ToolButtonPriorizar].Enabled);
    // Enabled because a device is listed; actualizarEncuentraUnidadesNuevas finds it disabled with
    // no drives.
    QVERIFY(botones[ToolButtonCancelar].Enabled);
    // The widgets are compared with a separately computed state before any event loop runs, so the
    // constructor itself must have applied it.
    for (int i = 0; i < kNumBotones; ++i) {
      QToolButton* boton = Boton(TBotonId(i));
      QCOMPARE(boton->toolTip(), QString::fromStdU16String(botones[i].Hint));
      QCOMPARE(boton->isEnabled(), botones[i].Enabled);
      QVERIFY2(MismaImagen(boton->icon(), botones[i].ImageIndex), kNombresBotones[i]);
    }
  }

  void botonesSiguenAlPrograma_data() {
    QTest::addColumn<QString>("estado");
    QTest::addColumn<TBotonId>("id");
    QTest::addColumn<int>("imagen");
    QTest::addColumn<QString>("pista");
    QTest::addColumn<bool>("habilitado");
    QTest::newRow("pausado") << "pausado" << ToolButtonContinuarDetener << 1
                             << "Continuar operaciones." << true;
    QTest::newRow("sin trabajo") << "" << ToolButtonPriorizar << 4
                                 << "Priorizar el dispositivo seleccionado." << false;
    QTest::newRow("eliminar") << "eliminar" << ToolButtonSumarRestar << 8
                              << "Al arrastar eliminar." << true;
    QTest::newRow("ajustes") << "ajustes" << ToolButtonAjusteProgreso << 11 << "Progreso."
                             << true;
    QTest::newRow("actualizando") << "actualizando" << ToolButtonActualizar << 6
                                  << "Actualizar estado de los dispositivos conectados." << false;
    QTest::newRow("ocupado") << "ocupado" << ToolButtonListar << 9 << "Crear listado." << false;
  }

  // The timer shows the program's state on the buttons whatever command changed it.
  void botonesSiguenAlPrograma() {
    QFETCH(QString, estado);
    QFETCH(TBotonId, id);
    QFETCH(int, imagen);
    QFETCH(QString, pista);
    QFETCH(bool, habilitado);
    TFormDList& ventana = Abrir();
    TPrograma& programa = ventana.Programa();
    // Both flags are set together: with no work given, botonesAlEmpezar finds this button
    // disabled.
    programa.TrabajoDado = programa.Pausado = estado == "pausado";
    if (estado == "eliminar") programa.ModoArrastre = TModoCopia::Eliminar;
    ventana.EstadoVentana().PanelConfigurarVisible = estado == "ajustes";
    programa.Actualizando = estado == "actualizando";
    programa.Ocupado = estado == "ocupado";
    QToolButton* boton = Boton(id);
    QTRY_COMPARE(boton->toolTip(), pista);
    // Waited for separately, since the hint may already match before the state has reached the
    // button.
    QTRY_COMPARE(boton->isEnabled(), habilitado);
    QVERIFY(MismaImagen(boton->icon(), imagen));
    if (estado == "ocupado") {
      for (int i = 0; i < kNumBotones; ++i) QVERIFY(!Boton(TBotonId(i))->isEnabled());
    }
    // Raised by hand above, with no command running that would lower them.
    programa.Actualizando = programa.Ocupado = false;
  }

  // Every state of every button has a picture of its own.
  void imagenesDistintas() {
    QList<QImage> vistas;
    for (int i = 0; i < kNumImagenes; ++i) {
      const QImage imagen = ImagenHerramienta(i).toImage();
      QCOMPARE(imagen.size(), QSize(32, 32));
      QVERIFY2(!vistas.contains(imagen), qPrintable(QString::number(i)));
      vistas << imagen;
    }
    // Made in the pictures' own format because QImage equality compares formats too; with another
    // one, the last check would pass even if a picture were blank.
    QImage vacia(32, 32, vistas.front().format());
    vacia.fill(Qt::transparent);
    QVERIFY(!vistas.contains(vacia));
  }

  void actualizarEncuentraUnidadesNuevas() {
    TFormDList& ventana = Abrir();
    auto* lista = Control<QListView>("DListBox");
    QCOMPARE(lista->model()->rowCount(), 0);
    QVERIFY(!Boton(ToolButtonCancelar)->isEnabled());

    // Put in reverse order, E before D, so that finding D at index 0 shows the list isn't in the
    // order of insertion.
    unidades_->Poner(u'E', 0x2222, u"DOS");
    unidades_->Poner(u'D', 0x1111, u"UNO");
    QTest::mouseClick(Boton(ToolButtonActualizar), Qt::LeftButton);
    // Shown right after the click, before any timer tick.
    QCOMPARE(lista->model()->rowCount(), 2);
    QCOMPARE(ventana.Programa().DList.size(), 2u);
    QVERIFY(ventana.Programa().DList[0]->GetAppRec().Letra == u"D");
    QVERIFY(Boton(ToolButtonCancelar)->isEnabled());
    // The button is disabled while Actualizando is set, so being enabled here shows that the
    // refresh has ended.
    QVERIFY(Boton(ToolButtonActualizar)->isEnabled());
  }

  void coloresDeLaPaleta() {
    TFormDList& ventana = Abrir();
    const QPalette paleta = Control<QListView>("DListBox")->palette();
    const TEstadoVentana& colores = ventana.EstadoVentana();
    QCOMPARE(ColorQt(colores.ColorResaltado), paleta.color(QPalette::Highlight));
    QCOMPARE(ColorQt(colores.ColorLista), paleta.color(QPalette::Base));
    QCOMPARE(ColorQt(colores.ColorTexto), paleta.color(QPalette::WindowText));
  }

  // Long commands repaint the memory bar in their midst, without the event loop.
  void repintarMemoriaPintaEnElActo() {
    TFormDList& ventana = Abrir();
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    auto* memoria = Control<QWidget>("PBMemoria");
    struct Contador : QObject {
      int pinturas = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        // Only counts; returning false lets the event go on to the widget, which paints as usual.
        if (e->type() == QEvent::Paint) ++pinturas;
        return false;
      }
    } contador;
    // Installed after exposure, so the paints of the first showing are not counted.
    memoria->installEventFilter(&contador);
    ventana.Programa().RepintarMemoria();
    // No event loop runs between the call and this check. A mere update() would only queue the
    // paint and leave the count at 0.
    QCOMPARE(contador.pinturas, 1);
  }

  void procesarMensajesAtiendeLosPendientes() {
    TFormDList& ventana = Abrir();
    bool atendido = false;
    // Queued, so it runs only when the window's pending events are handled; a direct call would
    // set the flag at once and prove nothing.
    QMetaObject::invokeMethod(&ventana, [&] { atendido = true; }, Qt::QueuedConnection);
    ventana.Programa().ProcesarMensajes();
    QVERIFY(atendido);
  }

  void cerrarTerminaLosTrabajadores() {
    unidades_->Poner(u'D', 0x1111, u"UNO");
    unidades_->Poner(u'E', 0x2222, u"DOS");
    Abrir();
    // A copy, not a reference: the program's own list goes away with the window on the next step.
    const auto hilos = ventana_->Programa().DList;
    QCOMPARE(hilos.size(), 2u);
    ventana_.reset();
    // Checked without waiting: the order to end must have been given by the time the window's
    // destructor returns.
    for (const auto& hilo : hilos) QVERIFY(hilo->Terminated());
  }

  // A command that changes nothing visible says so under the summary line until the next one.
  void avisoBajoElResumen() {
    unidades_->Poner(u'D', 0x1111, u"UNO");
    TFormDList& ventana = Abrir();
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    auto* aviso = Control<QLabel>("Aviso");
    QVERIFY(aviso->isHidden());
    // Called on the program rather than by a click. No source has been chosen, so there is nothing
    // to prioritise and only the notice can change.
    ventana.Programa().ToolButtonPriorizarClick();
    QTRY_VERIFY(aviso->isVisible());
    QCOMPARE(aviso->text(), QStringLiteral("Aún no hay copia: no hay nada que priorizar."));
    QVERIFY(aviso->geometry().top() > Control<QLabel>("Resumen")->geometry().top());
    // The next command clears it.
    QTest::mouseClick(Boton(ToolButtonAjusteProgreso), Qt::LeftButton);
    QTRY_VERIFY(aviso->isHidden());
  }

  // A job's summary wider than the window takes more lines, its end (the finish time, when
  // known) shown, and the list starts below it.
  void resumenEnVariasLineas() {
    unidades_->Poner(u'D', 0x1111, u"UNO");
    unidades_->Poner(u'E', 0x2222, u"DOS");
    TFormDList& ventana = Abrir();
    ventana.resize(400, ventana.height());
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    // Pending work for the second device, 3800 x 2^20 = 3,984,588,800 bytes. That exceeds a 32-bit
    // int, hence the LL.
    ventana.Programa().DList[1]->AddDFin(3800LL << 20);
    auto* resumen = Control<QLabel>("Resumen");
    QTRY_VERIFY(resumen->text().startsWith(QStringLiteral("Copia: 1 memoria")));
    const QFontMetrics medidas = resumen->fontMetrics();
    // Makes sure the text really is too wide for one line; otherwise the wrapping check below
    // would prove nothing.
    QVERIFY(medidas.horizontalAdvance(resumen->text()) > resumen->contentsRect().width());
    // Measures the text wrapped to the label's width. It fits only if the label has grown enough
    // to cut off no line, which may take another layout pass, so it is polled.
    QTRY_VERIFY(medidas.boundingRect(resumen->contentsRect(), Qt::TextWordWrap, resumen->text())
                    .height() <= resumen->contentsRect().height());
    QCOMPARE(Control<QListView>("DListBox")->geometry().top(), resumen->geometry().bottom() + 1);
  }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(VentanaTest)
#include "ventana_test.moc"
