// mainstream: the main stream of a hydrometric station's watershed and its measures.
#include "platform/ui/application.hpp"

#include "terrain/RvrPrc.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("mainstream");
  auto* form = new terrain::TFrmRvrPrc();
  // Closing the form ends the program, map windows included.
  QObject::connect(form, &QObject::destroyed, &app, &QApplication::quit);
  form->show();
  return app.exec();
}
