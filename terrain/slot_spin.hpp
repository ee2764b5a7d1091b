#pragma once
// Nine file slots behind one spin, edit and button, twinned with a second such set: rivers and
// lakes of the deepening form, masks of the relocation form. The spin chooses the slot shown in
// the edit; slots fill from 1 upward without gaps; a spin may rest at 0 (its edit and button
// hidden) only while its edit is empty and its twin is above 0.
#include <QObject>
#include <array>
#include <string>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace terrain {

class SlotSpin : public QObject {
  Q_OBJECT
 public:
  // Builds the three controls (spin 0 to 9 at `start`, hint "Min = 1, Max = 9"; button `button`);
  // picks of `kind` with `mask`, resolved with `ext`, fill the slot shown.
  SlotSpin(QObject* parent, int start, const char* button, int kind, const char* mask, const char* ext = ".vct");
  void setTwin(SlotSpin* twin) { twin_ = twin; }

  QSpinBox* spin;
  QLineEdit* edit;
  QPushButton* button;

  int value() const;
  // Folder + name (no extension) of the file picked into slot 1 to 9; "" when none was.
  const std::string& slot(int number) const { return slots_[std::size_t(number - 1)]; }
  // The name the edit shows for slot 1 to 9: the picked file's, or one typed over it; "" when the
  // slot is not in use.
  const std::string& shown(int number) const { return shown_[std::size_t(number - 1)]; }
  // The files of the nine slots as their names show them (folder + name, no extension): a picked
  // file while its name is shown, else the typed name found as the picker finds it. A name not
  // found goes into `missing` (with its slot number) and that slot stays "".
  std::array<std::string, 9> chosenSlots(std::string& missing, int& missingSlot) const;
  void clearSlots() {
    slots_.fill({});
    shown_.fill({});
  }
  // The picker: the chosen file (folder + name) into the slot the spin shows. False when cancelled.
  bool pick();

 signals:
  // The edit changed (after the slot was cleared when it was emptied).
  void editChanged();
  // A file was picked into `slot` (folder + name).
  void picked(const std::string& slot);
  // The pick was cancelled or its answer not found.
  void notPicked();

 private:
  void spinChanged(int v);
  void setShown(bool shown);
  std::array<std::string, 9> slots_;
  std::array<std::string, 9> shown_;
  bool showingSlot_ = false;  // the edit is being set to the name of the slot the spin moved to
  SlotSpin* twin_ = nullptr;
  int kind_;
  std::string mask_, ext_;
};

}  // namespace terrain
