#pragma once

#include "Str.h"

#include <memory>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

namespace KELMO {

// A handle on one node of a parsed document, with a cursor for walking the
// node's children. The handle shares ownership of its document, so a node stays
// valid after the XMLDoc it came from is gone or has loaded another file.
// An empty `node` is the null node: "not found" and "end of the walk".
class XMLNode {
public:
    XMLNode() = default;
    // A copy shares the DOM node but starts a walk of its own.
    XMLNode(const XMLNode& other) : node(other.node) {}
    // Shares the other's DOM node; this object's cursor keeps its value.
    XMLNode& operator=(const XMLNode& other);

    // Restarts the walk: the first child in document order, or the null node.
    // Both walk calls raise platform::PlatformError on the null node.
    XMLNode firstChild();
    XMLNode nextChild();
    // The first node the XPath expression selects (a bare name: the first child
    // element of that name); the null node when nothing matches or the path is
    // not valid. Raises platform::PlatformError on the null node.
    XMLNode selectSingleNode(const Str& path) const;
    // All character data below the node, in document order, without the white
    // space at both ends; empty for the null node.
    Str text() const;
    // Tag name, processing-instruction target, or "#text", "#cdata-section",
    // "#comment"; empty for the null node.
    Str name() const;
    // True for an element; false for every other kind of node and the null node
    // (a processing instruction's name alone cannot tell it from an element).
    bool isElement() const;

    // Position of the child the last walk step returned; -1 before the first.
    int childIndex = -1;
    // Aliases the owning document: empty for the null node.
    std::shared_ptr<pugi::xml_node_struct> node;

protected:
    explicit XMLNode(std::shared_ptr<pugi::xml_node_struct> handle) : node(std::move(handle)) {}

private:
    // Where the last walk step ended (the child at walkIndex of walkParent, null
    // past the end), so that the next step is one step on instead of a rescan.
    pugi::xml_node_struct* walkParent = nullptr;
    pugi::xml_node_struct* walked = nullptr;
    int walkIndex = -1;
};

// The root element of a document.
class XMLElement : public XMLNode {
public:
    XMLElement() = default;
    XMLElement(const XMLElement&) = default;
    XMLElement& operator=(const XMLElement&) = default;

private:
    friend class XMLDoc;
    explicit XMLElement(std::shared_ptr<pugi::xml_node_struct> handle) : XMLNode(std::move(handle)) {}
};

// One parsed, read-only XML document.
class XMLDoc {
public:
    XMLDoc();
    ~XMLDoc();
    XMLDoc(const XMLDoc&) = delete;
    XMLDoc& operator=(const XMLDoc&) = delete;

    // Reads the whole file and parses it. False, never an exception, for a file
    // that is missing, unreadable, empty or not one well-formed document.
    bool load(const Str& fileName);
    // Parses the text (ANSI code page). Refuses, with false, anything but exactly
    // one root element, and any document type declaration: no DTD or external
    // entity is ever read. After a failure there is no root element.
    bool loadXML(const Str& text);
    // The root element, or the null node when nothing was parsed.
    XMLElement documentElement() const;

private:
    std::shared_ptr<pugi::xml_document> doc;
};

} // namespace KELMO
