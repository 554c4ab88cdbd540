#include "gui/TraduccionQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "app/Idioma.h"

bool CargarTraduccionQt(QCoreApplication& app) {
  // Qt's texts follow the program's language, whatever the desktop's: a box that asks in
  // Spanish must not answer with "Yes" and "No". Qt's own texts are English already.
  if (IdiomaActual() != TIdioma::Espanol) return true;
  auto traductor = std::make_unique<QTranslator>();
  if (!traductor->load(QStringLiteral("qtbase_es"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  traductor->setParent(&app);
  return QCoreApplication::installTranslator(traductor.release());
}
