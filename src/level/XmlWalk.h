#pragma once
// The one walk over an XML element's descendants that the chunk reader needs.
#include <pugixml.hpp>

namespace soar {

/// Calls `visit` on every descendant of `root` in document order (pre-order), without recursion,
/// so that a deep document cannot exhaust the stack.
template <class Visit>
void ForEachDescendant(const pugi::xml_node& root, Visit&& visit) {
    pugi::xml_node n = root.first_child();
    while (n) {
        visit(n);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != root) n = n.parent();
        if (!n || n == root) break;
        n = n.next_sibling();
    }
}

}  // namespace soar
