// cequeaulink: prepares the input of the CEQUEAU hydrological model from GIS layers.
#include "platform/ui/application.hpp"

#include "cequeau/WtrCqu.hpp"
#include "tabletools/CnvTblVlx.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("cequeaulink");
  auto* form = new cequeau::TfrmWtrCqu;
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  // The table-to-points form of this program's build, created with the link form and never shown
  // itself: the ".tbl" buttons open forms of their own.
  tabletools::TfrmCnvTblVlx tableForm(nullptr, tabletools::Build::Mar2008, tabletools::Mar2008Caller::Cequeaulink);
  form->show();
  return app.exec();
}
