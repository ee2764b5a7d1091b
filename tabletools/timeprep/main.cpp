// timeprep: the daily-table repair form as the main window, with the field separation dialog of
// its build created hidden at start.
#include "platform/ui/application.hpp"

#include "platform/ui/language.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/TblNdt.hpp"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  ui::useSpanish();
  QApplication::setQuitOnLastWindowClosed(false);
  auto* form = new tabletools::TfrmTblNdt;
  // Hidden until the form's "|" opens one of its own; it goes with the form.
  auto* split = new tabletools::TfrmFldSpr(form, false, form);
  split->hide();
  QObject::connect(form, &tabletools::TfrmTblNdt::closed, &app, &QApplication::quit, Qt::QueuedConnection);
  form->show();
  return app.exec();
}
