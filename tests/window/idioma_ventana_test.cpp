// The window in English when the language is English: the toolbar's hints and a row's word, the
// texts the user reads most.
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/Idioma.h"
#include "gui/TCajaColor.h"
#include "gui/TFormDList.h"
#include "gui/TListaDispositivos.h"
#include "gui/TraduccionQt.h"
#include "tests/window/unidades_prueba.h"
#include "tests/window/ventana_prueba.h"

class IdiomaVentanaTest : public QObject {
  Q_OBJECT

 private:
  QString Pista(const char* boton) const {
    return ventana_->findChild<QToolButton*>(QString::fromLatin1(boton))->toolTip();
  }

  std::unique_ptr<TUnidadesPrueba> unidades_;
  std::unique_ptr<TFormDList> ventana_;

 private slots:
  void initTestCase() {
    // Chosen before the window exists, as main() leaves it chosen from the environment.
    FijarIdioma(TIdioma::Ingles);
    // No Qt translation is loaded for English: Qt's own texts are English already.
    QVERIFY(CargarTraduccionQt(*qApp));
    unidades_ = std::make_unique<TUnidadesPrueba>();
    unidades_->Poner(u'D', 0x1111, u"UNO");
    ventana_ = VentanaAbierta();
    QVERIFY(ventana_);
  }

  void cleanupTestCase() {
    ventana_.reset();
    unidades_.reset();
  }

  void pistasDeLaBarra_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QString>("pista");
    QTest::newRow("pause") << "ToolButtonContinuarDetener" << "Pause operations.";
    QTest::newRow("open") << "ToolButtonAbrirGuardar" << "Open.";
    QTest::newRow("priority") << "ToolButtonPriorizar" << "Give the selected device priority.";
    QTest::newRow("cancel") << "ToolButtonCancelar"
                            << "Cancel operations on the selected devices.";
    QTest::newRow("refresh") << "ToolButtonActualizar"
                             << "Refresh the state of the connected devices.";
    QTest::newRow("add or remove") << "ToolButtonSumarRestar" << "On drag, add.";
    QTest::newRow("listing") << "ToolButtonListar" << "Make a listing.";
    QTest::newRow("verify") << "ToolButtonVerificar"
                            << "Verify the selected devices against their manifest.";
    QTest::newRow("settings") << "ToolButtonAjusteProgreso" << "Settings.";
    QTest::newRow("batch") << "ToolButtonLote"
                           << "Batch mode: every stick plugged in gets what was last dragged "
                              "and, once verified, is ejected.";
  }

  void pistasDeLaBarra() {
    QFETCH(QString, boton);
    QFETCH(QString, pista);
    QTRY_COMPARE(Pista(qPrintable(boton)), pista);
  }

  // A drive with no job says so in English at the end of its row.
  void palabraDeLaFila() {
    auto* lista = ventana_->findChild<TListaDispositivos*>(QStringLiteral("DListBox"));
    QVERIFY(lista != nullptr);
    QTRY_COMPARE(lista->model()->rowCount(), 1);
    const auto fila = [lista] {
      return lista->model()->index(0, 0).data(Qt::DisplayRole).toString();
    };
    // The row shows its drive from the timer's next look.
    QTRY_VERIFY2(fila().startsWith(QStringLiteral("UNO (D) ")), qPrintable(fila()));
    QVERIFY2(fila().endsWith(QStringLiteral(" - No work")), qPrintable(fila()));
  }

  // The hints of the list and of the settings' colour boxes, which say what a user can do.
  void pistasDeLaListaYLosColores() {
    auto* lista = ventana_->findChild<TListaDispositivos*>(QStringLiteral("DListBox"));
    QVERIFY(lista != nullptr);
    QCOMPARE(lista->toolTip(), QStringLiteral("Drag the files to copy here."));
    const QList<TCajaColor*> cajas = ventana_->findChildren<TCajaColor*>();
    QVERIFY(!cajas.isEmpty());
    for (const TCajaColor* caja : cajas)
      QCOMPARE(caja->toolTip(), QStringLiteral("Click to change the color."));
  }

  // Last, since it chooses the source: the title then names it.
  void tituloConElOrigen() {
    TPrograma& programa = ventana_->Programa();
    QVERIFY(!programa.DList.empty());
    programa.AsignarOrigen(programa.DList.front());
    QTRY_VERIFY2(ventana_->windowTitle().endsWith(QStringLiteral(" reading from [UNO]")),
                 qPrintable(ventana_->windowTitle()));
  }
};

QTEST_MAIN(IdiomaVentanaTest)
#include "idioma_ventana_test.moc"
