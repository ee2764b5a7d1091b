/*
 * Keeps each node's children as a doubly linked list starting at `first`, owned by the parent: a
 * node's destructor frees its whole subtree, NdeSet grows the list at its end, NdeDel unlinks one
 * child before freeing it, and NdeCopy rebuilds a detached deep copy by recursion.
 */
#include "health/tnde.hpp"

namespace health {

TNde::~TNde() {
  // The next link is read before the child is deleted, since the child is gone afterwards; each
  // child's own destructor frees its children.
  for (TNde* c = first; c;) {
    TNde* next = c->next;
    delete c;
    c = next;
  }
}

TNde* NdeChild(const TNde* node, int n) {
  if (!node || n < 1) return nullptr;
  TNde* c = node->first;
  for (int i = 1; c && i < n; ++i) c = c->next;
  return c;
}

int NdeCount(const TNde* node) {
  int n = 0;
  for (TNde* c = node ? node->first : nullptr; c; c = c->next) ++n;
  return n;
}

// Appends one empty child per pass, scanning for the last child each time, until the n-th exists:
// with 2 children and n = 3 one child is added, with n = 2 none. k indexes slot, so it must be 0,
// 1 or 2.
TNde* NdeSet(TNde* node, int n, int k, const std::string& text) {
  TNde* c = NdeChild(node, n);
  while (!c) {
    auto* added = new TNde;
    added->parent = node;
    TNde* last = node->first;
    while (last && last->next) last = last->next;
    if (last) {
      last->next = added;
      added->prev = last;
    } else {
      node->first = added;
    }
    c = NdeChild(node, n);
  }
  c->slot[k] = text;
  return c;
}

void NdeDel(TNde* node, int n) {
  TNde* c = NdeChild(node, n);
  if (!c) return;
  if (c->prev)
    c->prev->next = c->next;
  else
    node->first = c->next;
  if (c->next) c->next->prev = c->prev;
  // The child is detached before delete; its destructor then frees only what hangs below it.
  c->next = c->prev = nullptr;
  delete c;
}

std::unique_ptr<TNde> NdeCopy(const TNde& node) {
  auto copy = std::make_unique<TNde>();
  for (int k = 0; k < 3; ++k) copy->slot[k] = node.slot[k];
  TNde* last = nullptr;
  for (const TNde* c = node.first; c; c = c->next) {
    // The recursive copy's ownership passes into the raw links, which the new parent's destructor
    // frees.
    TNde* child = NdeCopy(*c).release();
    child->parent = copy.get();
    child->prev = last;
    (last ? last->next : copy->first) = child;
    last = child;
  }
  return copy;
}

}  // namespace health
