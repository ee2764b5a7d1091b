#pragma once
// The editor of special-value pairs that the daily-table and external-data forms share: a pair
// number spin and an input and an output combo. Pair k is reachable only once pair k-1 has both
// its values; emptying a combo empties only its own pair's value, so pairs never shift.
#include <QObject>
#include <string>
#include <vector>

#include "tabletools/daily_table.hpp"

class QComboBox;
class QSpinBox;

namespace tabletools {

class SpecialPairEditor : public QObject {
 public:
  SpecialPairEditor(QSpinBox* number, QComboBox* input, QComboBox* output, QObject* parent);
  const std::vector<SpecialPair>& pairs() const { return pairs_; }
  // Every pair dropped, pair 1 shown empty.
  void clear();
  // The number of the first pair lacking its input or its output (0 when all are complete).
  int incompletePair() const;

  void numberChanged(int pair);
  void inputChanged();
  void outputChanged();

 private:
  void show(int pair);
  void trim();
  QSpinBox* number_;
  QComboBox *input_, *output_;
  std::vector<SpecialPair> pairs_;
  bool showing_ = false;
  int shown_ = 1;
};

}  // namespace tabletools
