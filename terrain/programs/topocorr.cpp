// topocorr: topographic correction of image bands.
#include "platform/ui/application.hpp"

#include "terrain/Tpg.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("topocorr");
  auto* form = new terrain::TfrmTpg();
  // Closing the form ends the program, map windows included.
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  return app.exec();
}
