// Read-only XML access over pugixml, with the behaviour of a DOM that drops
// blank text between elements and keeps comments and processing instructions.
#include "Xml.h"

#include "platform/CodePage.h"
#include "platform/PlatformError.h"

#include <pugixml.hpp>

#include <climits>
#include <exception>

namespace KELMO {
namespace {

using Handle = std::shared_ptr<pugi::xml_node_struct>;

// Comments and processing instructions are nodes; a document type declaration
// is parsed only so that it can be refused. Fragment mode keeps text outside the
// root element, so that it too can be refused instead of silently dropped.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                  pugi::parse_doctype | pugi::parse_declaration | pugi::parse_fragment;

pugi::xml_node domNode(const Handle& handle) { return pugi::xml_node(handle.get()); }

// A handle on a node of the owner's document, sharing its ownership.
template <typename Owner>
Handle handleOn(const std::shared_ptr<Owner>& owner, pugi::xml_node target) {
    if (!target) return {};
    return Handle(owner, target.internal_object());
}

void requireNode(const XMLNode& n, const char* operation) {
    if (!n.node) throw platform::PlatformError(std::string("XML: ") + operation + " on the null node");
}

// One root element, nothing but comments and processing instructions around it.
bool isSingleRootDocument(const pugi::xml_document& document) {
    int elements = 0;
    for (pugi::xml_node child : document.children()) {
        switch (child.type()) {
        case pugi::node_element: ++elements; break;
        case pugi::node_comment:
        case pugi::node_pi:
        case pugi::node_declaration: break;
        default: return false; // text, CDATA or a document type declaration
        }
    }
    return elements == 1;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Str trimmedXmlSpace(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isXmlSpace(text[first])) ++first;
    while (last > first && isXmlSpace(text[last - 1])) --last;
    return Str(text.substr(first, last - first));
}

// Character data of the subtree in document order; iterative, so that a deeply
// nested file cannot exhaust the stack.
std::string characterData(pugi::xml_node top) {
    if (top.type() != pugi::node_element) return top.value();
    std::string text;
    pugi::xml_node current = top.first_child();
    while (current) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) text += current.value();
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && current != top && !current.next_sibling()) current = current.parent();
        if (!current || current == top) break;
        current = current.next_sibling();
    }
    return text;
}

} // namespace

XMLNode& XMLNode::operator=(const XMLNode& other) {
    node = other.node;
    return *this;
}

XMLNode XMLNode::firstChild() {
    requireNode(*this, "firstChild");
    childIndex = -1;
    return nextChild();
}

XMLNode XMLNode::nextChild() {
    requireNode(*this, "nextChild");
    // The cursor is an index; the step from the child the last step returned is
    // taken only while that step's index and parent still hold.
    if (childIndex < -1) childIndex = -1;
    const int previous = childIndex;
    if (childIndex < INT_MAX) ++childIndex;
    pugi::xml_node child;
    if (previous == -1) {
        child = domNode(node).first_child();
    } else if (walkParent == node.get() && walkIndex == previous) {
        child = pugi::xml_node(walked).next_sibling(); // past the end stays past the end
    } else {
        int position = 0;
        for (pugi::xml_node candidate : domNode(node).children())
            if (position++ == childIndex) {
                child = candidate;
                break;
            }
    }
    walkParent = node.get();
    walked = child.internal_object();
    walkIndex = childIndex;
    return XMLNode(handleOn(node, child));
}

XMLNode XMLNode::selectSingleNode(const Str& path) const {
    requireNode(*this, "selectSingleNode");
    try {
        pugi::xpath_node found = domNode(node).select_node(path.c_str());
        return XMLNode(handleOn(node, found.node()));
    } catch (const pugi::xpath_exception&) {
        return XMLNode(); // a path the parser rejects selects nothing
    }
}

Str XMLNode::text() const {
    if (!node) return Str();
    return trimmedXmlSpace(characterData(domNode(node)));
}

Str XMLNode::name() const {
    if (!node) return Str();
    pugi::xml_node n = domNode(node);
    switch (n.type()) {
    case pugi::node_pcdata: return Str("#text");
    case pugi::node_cdata: return Str("#cdata-section");
    case pugi::node_comment: return Str("#comment");
    case pugi::node_document: return Str("#document");
    default: return Str(n.name()); // element tag or processing-instruction target
    }
}

bool XMLNode::isElement() const { return node && domNode(node).type() == pugi::node_element; }

XMLDoc::XMLDoc() = default;
XMLDoc::~XMLDoc() = default;

bool XMLDoc::load(const Str& fileName) {
    try {
        // An unreadable file leaves the text empty, and empty text does not parse.
        Str text;
        text.readFile(fileName);
        return loadXML(text);
    } catch (const std::exception&) {
        doc.reset();
        return false; // e.g. no memory for a huge file: still just "not loaded"
    }
}

bool XMLDoc::loadXML(const Str& text) {
    // Nodes handed out earlier keep the previous document alive; parse into a new one.
    doc.reset();
    // The bytes are read through the ANSI code page whatever the XML declaration
    // says; the round trip turns invalid bytes into U+FFFD.
    const std::string utf8 = platform::encodeAnsi(platform::decodeAnsi(text));
    if (utf8.find('\0') != std::string::npos) return false; // not a character XML allows
    auto parsed = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result = parsed->load_buffer(utf8.data(), utf8.size(), parseOptions, pugi::encoding_utf8);
    if (!result || !isSingleRootDocument(*parsed)) return false;
    doc = std::move(parsed);
    return true;
}

XMLElement XMLDoc::documentElement() const {
    if (!doc) return XMLElement();
    return XMLElement(handleOn(doc, doc->document_element()));
}

} // namespace KELMO
