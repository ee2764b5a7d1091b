// channeldeepen: burns rivers and lakes into an elevation model.
#include "platform/ui/application.hpp"

#include "tabletools/CnvTblVlx.hpp"
#include "terrain/WtrPrf.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("channeldeepen");
  auto* form = new terrain::TfrmAltPrf(terrain::PrfHost::ChannelDeepen);
  // Closing the form ends the program, map windows included.
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  // The table-to-points form of table2points' build, created hidden: nothing here shows it.
  tabletools::TfrmCnvTblVlx tableForm(nullptr, tabletools::Build::Current);
  tableForm.setWindowTitle("Conversion de una tabla en un vector de puntos");
  return app.exec();
}
