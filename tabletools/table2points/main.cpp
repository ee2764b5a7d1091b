// table2points: the table-to-points form as the main window.
#include <QApplication>

#include "tabletools/CnvTblVlx.hpp"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* form = new tabletools::TfrmCnvTblVlx;
  form->show();
  return app.exec();
}
