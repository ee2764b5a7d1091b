// stationprep: the climate-station preparation form as a program of its own.
#include "platform/ui/application.hpp"

#include "hydrocycle/ClSPrp.hpp"
#include "tabletools/CnvTblVlx.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("stationprep");
  // The climate-station form is the main window; closing it (or "Cerrar") ends the program, map
  // windows and converters included.
  auto* form = new hydrocycle::TfrmClSPrp(nullptr, hydrocycle::ClSPrpBuild::Stationprep);
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  // The table-to-points form created at start, hidden: the ".tbl" button shows converters of its own.
  tabletools::TfrmCnvTblVlx tableForm(nullptr, tabletools::Build::Current);
  tableForm.setWindowTitle("Conversion de una tabla en un vector de puntos");
  return app.exec();
}
