#pragma once
// The memory of the rate form's choices per group and table number: a tree whose first level
// holds the collections of each group number, the second the tables of each table number, the
// third the field pairs and result names of each grid row. Each node has three texts: numerator,
// divisor, output.
#include <memory>
#include <string>

namespace health {

class TNde {
 public:
  TNde() = default;
  ~TNde();
  TNde(const TNde&) = delete;
  TNde& operator=(const TNde&) = delete;

  std::string slot[3];
  TNde* parent = nullptr;
  TNde* first = nullptr;
  TNde* prev = nullptr;
  TNde* next = nullptr;
};

// The n-th child of a node, counting from 1; null when there is none.
TNde* NdeChild(const TNde* node, int n);
int NdeCount(const TNde* node);
// Stores `text` in slot k of the n-th child, appending an empty child when the node has fewer
// (n is at most one more than the number of children).
TNde* NdeSet(TNde* node, int n, int k, const std::string& text);
// Unlinks and frees the n-th child (with everything below it); nothing when there is none.
void NdeDel(TNde* node, int n);
// A copy of `node` and everything below it, with no parent or siblings.
std::unique_ptr<TNde> NdeCopy(const TNde& node);

}  // namespace health
