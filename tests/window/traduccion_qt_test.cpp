// Qt's own texts in the window's language: the standard buttons of its message boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "gui/TFormDList.h"
#include "gui/TraduccionQt.h"
#include "tests/window/unidades_prueba.h"
#include "tests/window/ventana_prueba.h"

class TraduccionQtTest : public QObject {
  Q_OBJECT

 private:
  // Answers the box the window is about to show with `respuesta`, after reading the texts of
  // its buttons into `textos` (without their shortcut marks).
  static void Responder(QMessageBox::StandardButton respuesta, QStringList* textos) {
    QTimer::singleShot(0, [respuesta, textos] {
      auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (caja == nullptr) qFatal("the window shows no message box");
      for (QAbstractButton* boton : caja->buttons()) *textos << boton->text().remove(u'&');
      caja->button(respuesta)->click();
    });
  }

  std::unique_ptr<TUnidadesPrueba> unidades_;
  std::unique_ptr<TFormDList> ventana_;

 private slots:
  void initTestCase() {
    if (!CargarTraduccionQt(*qApp)) {
      const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
      QSKIP(qPrintable("Qt's Spanish translation qtbase_es.qm is not in " + carpeta +
                       " (tools/setup.sh installs qt6-translations-l10n)"));
    }
    unidades_ = std::make_unique<TUnidadesPrueba>();
    ventana_ = VentanaAbierta();
    QVERIFY(ventana_);
  }

  void cleanupTestCase() {
    ventana_.reset();
    unidades_.reset();
  }

  void confirmarEnEspanol_data() {
    QTest::addColumn<QMessageBox::StandardButton>("respuesta");
    QTest::addColumn<bool>("confirmado");
    QTest::newRow("sí") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
  }

  // The question the window asks before closing, before dropping sticks without room.
  void confirmarEnEspanol() {
    QFETCH(QMessageBox::StandardButton, respuesta);
    QFETCH(bool, confirmado);
    QStringList textos;
    Responder(respuesta, &textos);
    QCOMPARE(ventana_->Programa().Confirmar(u"¿Cerrar el programa?"), confirmado);
    textos.sort();
    QCOMPARE(textos, QStringList({QStringLiteral("No"), QStringLiteral("Sí")}));
  }

  void mensajeEnEspanol() {
    QStringList textos;
    Responder(QMessageBox::Ok, &textos);
    ventana_->Programa().MostrarMensaje(u"Copia terminada.");
    QCOMPARE(textos, QStringList({QStringLiteral("Aceptar")}));
  }
};

QTEST_MAIN(TraduccionQtTest)
#include "traduccion_qt_test.moc"
