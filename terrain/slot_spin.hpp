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
  // Folder + name (no extension) of slot 1 to 9; "" when not in use.
  const std::string& slot(int number) const { return slots_[std::size_t(number - 1)]; }
  const std::array<std::string, 9>& allSlots() const { return slots_; }
  void clearSlots() { slots_.fill({}); }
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
  SlotSpin* twin_ = nullptr;
  int kind_;
  std::string mask_, ext_;
};

}  // namespace terrain
