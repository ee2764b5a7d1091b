#include "hydrocycle/balance_forms.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/balance.hpp"
#include "hydrocycle/step_labels.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {

using ui::q;
using ui::s;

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
  edit->setText(q(bare));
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

QGridLayout* seriesLists(int height, bool wrapCaptions, std::initializer_list<std::pair<QLabel*, QListWidget*>> lists) {
  auto* grid = new QGridLayout();
  int column = 0;
  for (auto [label, list] : lists) {
    list->setFixedHeight(height);
    // The lists share the form's width rather than ask for their own.
    list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    if (wrapCaptions) {
      label->setWordWrap(true);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    grid->addWidget(label, 0, column);
    grid->addWidget(list, 1, column);
    ++column;
  }
  return grid;
}

void showSeriesLists(std::initializer_list<SeriesRow> rows, bool shown) {
  for (const SeriesRow& r : rows) {
    r.listLabel->setVisible(shown);
    r.list->setVisible(shown);
  }
}

bool pickPrecipitationRaster(SeriesInput& precipitation, const SeriesRow& row, std::initializer_list<SeriesRow> others,
                             StepLabelBox* labels) {
  auto f = pickInput(1, ".rst");
  if (!f) return false;
  precipitation = {f->path, ".rst", f->folder, {}};
  row.edit->setText(q(f->bare));
  setBold(row.rst, row.rgf);
  row.list->clear();
  for (const SeriesRow& o : others) {
    o.rst->setEnabled(true);
    o.rgf->setEnabled(false);
    setBold(nullptr, o.rgf);
  }
  row.listLabel->setVisible(false);
  row.list->setVisible(false);
  showSeriesLists(others, false);
  labels->setVisible(false);
  return true;
}

bool pickPrecipitationSeries(SeriesInput& precipitation, const SeriesRow& row, std::initializer_list<SeriesRow> others,
                             StepLabelBox* labels) {
  auto f = pickInput(7, ".ts");
  if (!f) return false;
  precipitation = {f->path, ".ts", f->folder, groupMembers(f->path)};
  row.edit->setText(q(f->bare));
  setBold(row.rgf, row.rst);
  row.list->clear();
  for (const std::string& e : precipitation.steps) row.list->addItem(q(e));
  labels->selectMonthly();
  for (const SeriesRow& o : others) {
    o.rst->setEnabled(false);
    setBold(nullptr, o.rst);
    o.rgf->setEnabled(true);
  }
  row.listLabel->setVisible(true);
  row.list->setVisible(true);
  showSeriesLists(others, true);
  labels->setVisible(true);
  return true;
}

void pickFollowingRaster(const SeriesInput& precipitation, SeriesInput& input, const SeriesRow& row) {
  auto f = pickInput(precipitation.series() ? 7 : 1, ".rst");
  if (!f) return;
  input = {f->path, ".rst", f->folder, {}};
  row.edit->setText(q(f->bare));
  setBold(row.rst, row.rgf);
  row.list->clear();
}

void pickFollowingSeries(const SeriesInput& precipitation, SeriesInput& input, const SeriesRow& row,
                         StepLabelBox* labels) {
  auto f = pickInput(precipitation.series() ? 7 : 1, ".ts");
  if (!f) return;
  input = {f->path, ".ts", f->folder, groupMembers(f->path)};
  row.edit->setText(q(f->bare));
  setBold(row.rgf, row.rst);
  row.list->clear();
  for (const std::string& e : input.steps) row.list->addItem(q(e));
  labels->selectMonthly();
}

void takeListedSteps(const QListWidget* list, SeriesInput& input) {
  input.steps.clear();
  for (int i = 0; i < list->count(); ++i) input.steps.push_back(s(list->item(i)->text().trimmed()));
}

}  // namespace hydrocycle
