// pointshift: moves points (hydrometric stations) onto the flow of an elevation model.
#include "platform/ui/application.hpp"

#include "terrain/PntRps.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("pointshift");
  auto* form = new terrain::TfrmPntRps();
  // Closing the form ends the program, map windows included.
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  return app.exec();
}
