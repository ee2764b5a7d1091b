#include "hydrocycle/balance_forms.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gisattr/gisattr.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {

std::optional<PickedFile> pickInput(int kind, const std::string& ext) {
  std::string picked = gis::Engine::instance().PickFile(kind);
  if (picked.empty()) return std::nullopt;
  PickedFile f;
  std::string e = ext;
  gisattr::PthFNmExt(picked, f.folder, f.bare, e);
  f.path = f.folder + f.bare + ext;
  return f;
}

void setBold(QPushButton* bold, QPushButton* plain) {
  for (QPushButton* b : {bold, plain}) {
    if (!b) continue;
    QFont f = b->font();
    f.setBold(b == bold);
    b->setFont(f);
  }
}

QPushButton* smallButton(const char* text, QWidget* parent, const char* hint) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  b->setFixedWidth(44);
  return b;
}

void chooseOutput(QLineEdit* edit, const std::string& filter, const std::string& ext, const std::string& defaultExt) {
  gis::Engine& engine = gis::Engine::instance();
  const std::string w = engine.GetWorkingFolder();
  std::string chosen = ui::saveFile("", filter, w, engine.SuggestFileName() + ext, defaultExt);
  if (chosen.empty()) return;
  std::string folder, bare, e = ext;
  gisattr::PthFNmExt(chosen, folder, bare, e);
  edit->setText(qs(bare));
}

void setUpTaskWindow(QWidget* form, const char* title) {
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  form->setWindowTitle(QString::fromUtf8(title));
  form->layout()->setSizeConstraint(QLayout::SetFixedSize);
  form->adjustSize();
  ui::placeOnScreen(form, {0, 78});
}

void showCallerAgain(QWidget* caller) {
  if (!caller) return;
  ui::placeOnScreen(caller, {0, 78});
  caller->show();
  caller->raise();
}

void addInputRow(QGridLayout* grid, int row, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton* first,
                 QPushButton* second) {
  QWidget* parent = grid->parentWidget();
  label = new QLabel(QString::fromUtf8(text), parent);
  edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(first, row, 2);
  if (second) grid->addWidget(second, row, 3);
}

QHBoxLayout* acceptRow(QWidget* parent, QPushButton*& ok, QPushButton*& close, QPushButton*& help) {
  auto* row = new QHBoxLayout();
  ok = new QPushButton(QString::fromUtf8("Aceptar"), parent);
  close = new QPushButton(QString::fromUtf8("Cerrar"), parent);
  help = new QPushButton(QString::fromUtf8("Ayuda"), parent);
  row->addStretch();
  for (QPushButton* b : {ok, close, help}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  return row;
}

}  // namespace hydrocycle
