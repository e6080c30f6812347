/*
 * Builds one SVG document in memory and serialises it on demand for measuring and rendering. The
 * constructor copies the definitions and adds an empty wrapper group; inherit and append then fill
 * that group, and text writes the view settings and returns the markup. The document is kept
 * between calls, so each text call replaces the settings of the one before.
 */
#include "run_document.hpp"

#include <sstream>

namespace qwel::bake {

namespace {

// The classic locale guarantees a dot as decimal separator, and 17 digits let a double survive the
// round trip.
std::string number(double v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << v;
    return out.str();
}

// Reuses an existing attribute, since appending a second one of the same name would make the XML
// malformed.
void setAttribute(pugi::xml_node node, const char* name, const std::string& value) {
    auto attr = node.attribute(name);
    if (!attr) attr = node.append_attribute(name);
    attr.set_value(value.c_str());
}

}  // namespace

namespace {
bool isText(pugi::xml_node n) { return std::string_view(n.name()) == "text"; }
bool isUse(pugi::xml_node n) { return std::string_view(n.name()) == "use"; }
}  // namespace

RunDocument::RunDocument(pugi::xml_node prelude) : doc_(std::make_unique<pugi::xml_document>()) {
    root_ = doc_->append_copy(prelude);
    // Searched before the wrapper exists, so only the definitions are considered.
    definitionsHoldText_ = static_cast<bool>(root_.find_node(isText));
    wrapper_ = root_.append_child("g");
    wrapper_.append_attribute("id").set_value(std::string(kWrapperId).c_str());
}

// Set on the wrapper rather than on the nodes, so a node's own value still overrides the inherited
// one.
void RunDocument::inherit(const Declarations& properties) {
    for (const auto& [name, value] : properties) setAttribute(wrapper_, name.c_str(), value);
}

void RunDocument::append(pugi::xml_node node, bool shown) {
    auto copy = wrapper_.append_copy(node);
    if (shown) {
        // Both the attributes and the style declarations have to go, as either form alone could
        // keep the copy hidden.
        copy.remove_attribute("display");
        copy.remove_attribute("visibility");
        if (auto style = copy.attribute("style")) {
            const auto rest = styleWithout(style.value(), {"display", "visibility"});
            if (rest.empty())
                copy.remove_attribute(style);
            else
                style.set_value(rest.c_str());
        }
    }
    // find_node looks only at descendants, so the copy itself is tested separately.
    if (isText(copy) || copy.find_node(isText)) mayHoldText_ = true;
    if (definitionsHoldText_ && (isUse(copy) || copy.find_node(isUse))) mayHoldText_ = true;
}

std::string RunDocument::text(const Rect& viewBox, double width, double height, const std::string& wrapperTransform) {
    setAttribute(root_, "width", number(width));
    setAttribute(root_, "height", number(height));
    setAttribute(root_, "viewBox",
                 number(viewBox.x) + " " + number(viewBox.y) + " " + number(viewBox.w) + " " + number(viewBox.h));
    // The transform left by an earlier measuring call must be removed, or the next render would be
    // magnified and shifted.
    if (wrapperTransform.empty())
        wrapper_.remove_attribute("transform");
    else
        setAttribute(wrapper_, "transform", wrapperTransform);
    std::ostringstream out;
    // Raw output adds no indentation, which could otherwise show up as spaces inside text.
    doc_->save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

}  // namespace qwel::bake
