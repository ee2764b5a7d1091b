// datastruct: the structure form and the external-data preparation form.
#include "platform/ui/application.hpp"

#include "platform/ui/language.hpp"
#include "tabletools/datastruct_program.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  ui::useSpanish();
  // The program ends when either of its two forms closes, and never because a map window or the
  // table-to-points form closed while they are open.
  QApplication::setQuitOnLastWindowClosed(false);
  tabletools::DatastructProgram program;
  QObject::connect(&program, &tabletools::DatastructProgram::finished, &app, &QApplication::quit, Qt::QueuedConnection);
  return app.exec();
}
