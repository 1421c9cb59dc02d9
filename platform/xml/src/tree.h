#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace tq::xml {

// One parsed or built document. Elements that were created and not yet
// attached, and nodes that setText replaced, wait under the staging node,
// which is always the last top-level node and never shown: pugixml cannot
// keep a node outside its tree, and freeing replaced nodes would leave
// handles to them dangling.
struct Tree {
    Tree() { addStaging(); }
    void addStaging() { staging = doc.append_child(pugi::node_element); }
    bool hidden(pugi::xml_node node) const { return node == staging || node.parent() == staging; }

    pugi::xml_document doc;
    pugi::xml_node staging;
};

// Calls visit for every node below root, in document order, without recursion
// (documents from outside may nest deeply). visit returns false to stop.
template <class F>
bool visitDescendants(pugi::xml_node root, F&& visit) {
    pugi::xml_node node = root.first_child();
    while (node && node != root) {
        if (!visit(node)) {
            return false;
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
        }
        if (node != root) {
            node = node.next_sibling();
        }
    }
    return true;
}

} // namespace tq::xml
