#include <QApplication>

#include "gui/TFormDList.h"
#include "gui/TraduccionQt.h"
#include "platform/open_file_limit.h"

int main(int argc, char** argv) {
  platform::RaiseOpenFileLimit();
  QApplication app(argc, argv);
  CargarTraduccionQt(app);
  TFormDList FormDList;
  FormDList.show();
  return app.exec();
}
