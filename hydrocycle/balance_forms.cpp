#include "hydrocycle/balance_forms.hpp"

#include <QLineEdit>
#include <QPushButton>

#include "gisattr/gisattr.hpp"
#include "platform/gis/engine.hpp"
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

}  // namespace hydrocycle
