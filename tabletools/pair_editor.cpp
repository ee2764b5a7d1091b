#include "tabletools/pair_editor.hpp"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tabletools {

SpecialPairEditor::SpecialPairEditor(QSpinBox* number, QComboBox* input, QComboBox* output, QObject* parent)
    : QObject(parent), number_(number), input_(input), output_(output) {
  connect(number_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int k) { numberChanged(k); });
  connect(input_, &QComboBox::currentTextChanged, this, [this] { inputChanged(); });
  connect(output_, &QComboBox::currentTextChanged, this, [this] { outputChanged(); });
}

void SpecialPairEditor::clear() {
  pairs_.clear();
  {
    QSignalBlocker block(number_);
    number_->setValue(1);
  }
  show(1);
}

int SpecialPairEditor::incompletePair() const {
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].input.empty() || pairs_[i].output.empty()) return int(i) + 1;
  return 0;
}

void SpecialPairEditor::show(int pair) {
  shown_ = pair;
  showing_ = true;
  const SpecialPair p = size_t(pair) <= pairs_.size() ? pairs_[size_t(pair - 1)] : SpecialPair{};
  input_->setCurrentText(QString::fromStdString(p.input));
  output_->setCurrentText(QString::fromStdString(p.output));
  showing_ = false;
}

void SpecialPairEditor::numberChanged(int pair) {
  if (pair > 1) {
    const bool previousComplete = size_t(pair - 1) <= pairs_.size() && !pairs_[size_t(pair - 2)].input.empty() &&
                                  !pairs_[size_t(pair - 2)].output.empty();
    if (!previousComplete) {
      QSignalBlocker block(number_);
      number_->setValue(pair - 1);
      return;
    }
  }
  show(pair);
}

void SpecialPairEditor::trim() {
  while (!pairs_.empty() && pairs_.back().input.empty() && pairs_.back().output.empty()) pairs_.pop_back();
}

void SpecialPairEditor::inputChanged() {
  if (showing_) return;
  if (pairs_.size() < size_t(shown_)) pairs_.resize(size_t(shown_));
  pairs_[size_t(shown_ - 1)].input = input_->currentText().toStdString();
  trim();
}

void SpecialPairEditor::outputChanged() {
  if (showing_) return;
  if (pairs_.size() < size_t(shown_)) pairs_.resize(size_t(shown_));
  pairs_[size_t(shown_ - 1)].output = output_->currentText().toStdString();
  trim();
}

}  // namespace tabletools
