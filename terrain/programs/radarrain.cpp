// radarrain: hourly radar files into CEQUEAU precipitation series.
#include "platform/ui/application.hpp"

#include "terrain/WtrRdr.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("radarrain");
  auto* form = new terrain::TfrmRdr();
  // Closing the form ends the program.
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  return app.exec();
}
