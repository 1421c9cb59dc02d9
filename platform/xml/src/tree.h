#pragma once

#include "xml/xml_document.h"

#include <pugixml.hpp>

#include <string_view>

namespace tq::xml {

// One parsed or built document. Elements that were created and not yet
// attached, and nodes that setText replaced, wait under the staging node,
// which is always the last top-level node and never shown: pugixml cannot
// keep a node outside its tree, and freeing replaced nodes would leave
// handles to them dangling.
struct Tree {
    Tree() { AddStaging(); }
    void AddStaging() { staging = doc.append_child(pugi::node_element); }
    bool Hidden(pugi::xml_node node) const { return node == staging || node.parent() == staging; }

    pugi::xml_document doc;
    pugi::xml_node staging;
};

// A handle's node: the public headers name pugixml's node only as NodeData.
inline pugi::xml_node Pugi(NodeData* node) {
    return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(node));
}
inline NodeData* Data(pugi::xml_node node) {
    return reinterpret_cast<NodeData*>(node.internal_object());
}

// Calls visit for every node below root, in document order, without recursion
// (documents from outside may nest deeply). visit returns false to stop.
template <class F>
bool VisitDescendants(pugi::xml_node root, F&& visit) {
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
