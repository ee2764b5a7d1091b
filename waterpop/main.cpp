// waterpop: the water and population indicators program.
#include "platform/ui/application.hpp"

#include "waterpop/WtrPpl.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("Tesvalo");
  waterpop::TfrmWtrPpl main;
  main.show();
  return app.exec();
}
