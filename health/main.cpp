// healthchain: the infection-chain picture and the health measures.
#include "platform/ui/application.hpp"

#include "health/Hlt.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  QApplication::setApplicationName("healthchain");
  auto* main = new health::TfrmHlt;
  main->show();
  return app.exec();
}
