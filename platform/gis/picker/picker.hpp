#pragma once
// The GIS's typed file chooser: which files each kind of PickFile offers, and the Qt dialog that
// offers them. The listing is a plain function so that the filtering can be checked without a
// dialog; the dialog applies the same test to every file it shows.
#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace ui {
struct PickRequest;
}

namespace gis {

namespace fs = std::filesystem;

// The masks a kind lists: the mask given when not empty ("*.mdb,*.dbf": "," or ";" separate
// masks), else the kind's own (1 "*.rst", 2/35/36/37 "*.vct", 7 "*.ts", 9/61 "*.ref",
// 24 "*.mdb", 41 "*.vlx", 60 "*.rgf"; any other kind every file).
std::vector<std::string> pickMasks(int kind, const std::string& mask);

// Kinds 35, 36, 37 offer only vectors whose documentation gives object type point, line or
// polygon; 0 for the other kinds.
int pickObjectType(int kind);

// Whether the chooser offers `file` for the kind and mask: its name matches a mask (without case)
// and, for kinds 35 to 37, its .vdc gives the kind's object type (a vector without readable
// documentation is not offered).
bool pickAccepts(int kind, const std::string& mask, const fs::path& file);

// The files of `folder` the chooser offers, sorted by name.
std::vector<fs::path> pickCandidates(const fs::path& folder, int kind, const std::string& mask);

// Kinds 9 and 61 (reference systems) also offer "plane", which is answered as that word.
bool pickOffersPlane(int kind);
// The answer for a chosen file: its full path, or "plane" for a reference-system kind when the
// file is plane.ref.
std::string pickAnswer(int kind, const fs::path& chosen);

// The Qt chooser for a request (ui::setPickFileDialog installs it): opens in the request's start
// folder, offers its folders in the side bar, shows only what pickAccepts accepts. "" when
// cancelled.
std::string runPickDialog(const ui::PickRequest& request, QWidget* parent);

// Makes runPickDialog the chooser behind ui::pickFile (once; later calls do nothing).
void installPickDialog();

}  // namespace gis
