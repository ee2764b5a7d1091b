#include "platform/gis/picker/picker.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QUrl>

#include <algorithm>
#include <map>

#include "platform/base/files.hpp"
#include "platform/gis/doclines.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/qt_interaction.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace gis {

namespace {

std::string trimmed(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* defaultMask(int kind) {
  switch (kind) {
    case 1: return "*.rst";
    case 2: case 35: case 36: case 37: return "*.vct";
    case 7: return "*.ts";
    case 9: case 61: return "*.ref";
    case 24: return "*.mdb";
    case 41: return "*.vlx";
    case 60: return "*.rgf";
    default: return "*";
  }
}

// The object type word of a vector's documentation; 0 when it cannot be read.
int objectTypeOf(const fs::path& vct) {
  try {
    const fs::path vdc = docPathFor(vct);
    std::error_code ec;
    if (!fs::is_regular_file(vdc, ec)) return 0;
    const std::string word = base::lowerCase(DocLines::read(vdc).get("object type").value_or(""));
    if (word == "point") return 1;
    if (word == "line") return 2;
    if (word == "polygon") return 3;
  } catch (const std::exception&) {
  }
  return 0;
}

bool nameMatches(const std::vector<std::string>& masks, const std::string& name) {
  return std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return base::maskMatch(m, name); });
}

using ui::q;

// Shows folders and the files pickAccepts accepts. Object types are read once per file and kept
// while the dialog lives: the view asks for every row on each repaint.
class KindFilter : public QSortFilterProxyModel {
 public:
  KindFilter(int kind, std::string mask, QObject* parent)
      : QSortFilterProxyModel(parent), kind_(kind), mask_(std::move(mask)) {}

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!model) return true;
    const QModelIndex index = model->index(row, 0, parent);
    if (model->isDir(index)) return true;
    const std::string path = model->filePath(index).toStdString();
    auto it = seen_.find(path);
    if (it == seen_.end()) it = seen_.emplace(path, pickAccepts(kind_, mask_, path)).first;
    return it->second;
  }

 private:
  int kind_;
  std::string mask_;
  mutable std::map<std::string, bool> seen_;
};

}  // namespace

std::vector<std::string> pickMasks(int kind, const std::string& mask) {
  std::vector<std::string> out;
  std::string current;
  for (char c : mask + ",") {
    if (c == ',' || c == ';') {
      if (std::string m = trimmed(current); !m.empty()) out.push_back(m);
      current.clear();
    } else {
      current += c;
    }
  }
  if (out.empty()) out.push_back(defaultMask(kind));
  return out;
}

int pickObjectType(int kind) { return kind >= 35 && kind <= 37 ? kind - 34 : 0; }

bool pickAccepts(int kind, const std::string& mask, const fs::path& file) {
  if (!nameMatches(pickMasks(kind, mask), file.filename().string())) return false;
  const int type = pickObjectType(kind);
  return type == 0 || objectTypeOf(file) == type;
}

std::vector<fs::path> pickCandidates(const fs::path& folder, int kind, const std::string& mask) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (pickAccepts(kind, mask, entry.path())) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    const std::string la = base::lowerCase(a.filename().string()), lb = base::lowerCase(b.filename().string());
    return la != lb ? la < lb : a.filename() < b.filename();
  });
  return out;
}

bool pickOffersPlane(int kind) { return kind == 9 || kind == 61; }

std::string pickAnswer(int kind, const fs::path& chosen) {
  if (chosen.empty()) return {};
  if (pickOffersPlane(kind) && base::equalsNoCase(chosen.filename().string(), "plane.ref")) return "plane";
  return chosen.string();
}

std::string runPickDialog(const ui::PickRequest& request, QWidget* parent) {
  // Our own widgets (not the desktop's dialog) so that the kind filter applies to every file shown.
  QFileDialog dialog(parent, QStringLiteral("Elegir archivo"), q(request.startFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  std::string joined;
  for (const std::string& m : pickMasks(request.kind, request.mask)) joined += (joined.empty() ? "" : ",") + m;
  dialog.setNameFilter(ui::maskFilter(joined));
  dialog.setProxyModel(new KindFilter(request.kind, request.mask, &dialog));
  if (!request.offeredFolders.empty()) {
    QList<QUrl> urls;
    for (const std::string& f : request.offeredFolders) urls << QUrl::fromLocalFile(q(f));
    dialog.setSidebarUrls(urls);
  }
  bool plane = false;
  if (pickOffersPlane(request.kind)) {
    // "plane" is a reference system without a file of its own in some folders: offer it always.
    auto* button = new QPushButton(QStringLiteral("plane"), &dialog);
    button->setToolTip(QString::fromUtf8("Coordenadas planas (sin proyección)"));
    QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
      plane = true;
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(button, grid->rowCount(), 0, 1, -1);
  }
  if (ui::execRaised(dialog) != QDialog::Accepted) return {};
  if (plane) return "plane";
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : pickAnswer(request.kind, files.first().toStdString());
}

void installPickDialog() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ui::setPickFileDialog(runPickDialog);
}

}  // namespace gis
