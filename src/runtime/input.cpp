/*
 * Routes one finger's presses and releases to element and stage handlers. pointerDown picks the
 * topmost eligible listener and keeps its element in pressTarget_, and pointerUp offers the click
 * to that element alone. An element has one entry in listeners_ for both its handlers, and entries
 * stay once made, so a listening element must outlive its use here. Handlers are copied before
 * they run, because they may change the listeners.
 */
#include "runtime/input.hpp"

#include <algorithm>

namespace qwel {

namespace {
// One hidden ancestor hides the whole subtree. Alpha plays no part: a fully transparent element
// still takes presses.
bool shown(const Element& e) {
  for (const Element* p = &e; p != nullptr; p = p->parent())
    if (!p->visible()) return false;
  return true;
}

bool within(const Element& e, const Element& ancestor) {
  for (const Element* p = &e; p != nullptr; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

int depthOf(const Element& e) {
  int d = 0;
  for (const Element* p = e.parent(); p != nullptr; p = p->parent()) ++d;
  return d;
}

// Needs an element that has a parent; drawnAfter asks it about two different siblings.
std::size_t indexInParent(const Element& e) {
  const auto& siblings = e.parent()->children();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == &e) return i;
  return siblings.size();
}

// Whether a comes after b in depth-first draw order (drawn above it): a
// descendant comes after its ancestors, and of two siblings' subtrees the
// later sibling's comes after.
bool drawnAfter(const Element& a, const Element& b) {
  const Element* x = &a;
  const Element* y = &b;
  int dx = depthOf(a), dy = depthOf(b);
  // The deeper element climbs to the other's depth, then both climb in step until they are
  // siblings. This needs a and b in the same tree, which holds in topmostAt because both lie
  // within one scope.
  for (; dx > dy; --dx) x = x->parent();
  for (; dy > dx; --dy) y = y->parent();
  if (x == y) return &a != &b && x == &b;  // b is an ancestor of a
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  return indexInParent(*x) > indexInParent(*y);
}
}  // namespace

void Input::onPress(Element& e, Handler h) {
  if (Listener* l = listenerFor(e)) {
    l->press = std::move(h);
    return;
  }
  listeners_.push_back({&e, std::move(h), nullptr});
}

void Input::onClick(Element& e, Handler h) {
  if (Listener* l = listenerFor(e)) {
    l->click = std::move(h);
    return;
  }
  listeners_.push_back({&e, nullptr, std::move(h)});
}

void Input::offClick(Element& e) {
  // Empties the handler but keeps the entry, so a press handler on the same element goes on
  // working.
  if (Listener* l = listenerFor(e)) l->click = nullptr;
}

bool Input::listensToClick(const Element& e) const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.element == &e && l.click; });
}

// The pointer holds only until listeners_ next grows, so it must not be used after a handler has
// run.
Input::Listener* Input::listenerFor(const Element& e) {
  for (Listener& l : listeners_)
    if (l.element == &e) return &l;
  return nullptr;
}

Input::Listener* Input::topmostAt(Point p) {
  if (root_ == nullptr) return nullptr;
  const Element& scope = modal_ != nullptr ? *modal_ : *root_;
  Listener* top = nullptr;
  for (Listener& l : listeners_) {
    // The hit test comes last because it is the costly one: it builds and inverts the element's
    // world transform.
    if (!(l.press || l.click) || !within(*l.element, scope) || !shown(*l.element) || !hits(*l.element, p)) continue;
    if (top == nullptr || drawnAfter(*l.element, *top->element)) top = &l;
  }
  return top;
}

void Input::pointerDown(Point p) {
  if (down_) return;  // one finger: no second press while it is down
  down_ = true;
  pressTarget_ = nullptr;
  if (Listener* l = topmostAt(p)) {
    pressTarget_ = l->element;
    if (l->press) {
      Handler h = l->press;  // the handler may replace its own listener
      h();
    }
  }
  // Decided after the element's handler has run, so a handler that opens a modal keeps this same
  // press from the stage, and one that sets a stage listener lets the stage hear it.
  stageHeardPress_ = modal_ == nullptr && static_cast<bool>(stagePress_);
  if (stageHeardPress_) {
    Handler h = stagePress_;
    h();
  }
}

void Input::pointerUp(Point p) {
  if (!down_) return;
  // The finger's state is cleared before any handler runs, so handlers see it as already lifted.
  down_ = false;
  Element* target = pressTarget_;
  pressTarget_ = nullptr;
  if (target != nullptr) {
    // Looked up afresh, since the listener may have changed since the press: the click handler in
    // place at release is the one that runs.
    Listener* l = listenerFor(*target);
    if (l != nullptr && l->click && shown(*target) && hits(*target, p)) {
      Handler h = l->click;
      h();
    }
  }
  if (stageHeardPress_ && stageRelease_) {
    stageHeardPress_ = false;
    Handler h = stageRelease_;
    h();
  }
  stageHeardPress_ = false;
}

bool Input::hits(const Element& e, Point p) {
  const Rect& b = e.naturalBounds();
  if (b.empty()) return false;
  // The point is taken into the element's own coordinates, so a rotated element is tested against
  // its turned rectangle, not the wider upright box around it.
  const Point local = e.worldTransform().inverse().apply(p);
  return b.contains(local);
}

Point Input::centreOf(const Element& e) { return e.worldTransform().apply(e.naturalBounds().centre()); }

}  // namespace qwel
