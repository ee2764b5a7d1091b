/*
 * Keeps nine file names behind one spin box, line edit and button, with the spin choosing which
 * slot the edit shows. A pick (button or double click) writes a slot's full path and its shown
 * name. Typing in the edit rewrites the shown name, and emptying it clears the slot. spinChanged
 * keeps the slots free of gaps and lets the spin rest at 0 only under the twin rule.
 */
#include "terrain/slot_spin.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "platform/ui/ui.hpp"
#include "terrain/form_parts.hpp"

namespace terrain {

SlotSpin::SlotSpin(QObject* parent, int start, const char* buttonText, int kind, const char* mask, const char* ext)
    : QObject(parent), kind_(kind), mask_(mask), ext_(ext) {
  spin = new QSpinBox;
  spin->setRange(0, 9);
  spin->setValue(start);
  spin->setToolTip("Min = 1, Max = 9");
  edit = new QLineEdit;
  button = new QPushButton(buttonText);
  connect(spin, &QSpinBox::valueChanged, this, [this](int v) { ui::guard(edit, [&] { spinChanged(v); }); });
  // What the edit shows is the name of the slot the spin shows: a name typed over the picked
  // one replaces it, an emptied edit frees the slot.
  connect(edit, &QLineEdit::textChanged, this, [this] {
    // showingSlot_ is set while spinChanged loads a slot's name, so that load is not taken as
    // typing.
    if (!showingSlot_ && value() > 0) {
      const std::size_t k = std::size_t(value() - 1);
      shown_[k] = s(edit->text());
      if (shown_[k].empty()) slots_[k].clear();
    }
    emit editChanged();
  });
  connect(button, &QPushButton::clicked, this, [this] { ui::guard(edit, [&] { pick(); }); });
  onDoubleClick(edit, [this] { pick(); });
}

int SlotSpin::value() const { return spin->value(); }

void SlotSpin::setShown(bool shown) {
  edit->setVisible(shown);
  button->setVisible(shown);
}

void SlotSpin::spinChanged(int v) {
  if (v == 0) {
    // Going to 0 is refused while the edit holds text, or when there is no twin, or when the twin
    // is also at 0.
    if (!edit->text().isEmpty() || !twin_ || twin_->value() == 0) {
      // setValue re-enters spinChanged with 1, which loads slot 1's name into the edit.
      spin->setValue(1);
      return;
    }
    setShown(false);  // the hidden edit keeps its text
    return;
  }
  if (edit->isHidden()) setShown(true);
  // No gaps: with slots 1 and 2 filled, moving to 4 steps back to 3 (slot 3 is empty), and 3 is
  // kept because slot 2 is filled.
  if (v >= 2 && shown_[std::size_t(v - 2)].empty()) {
    spin->setValue(v - 1);
    return;
  }
  showingSlot_ = true;
  edit->setText(q(shown_[std::size_t(v - 1)]));
  showingSlot_ = false;
}

std::array<std::string, 9> SlotSpin::chosenSlots(std::string& missing, int& missingSlot) const {
  std::array<std::string, 9> out;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (shown_[k].empty()) continue;
    out[k] = chosenBase(shown_[k], slots_[k], ext_);
    // Only the first unresolved name is reported, and only if `missing` came in empty.
    if (out[k].empty() && missing.empty()) {
      missing = shown_[k];
      missingSlot = int(k) + 1;
    }
  }
  return out;
}

bool SlotSpin::pick() {
  if (value() < 1) return false;
  const auto p = pickAndResolve(kind_, mask_, ext_);
  if (!p) {
    emit notPicked();
    return false;
  }
  std::string folder = std::filesystem::path(p->full).parent_path().string();
  // The trailing '/' lets folder + bare form the path.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  slots_[std::size_t(value() - 1)] = folder + p->bare;
  shown_[std::size_t(value() - 1)] = p->bare;
  // setText also runs the textChanged handler, which stores the same name and emits editChanged.
  edit->setText(q(p->bare));
  emit picked(folder + p->bare);
  return true;
}

}  // namespace terrain
