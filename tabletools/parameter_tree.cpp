#include "tabletools/parameter_tree.hpp"

#include <algorithm>

#include "platform/db/database.hpp"

namespace tabletools {

namespace {

std::string joined(const std::vector<std::string>& fields, size_t count) {
  std::string out = "Cat(";
  for (size_t i = 0; i < count; ++i) out += (i ? ", '_', " : "") + db::quoteId(fields[i]);
  return out + ")";
}

}  // namespace

std::vector<std::string> listLevelValues(db::Database& input, const std::string& table, const LevelListing& listing) {
  std::vector<std::string> out;
  if (listing.fields.empty()) return out;
  std::string sql = "SELECT DISTINCT " + joined(listing.fields, listing.fields.size());
  for (const auto& f : listing.fields) sql += ", " + db::quoteId(f);
  sql += " FROM " + db::quoteId(table);
  db::Params params;
  std::string where;
  for (size_t i = 0; i < listing.selected.size() && i + 1 < listing.fields.size(); ++i) {
    if (listing.selected[i].empty()) continue;
    std::string in;
    for (const auto& v : listing.selected[i]) {
      in += in.empty() ? "?" : ", ?";
      params.emplace_back(v);
    }
    where += (where.empty() ? " WHERE " : " AND ") + joined(listing.fields, i + 1) + " IN (" + in + ")";
  }
  sql += where + " ORDER BY ";
  for (size_t i = 0; i < listing.fields.size(); ++i) sql += (i ? ", " : "") + db::quoteId(listing.fields[i]);
  db::Cursor c = input.query(sql, params);
  while (c.next()) out.push_back(c.value(0).toText());
  return out;
}

TPrmNde::TPrmNde(std::vector<std::string> captions, std::vector<std::string> tableFields, Lister lister)
    : captions_(std::move(captions)), tableFields_(std::move(tableFields)), lister_(std::move(lister)) {
  captions_.resize(4);
  for (int i = 0; i < 4; ++i) params_.push_back({captions_[size_t(i)], kModeValues, {}});
  stepLevel(1);
}

PrmLevel* TPrmNde::currentLevel() {
  auto& levels = param().levels;
  return size_t(level_) <= levels.size() ? &levels[size_t(level_ - 1)] : nullptr;
}

const PrmClass* TPrmNde::currentClass() const {
  const auto& levels = params_[size_t(param_)].levels;
  if (size_t(level_) > levels.size() || class_ == 0) return nullptr;
  const auto& classes = levels[size_t(level_ - 1)].classes;
  return size_t(class_) <= classes.size() ? &classes[size_t(class_ - 1)] : nullptr;
}

std::vector<std::string> TPrmNde::selection() const {
  const auto& levels = params_[size_t(param_)].levels;
  if (size_t(level_) > levels.size()) return {};
  const PrmLevel& l = levels[size_t(level_ - 1)];
  if (class_ > 0) {
    const PrmClass* c = currentClass();
    return c ? c->members : std::vector<std::string>{};
  }
  if (l.every) return {kEveryValue};
  return l.entries;
}

bool TPrmNde::valuesFieldsEnabled() const {
  return (param_ == kTables && params_[kFields].mode == kModeValues) ||
         (param_ == kFields && params_[kTables].mode == kModeValues);
}

bool TPrmNde::complete() const {
  for (int i : {kSpace, kFields, kTables})
    if (params_[size_t(i)].levels.empty()) return false;
  return true;
}

void TPrmNde::selectParameter(int index) {
  param_ = std::clamp(index, 0, int(params_.size()) - 1);
  class_ = 0;
  if (param().mode == kModeFields) {
    fields_ = true;
    chooseFields();
  } else {
    fields_ = false;
    chooseValues();
  }
}

void TPrmNde::chooseValues() {
  if (param().mode == kModeFields) {
    param().mode = kModeValues;
    param().levels.clear();
    level_ = 1;
  }
  fields_ = false;
  stepLevel(level_);
}

void TPrmNde::chooseFields() {
  if (level_ == 1) {
    if (param().mode == kModeValues) {
      param().mode = kModeFields;
      param().levels.clear();
    }
  } else {
    param().mode = kModeValuesFields;
  }
  fields_ = true;
  setLevelField(kFieldsLevel);
}

int TPrmNde::stepOther(int number) {
  const size_t index = size_t(number) + 2;
  const bool previousHasLevel = index - 1 < params_.size() && !params_[index - 1].levels.empty();
  if (number > 1 && !previousHasLevel) return stepOther(number - 1);
  if (number == 1 || previousHasLevel) {
    if (index >= params_.size()) params_.push_back({"", kModeValues, {}});
    param_ = int(index);
    fields_ = param().mode == kModeFields;
    class_ = 0;
    stepLevel(1);
  }
  return number;
}

int TPrmNde::nameOther(int number, const std::string& name) {
  const size_t index = size_t(number) + 2;
  if (!name.empty()) {
    while (params_.size() <= index) params_.push_back({"", kModeValues, {}});
    params_[index].caption = name;
    return number;
  }
  // The first further parameter stays, without a name; a later one goes.
  if (number == 1) {
    params_[index].caption.clear();
    return number;
  }
  if (index < params_.size()) params_.erase(params_.begin() + long(index));
  return stepOther(number - 1);
}

int TPrmNde::stepLevel(int k) {
  if (k > 1) {
    const auto& levels = param().levels;
    const bool previousOpen = size_t(k - 1) <= levels.size() && levels[size_t(k - 2)].classes.empty() && !fields_;
    if (!previousOpen) return stepLevel(k - 1);
  }
  level_ = k;
  class_ = 0;
  if (PrmLevel* l = currentLevel()) {
    fields_ = l->field == kFieldsLevel;
    setLevelField(l->field);
  } else {
    setLevelField(fields_ ? kFieldsLevel : "");
  }
  return k;
}

std::vector<std::string> TPrmNde::levelItems(const PrmParameter& parameter, int level) const {
  const auto& levels = parameter.levels;
  if (level < 1 || size_t(level) > levels.size()) return {};
  if (levels[size_t(level - 1)].field == kFieldsLevel) return tableFields_;
  LevelListing listing;
  for (int i = 0; i < level; ++i) listing.fields.push_back(levels[size_t(i)].field);
  for (int i = 0; i + 1 < level; ++i) {
    const PrmLevel& l = levels[size_t(i)];
    std::vector<std::string> chosen;
    if (!l.classes.empty()) {
      for (const auto& c : l.classes) chosen.insert(chosen.end(), c.members.begin(), c.members.end());
    } else if (!l.every) {
      chosen = l.entries;
    }
    listing.selected.push_back(chosen);
  }
  return lister_ ? lister_(listing) : std::vector<std::string>{};
}

void TPrmNde::listItems() { items_ = levelItems(param(), level_); }

std::vector<std::string> TPrmNde::namedFields() const {
  std::vector<std::string> out;
  for (const auto& p : params_)
    for (const auto& l : p.levels) {
      if (l.field != kFieldsLevel) {
        out.push_back(l.field);
        continue;
      }
      if (!l.every) out.insert(out.end(), l.entries.begin(), l.entries.end());
      for (const auto& c : l.classes) out.insert(out.end(), c.members.begin(), c.members.end());
    }
  return out;
}

void TPrmNde::relist(std::vector<std::string> tableFields) {
  tableFields_ = std::move(tableFields);
  // Level by level: a level's listing depends on the levels before it, which are listed first.
  for (auto& p : params_)
    for (size_t k = 0; k < p.levels.size(); ++k)
      if (p.levels[k].every) p.levels[k].entries = levelItems(p, int(k + 1));
  listItems();
}

void TPrmNde::setLevelField(const std::string& field) {
  items_.clear();
  class_ = 0;
  shownField_ = field;
  auto& levels = param().levels;
  const size_t index = size_t(level_ - 1);
  if (field.empty()) {
    if (index < levels.size()) levels.erase(levels.begin() + long(index));
    return;
  }
  if (index >= levels.size()) levels.resize(index + 1);
  PrmLevel& l = levels[index];
  if (l.field != field) l = PrmLevel{field, true, {}, {}};
  listItems();
  if (l.every) l.entries = items_;
}

int TPrmNde::stepClass(int c) {
  PrmLevel* l = currentLevel();
  if (!l || c <= 0) {
    class_ = 0;
    return 0;
  }
  if (c > 1) {
    const bool previousHasMember = size_t(c - 1) <= l->classes.size() && !l->classes[size_t(c - 2)].members.empty();
    if (!previousHasMember) return stepClass(c - 1);
  }
  if (l->every) {
    l->every = false;
    l->entries.clear();
  }
  if (size_t(c) > l->classes.size()) {
    const std::string base = fields_ ? param().caption : l->field;
    l->classes.push_back({base + std::to_string(c), {}});
  }
  class_ = c;
  return c;
}

void TPrmNde::nameClass(const std::string& name) {
  PrmLevel* l = currentLevel();
  if (!l || class_ == 0 || size_t(class_) > l->classes.size()) return;
  if (!name.empty()) {
    l->classes[size_t(class_ - 1)].name = name;
    return;
  }
  l->classes.erase(l->classes.begin() + (class_ - 1));
  --class_;
  if (class_ == 0 && l->classes.empty() && l->entries.empty()) {
    l->every = true;
    l->entries = items_;
  }
  stepClass(class_);
}

void TPrmNde::addSelection(const std::vector<std::string>& picked) {
  PrmLevel* l = currentLevel();
  if (!l || picked.empty()) return;
  std::vector<std::string> shown = selection();
  shown.insert(shown.end(), picked.begin(), picked.end());
  if (shown.size() > 1 && shown.front() == kEveryValue) shown.erase(shown.begin());
  if (class_ == 0) {
    *l = PrmLevel{l->field, false, shown, {}};
  } else if (size_t(class_) <= l->classes.size()) {
    l->classes[size_t(class_ - 1)].members = shown;
  }
}

void TPrmNde::deleteSelection(const std::vector<int>& positions) {
  PrmLevel* l = currentLevel();
  if (!l) return;
  std::vector<std::string> shown = selection();
  if (shown.empty() || shown.front() == kEveryValue) return;
  std::vector<int> sorted = positions;
  std::sort(sorted.rbegin(), sorted.rend());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (int p : sorted)
    if (p >= 0 && size_t(p) < shown.size()) shown.erase(shown.begin() + p);
  if (class_ == 0) {
    l->entries = shown;
    if (shown.empty() && l->classes.empty()) {
      l->every = true;
      l->entries = items_;
    }
    return;
  }
  l->classes[size_t(class_ - 1)].members = shown;
  if (shown.empty()) nameClass("");
}

}  // namespace tabletools
