#pragma once
// The parameter tree of the external-data preparation: parameters (the spatial unit, the fields that
// become columns, the fields that become tables, and up to ten further parameters that restrict the
// records), each with levels of input fields, each level with its values or its classes. TPrmNde
// holds the tree and the editing rules the form's controls follow (which level, class or parameter
// can be reached, "{*}" for every value, "valores"/"campos"), so that forms and commands share it
// and the rules are tested without a window.
#include <functional>
#include <string>
#include <vector>

namespace db {
class Database;
}

namespace tabletools {

inline constexpr const char* kEveryValue = "{*}";
inline constexpr const char* kFieldsLevel = "~$~";
inline constexpr const char* kModeValues = "Vls";
inline constexpr const char* kModeFields = "Fld";
inline constexpr const char* kModeValuesFields = "Vls-Fld";

struct PrmClass {
  std::string name;
  std::vector<std::string> members;  // values of the level, or input fields for a fields level
};

struct PrmLevel {
  std::string field;                 // the input field, or "~$~" for a fields level
  bool every = true;                 // "{*}": every listed value (entries holds them)
  std::vector<std::string> entries;  // listed values with "{*}", else the selected ones
  std::vector<PrmClass> classes;     // a level grouped into classes holds no entries
};

struct PrmParameter {
  std::string caption;
  std::string mode = kModeValues;
  std::vector<PrmLevel> levels;
};

// The values of level k, for the value listing: the fields of levels 1 to k and, for each earlier
// level that has selected values, those values (texts joined by "_" over levels 1 to that level).
struct LevelListing {
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> selected;  // per earlier level; empty: no restriction
};

// Distinct combinations of the listing's fields in the table, joined by "_", ordered by the fields.
// Values are bound: a value holding "_" or an apostrophe filters as itself.
std::vector<std::string> listLevelValues(db::Database& input, const std::string& table, const LevelListing& listing);

class TPrmNde {
 public:
  static constexpr int kSpace = 0, kFields = 1, kTables = 2, kFirstOther = 3;
  using Lister = std::function<std::vector<std::string>(const LevelListing&)>;

  // A fresh tree: the spatial unit, fields, tables and the first further parameter, each in mode
  // "Vls" with no level. `tableFields` are what a fields level offers; `lister` lists values.
  TPrmNde(std::vector<std::string> captions, std::vector<std::string> tableFields, Lister lister);

  const std::vector<PrmParameter>& parameters() const { return params_; }
  int current() const { return param_; }
  int level() const { return level_; }    // from 1
  int klass() const { return class_; }    // 0: the level itself
  bool fieldsChecked() const { return fields_; }
  const std::string& shownField() const { return shownField_; }
  const std::vector<std::string>& items() const { return items_; }  // what the item list offers
  std::vector<std::string> selection() const;  // what the selection list shows
  const PrmClass* currentClass() const;

  // "valores"/"campos" can be chosen: only one of fields and tables takes input fields as classes.
  bool valuesFieldsEnabled() const;
  // Every mandatory parameter has a level.
  bool complete() const;

  // The editing steps. Those that move a number return the number reached: a step that would
  // leave a gap is taken back by one.
  void selectParameter(int index);   // a parameter radio button (3: "Otro(s)", the first further)
  void chooseValues();               // "valores"
  void chooseFields();               // "campos"
  int stepOther(int number);         // further parameter number, 1 to 10
  int nameOther(int number, const std::string& name);  // empty: removed; returns the number shown
  int stepLevel(int k);
  void setLevelField(const std::string& field);  // the level's field chosen or typed; "" removes it
  int stepClass(int c);
  void nameClass(const std::string& name);       // "" removes the class
  void addSelection(const std::vector<std::string>& picked);
  void deleteSelection(const std::vector<int>& positions);  // positions in selection()

  // The input fields the tree names: the field of each value level, and the fields chosen into a
  // fields level or its classes ("{*}" names none).
  std::vector<std::string> namedFields() const;
  // The input was read again: what a fields level offers, and what every "{*}" level holds, are
  // listed anew from it (`tableFields`, and the lister); chosen values and classes stay.
  void relist(std::vector<std::string> tableFields);

 private:
  PrmParameter& param() { return params_[size_t(param_)]; }
  PrmLevel* currentLevel();
  // What level `level` (from 1) of `parameter` offers: the table's fields, or its values.
  std::vector<std::string> levelItems(const PrmParameter& parameter, int level) const;
  void listItems();
  std::vector<std::string> captions_;
  std::vector<std::string> tableFields_;
  Lister lister_;
  std::vector<PrmParameter> params_;
  int param_ = kSpace;
  int level_ = 1;
  int class_ = 0;
  bool fields_ = false;
  std::string shownField_;
  std::vector<std::string> items_;
};

}  // namespace tabletools
