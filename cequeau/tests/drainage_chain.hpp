#pragma once
// The drainage of a finished square table, followed square by square: from every square of
// CdrEnt along K1 until a square without drainage (" 0 0"), a square that drains into its own
// complement, or a square outside the table. A chain may end in a square lying wholly in the basin
// only where the square is beside a cut or outside square (its arrow is the stub, and the model
// takes the water out there); anything else is an interior dead end.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/database.hpp"

namespace cequeau_test {

struct SquareRow {
  int nop = 0;
  std::string k1;
  int share1 = 0;
};

inline std::map<int, SquareRow> readSquares(const std::string& mdb) {
  db::Database d = db::open(mdb, db::Access::ReadOnly);
  db::Cursor rows = d.query("SELECT \"CdrEnt\", \"NoP\", \"K1\", \"%1\" FROM \"CdrEnt\"");
  std::map<int, SquareRow> out;
  while (rows.next()) {
    const auto row = rows.row();
    SquareRow s;
    s.nop = int(row[1].number().value_or(0));
    s.k1 = row[2].toText();
    s.share1 = int(row[3].number().value_or(0));
    out[int(row[0].number().value_or(0))] = s;
  }
  return out;
}

struct ChainEnds {
  std::size_t squares = 0;        // squares of the table
  std::size_t whole = 0;          // squares lying wholly in the basin
  std::vector<int> interiorEnds;  // whole squares, not beside a cut one, where some chain ends
  std::size_t endingInside = 0;   // squares whose chain ends in one of those
  bool cycle = false;
};

inline ChainEnds followChains(const std::map<int, SquareRow>& squares) {
  auto isWhole = [&](int s) {
    const auto it = squares.find(s);
    return it != squares.end() && it->second.nop == 1 && it->second.share1 == 100;
  };
  auto besideCut = [&](int s) {
    for (int dc : {-100, 0, 100})
      for (int dr : {-1, 0, 1})
        if ((dc || dr) && !isWhole(s + dc + dr)) return true;
    return false;
  };
  ChainEnds out;
  out.squares = squares.size();
  std::set<int> interior;
  for (const auto& [start, row] : squares) {
    out.whole += isWhole(start);
    int s = start;
    std::set<int> seen;
    while (true) {
      if (!seen.insert(s).second) {
        out.cycle = true;
        break;
      }
      const auto it = squares.find(s);
      if (it == squares.end()) break;  // drains out of the table
      const std::string& k = it->second.k1;
      if (k == " 0 0" || k == std::to_string(s)) {
        if (isWhole(s) && !besideCut(s)) {
          interior.insert(s);
          ++out.endingInside;
        }
        break;
      }
      s = std::stoi(k);
    }
  }
  out.interiorEnds.assign(interior.begin(), interior.end());
  return out;
}

}  // namespace cequeau_test
