/*
 * Builds one SVG document by filling a template's marked groups with copies of scene elements.
 * Both texts are parsed into trees, the scene's definitions are merged into a new <defs> at the
 * head of the template, and then each placeholder gets its copy, which its <set> children alter
 * before they are removed. The scene tree is only read, so several placeholders can copy the same
 * element. Tints add filters to that same <defs>, which is why it is handed down to the helpers.
 */
#include "compose.hpp"

#include <pugixml.hpp>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qwel::share {

namespace {

pugi::xml_document parse(std::string_view text, const char* what) {
    pugi::xml_document doc;
    // The extra flag keeps text made of white space alone when it is its element's only child,
    // such as a <tspan> holding one space. Indentation between elements is still dropped.
    const auto result = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) throw ComposeError(std::string(what) + ": not well-formed XML (" + result.description() + ")");
    return doc;
}

// Searches below root but does not test root itself, so applySet compares the copy's own id first.
// Gives an empty node when nothing matches.
pugi::xml_node byId(pugi::xml_node root, const std::string& id) {
    return root.find_node([&](pugi::xml_node n) { return n.type() == pugi::node_element && id == n.attribute("id").value(); });
}

void setStyleDisplay(pugi::xml_node n, bool shown) {
    if (!n.attribute("display")) n.append_attribute("display");
    n.attribute("display").set_value(shown ? "inline" : "none");
}

// Shows pose N of the element with this id inside the copy, hides its others.
void showPose(pugi::xml_node element, const std::string& id, int pose) {
    const std::string prefix = id + ".pose";
    int count = 0;
    bool found = false;
    for (pugi::xml_node c : element.children("g")) {
        const std::string cid = c.attribute("id").value();
        if (cid.rfind(prefix, 0) != 0) continue;
        ++count;
        // The prefix only picks candidates; comparing the full id keeps pose 1 from also showing
        // "bocca.pose10".
        const bool shown = cid == prefix + std::to_string(pose);
        found = found || shown;
        setStyleDisplay(c, shown);
    }
    if (!found)
        throw ComposeError("element '" + id + "' has no pose " + std::to_string(pose) + " (it has " +
                           std::to_string(count) + ")");
}

// The runtime's tint multiplies the colour into white art; an feColorMatrix
// does the same to the copy.
std::string tintFilter(pugi::xml_node defs, const std::string& id, const std::string& colour) {
    static const std::regex hex("#([0-9a-fA-F]{6})");
    std::smatch m;
    if (!std::regex_match(colour, m, hex)) throw ComposeError("tint of '" + id + "' is not #RRGGBB: " + colour);
    const auto rgb = static_cast<unsigned>(std::stoul(m[1].str(), nullptr, 16));
    // Scales one byte to 0..1: #5cff7a gives 92/255 = 0.361, 1 and 122/255 = 0.478.
    auto channel = [rgb](int shift) { return static_cast<double>((rgb >> shift) & 255U) / 255.0; };
    const double r = channel(16), g = channel(8), b = channel(0);
    char matrix[160];
    // One row per output channel, red to alpha, with the factors on the diagonal. The last row
    // passes alpha through, so the art keeps its outline.
    std::snprintf(matrix, sizeof matrix, "%.6f 0 0 0 0  0 %.6f 0 0 0  0 0 %.6f 0 0  0 0 0 1 0", r, g, b);
    // Numbered by the filters already in defs, the scene's included. Since defs only grows, two
    // tints never get the same number.
    const std::string filterId = "share-tint-" + std::to_string(defs.select_nodes("filter").size());
    pugi::xml_node f = defs.append_child("filter");
    f.append_attribute("id") = filterId.c_str();
    // SVG filters compute in linear light by default, which would give other colours than
    // multiplying the sRGB values.
    f.append_attribute("color-interpolation-filters") = "sRGB";
    f.append_attribute("x") = "-0.1";
    f.append_attribute("y") = "-0.1";
    f.append_attribute("width") = "1.2";
    f.append_attribute("height") = "1.2";
    pugi::xml_node cm = f.append_child("feColorMatrix");
    cm.append_attribute("type") = "matrix";
    cm.append_attribute("values") = matrix;
    return filterId;
}

void applySet(pugi::xml_node copy, pugi::xml_node set, pugi::xml_node defs, const std::string& from) {
    const std::string ref = set.attribute("ref").value();
    if (ref.empty()) throw ComposeError("a <set> in '" + from + "' has no ref");
    pugi::xml_node target = copy.attribute("id").value() == ref ? copy : byId(copy, ref);
    if (!target) throw ComposeError("'" + from + "' holds no element '" + ref + "'");
    // The pose must be set before the tint: the tint's wrapper moves the pose groups one level
    // down, and showPose looks only at direct children.
    if (auto pose = set.attribute("pose")) showPose(target, ref, pose.as_int());
    if (auto transform = set.attribute("transform")) {
        if (!target.attribute("transform")) target.append_attribute("transform");
        target.attribute("transform").set_value(transform.value());
    }
    if (auto display = set.attribute("display")) {
        if (!target.attribute("display")) target.append_attribute("display");
        target.attribute("display").set_value(display.value());
    }
    if (auto tint = set.attribute("tint")) {
        const std::string filterId = tintFilter(defs, ref, tint.value());
        // Wrap the target's content, so the filter does not fight a filter of its own.
        pugi::xml_node wrapper = target.prepend_child("g");
        // The wrapper stands first, so taking its next sibling until none is left keeps the
        // content in drawing order.
        wrapper.append_attribute("filter") = ("url(#" + filterId + ")").c_str();
        while (wrapper.next_sibling()) wrapper.append_move(wrapper.next_sibling());
    }
}

}  // namespace

std::string compose(std::string_view templateSvg, std::string_view sceneSvg) {
    pugi::xml_document out = parse(templateSvg, "the share template");
    const pugi::xml_document scene = parse(sceneSvg, "the scene");
    pugi::xml_node svg = out.child("svg");
    if (!svg) throw ComposeError("the share template: the root is not <svg>");

    // The scene's definitions first, so the template's own may follow them.
    pugi::xml_node defs = svg.prepend_child("defs");
    for (pugi::xml_node d : scene.child("svg").children("defs"))
        for (pugi::xml_node c : d.children()) defs.append_copy(c);

    // Collected before anything is copied, so groups that arrive inside a copy are not taken for
    // placeholders.
    std::vector<pugi::xml_node> placeholders;
    for (pugi::xpath_node n : svg.select_nodes("//g[@data-from]")) placeholders.push_back(n.node());
    for (pugi::xml_node ph : placeholders) {
        const std::string from = ph.attribute("data-from").value();
        const pugi::xml_node source = byId(scene.child("svg"), from);
        if (!source) throw ComposeError("the scene has no element '" + from + "'");
        // The handles are gathered first because the loop below removes these nodes from ph while
        // it works through them.
        std::vector<pugi::xml_node> sets;
        for (pugi::xml_node s : ph.children("set")) sets.push_back(s);
        pugi::xml_node copy = ph.append_copy(source);
        for (pugi::xml_node s : sets) {
            applySet(copy, s, defs, from);
            ph.remove_child(s);
        }
        ph.remove_attribute("data-from");
    }

    std::ostringstream text;
    out.save(text, "  ", pugi::format_default | pugi::format_no_declaration);
    return text.str();
}

}  // namespace qwel::share
