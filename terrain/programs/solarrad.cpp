// solarrad: daily potential solar radiation over an elevation model.
#include "platform/ui/application.hpp"

#include "terrain/Sol.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("solarrad");
  auto* form = new terrain::TfrmSol();
  // Closing the form ends the program, map windows included.
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  return app.exec();
}
