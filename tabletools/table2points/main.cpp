// table2points: the table-to-points form as the main window.
#include "platform/ui/application.hpp"

#include "tabletools/CnvTblVlx.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  // The program ends when its form closes, map windows included, and never because a map window
  // closed while the form is open.
  QApplication::setQuitOnLastWindowClosed(false);
  auto* form = new tabletools::TfrmCnvTblVlx;
  QObject::connect(form, &tabletools::TfrmCnvTblVlx::closed, &app, &QApplication::quit, Qt::QueuedConnection);
  form->show();
  return app.exec();
}
