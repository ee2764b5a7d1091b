// libFuzzer target: hydroimport's monthly-row table (station, year, month, days 1 to 31) and its
// station list, through the import of one month into daily values files.
#include <exception>

#include "cequeau/hydroimport/hydro_import.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes before the first NUL are the station list, the rest the table.
  std::string_view in = cequeaufuzz::view(data, size);
  std::size_t cut = in.find('\0');
  std::string_view list = cut == std::string_view::npos ? std::string_view("1\n2\n") : in.substr(0, cut);
  std::string_view table = cut == std::string_view::npos ? in : in.substr(cut + 1);
  static const cequeaufuzz::fs::path out = [] {
    auto p = cequeaufuzz::folder() / "out";
    cequeaufuzz::fs::create_directories(p);
    return p;
  }();
  hydroimport::ImportRequest r;
  r.outputFolder = out.string();
  r.stationList = cequeaufuzz::write("estaciones.txt", list).string();
  r.table = cequeaufuzz::write("tabla.csv", table).string();
  r.prefix = "q";
  r.startYear = r.endYear = 2000;
  r.startMonth = r.endMonth = 2;
  r.startDay = 1;
  r.endDay = 3;
  try {
    if (hydroimport::importProblem(r).empty()) hydroimport::importHydrometric(r);
  } catch (const std::exception&) {
  }
  return 0;
}
