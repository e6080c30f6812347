/*
 * Parses SVG text into a Scene: a tree of elements whose items are child elements, poses and runs
 * of adjacent art, kept in document order. The ids of groups decide the structure, so
 * Reader::read() checks them first, then gathers the shared definitions into a prelude, and only
 * then descends from the <svg> through element(). Each run or pose becomes an SVG document of its
 * own, begun from that prelude and given the properties its group inherits. Input that breaks a
 * rule ends the read with a BakeError that names the file and, where known, the line and nearest
 * id.
 */
#include "document.hpp"

#include "error.hpp"
#include "numbers.hpp"
#include "style.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace qwel::bake {

namespace {

bool isNamed(pugi::xml_node node, std::string_view name) { return std::string_view(node.name()) == name; }

// Paint servers, clips and the like: referenced from elsewhere, they paint
// nothing where they are written and are copied into every run document.
bool isDefinition(pugi::xml_node node) {
    static const std::set<std::string_view> kNames = {
        "linearGradient", "radialGradient", "pattern", "clipPath", "mask", "filter", "marker", "symbol",
    };
    return kNames.count(node.name()) > 0;
}

// Nodes that paint nothing where they stand.
bool isNonRendering(pugi::xml_node node) {
    static const std::set<std::string_view> kNames = {"defs", "style", "title", "desc", "metadata", "script"};
    const std::string_view name = node.name();
    return kNames.count(name) > 0 || isDefinition(node) ||
           name.find(':') != std::string_view::npos;  // editor data such as sodipodi:namedview
}

std::string idOf(pugi::xml_node node) { return node.attribute("id").value(); }

struct PoseId {
    std::string owner;
    std::string number;  // the digits as written
};

// Splits at the last ".pose": "door.pose2" gives owner "door" and number "2". When anything but
// digits follows, as in "door.poseX", the group is no pose; it then counts as an element and is
// refused for the '.' in its name.
std::optional<PoseId> poseId(std::string_view id) {
    const auto at = id.rfind(".pose");
    if (at == std::string_view::npos) return std::nullopt;
    const auto digits = id.substr(at + 5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return PoseId{std::string(id.substr(0, at)), std::string(digits)};
}

bool isGroupWithId(pugi::xml_node node) { return isNamed(node, "g") && !idOf(node).empty(); }
bool isArtGroup(pugi::xml_node node) { return isGroupWithId(node) && idOf(node).starts_with("art-"); }
bool isPose(pugi::xml_node node) { return isGroupWithId(node) && poseId(idOf(node)); }
// The three predicates divide the groups that have an id: "art-" prefix, pose suffix, and
// everything else. A group without an id is plain art.
bool isElement(pugi::xml_node node) { return isGroupWithId(node) && !isArtGroup(node) && !isPose(node); }

// SVG's default white-space handling: newlines go, tabs become spaces, runs
// of spaces collapse and the ends are trimmed.
std::string collapseSpaces(const std::string& raw) {
    std::string out;
    for (char ch : raw) {
        if (ch == '\n' || ch == '\r') continue;
        if (ch == '\t') ch = ' ';
        if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += ch;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Joins text and CDATA in document order, descending into nested elements such as <tspan>;
// comments add nothing.
std::string textContent(pugi::xml_node node) {
    std::string out;
    for (auto child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            out += textContent(child);
    }
    return out;
}

class Reader {
public:
    Reader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

    Scene read() {
        // The encoding is fixed to UTF-8 so that the parser converts nothing and its offsets stay
        // valid in text_, where position() looks them up.
        const auto result = doc_.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            const auto [line, column] = position(static_cast<std::size_t>(result.offset));
            throw BakeError(file_ + ":" + std::to_string(line) + ":" + std::to_string(column) +
                            ": not well-formed XML: " + result.description());
        }
        const auto svg = doc_.document_element();
        if (!isNamed(svg, "svg")) fail(svg, "the document element is <" + std::string(svg.name()) + ">, not <svg>");

        checkIds(svg);
        // Has to come before element(), because newRun() starts each run document from the
        // prelude.
        buildPrelude(svg);

        Scene scene;
        std::tie(scene.width, scene.height) = designSize(svg);
        scene.root = element(svg, true);
        return scene;
    }

private:
    std::pair<int, int> position(std::size_t offset) const {
        offset = std::min(offset, text_.size());
        int line = 1, column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return {line, column};
    }

    // Gives a prefix such as "scene.svg:12: 'door': ". The id comes from the node or its closest
    // ancestor that has one; without any, file and line stand alone.
    std::string where(pugi::xml_node node) const {
        std::string out = file_;
        if (node.offset_debug() >= 0) out += ":" + std::to_string(position(static_cast<std::size_t>(node.offset_debug())).first);
        out += ": ";
        for (auto n = node; n && n.type() == pugi::node_element; n = n.parent())  // the nearest id names the place
            if (const auto id = idOf(n); !id.empty()) return out + "'" + id + "': ";
        return out;
    }

    [[noreturn]] void fail(pugi::xml_node node, const std::string& why) const { throw BakeError(where(node) + why); }

    // Covers the whole document, definitions included. Unique ids are what lets a pose be matched
    // to its owner by id, and what keeps two poses of one element from having the same number.
    void checkIds(pugi::xml_node svg) {
        std::map<std::string, pugi::xml_node> seen;
        auto visit = [&](pugi::xml_node node) {
            const auto id = idOf(node);
            if (id.empty()) return;
            if (id == RunDocument::kWrapperId) fail(node, "this id is reserved by the baker");
            // emplace leaves an existing entry as it is, so it->second is still the first node
            // with this id.
            if (auto [it, fresh] = seen.emplace(id, node); !fresh)
                fail(node, "duplicate id (first used at line " +
                               std::to_string(position(static_cast<std::size_t>(it->second.offset_debug())).first) +
                               ")");
        };
        auto walk = [&](auto&& self, pugi::xml_node node) -> void {
            visit(node);
            for (auto child : node.children())
                if (child.type() == pugi::node_element) self(self, child);
        };
        walk(walk, svg);
    }

    // The <svg> every run document starts from: the namespace declarations and
    // a copy of every definition, wherever it was written.
    void buildPrelude(pugi::xml_node svg) {
        auto root = prelude_.append_child("svg");
        for (auto attr : svg.attributes()) {
            const std::string_view name = attr.name();
            if (name == "xmlns" || name.starts_with("xmlns:")) root.append_attribute(attr.name()).set_value(attr.value());
        }
        if (!root.attribute("xmlns")) root.append_attribute("xmlns").set_value("http://www.w3.org/2000/svg");
        if (!root.attribute("xmlns:xlink"))
            root.append_attribute("xmlns:xlink").set_value("http://www.w3.org/1999/xlink");
        auto defs = root.append_child("defs");
        collectDefinitions(svg, root, defs);
    }

    // A definition is copied with its whole subtree and not searched further, so nothing inside it
    // is collected twice. Other nodes are descended into, which finds definitions written within
    // elements and art.
    void collectDefinitions(pugi::xml_node node, pugi::xml_node root, pugi::xml_node defs) {
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (isNamed(child, "defs")) {
                for (auto def : child.children()) defs.append_copy(def);
            } else if (isNamed(child, "style")) {
                // Placed just before <defs>, and so after the sheets already inserted; the style
                // sheets keep their document order, on which the cascade depends.
                root.insert_copy_before(child, defs);
            } else if (isDefinition(child)) {
                defs.append_copy(child);
            } else {
                collectDefinitions(child, root, defs);
            }
        }
    }

    // A viewBox takes precedence over width and height: "0 0 640 360" and "0,0,640,360" both give
    // 640 by 360. Without one, both lengths must be readable and above zero.
    std::pair<double, double> designSize(pugi::xml_node svg) const {
        if (auto viewBox = svg.attribute("viewBox")) {
            const std::string_view text = viewBox.value();
            std::vector<double> v;
            std::size_t pos = 0;
            for (;;) {
                while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
                    ++pos;
                if (pos >= text.size()) break;
                auto number = scanNumber(text, pos);
                if (!number) fail(svg, "unreadable viewBox \"" + std::string(text) + "\"");
                v.push_back(*number);
            }
            if (v.size() != 4 || !(v[2] > 0 && v[3] > 0)) fail(svg, "unreadable viewBox \"" + std::string(text) + "\"");
            if (v[0] != 0 || v[1] != 0) fail(svg, "the viewBox must start at 0 0: the design area's origin is the scene's");
            return {v[2], v[3]};
        }
        const auto w = parseLength(svg.attribute("width").value()), h = parseLength(svg.attribute("height").value());
        if (!w || !h || !(*w > 0 && *h > 0)) fail(svg, "give the <svg> a viewBox (or width and height in px)");
        return {*w, *h};
    }

    // A run is lifted out of its group, so what the owner and its ancestors would have passed down
    // has to be handed to it explicitly. Properties set on the art itself travel with its copy.
    std::unique_ptr<RunDocument> newRun(pugi::xml_node owner) const {
        auto run = std::make_unique<RunDocument>(prelude_.document_element());
        run->inherit(inheritedProperties(owner));
        return run;
    }

    // The first element or pose nested where only art may be.
    static pugi::xml_node strayElement(pugi::xml_node node) {
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element || isArtGroup(child) || isNonRendering(child)) continue;
            if (isGroupWithId(child)) return child;
            if (auto inner = strayElement(child)) return inner;
        }
        return {};
    }

    // Called for elements other than the root, so a transform, opacity or display on the <svg>
    // itself is not read here.
    void readAttributes(pugi::xml_node node, Element& e) const {
        if (auto transform = node.attribute("transform")) {
            try {
                e.transform = decompose(parseTransform(transform.value()));
            } catch (const BakeError& error) {
                // The parser's message has no position, so it is thrown again with the file, line
                // and id in front.
                fail(node, error.what());
            }
        }
        if (auto opacity = ownProperty(node, "opacity")) {
            std::string text = *opacity;
            const bool percent = !text.empty() && text.back() == '%';
            if (percent) text.pop_back();
            auto value = parseNumber(text);
            if (!value) fail(node, "unreadable opacity \"" + *opacity + "\"");
            // "50%" gives 0.5, and "150%" or "1.5" is cut to 1.
            e.alpha = std::clamp(percent ? *value / 100 : *value, 0.0, 1.0);
        }
        const auto display = ownProperty(node, "display");
        const auto visibility = ownProperty(node, "visibility");
        // A property that is not set is an empty optional, which equals none of these words, so
        // the element stays visible.
        e.visible = !(display == "none" || visibility == "hidden" || visibility == "collapse");
    }

    // Decides whether a group is a text field: exactly one <text> and, beside it, only title, desc
    // or metadata. A second <text> or any other child element gives nothing, and the group is then
    // read as ordinary art.
    std::optional<pugi::xml_node> onlyText(pugi::xml_node g) const {
        pugi::xml_node text;
        for (auto child : g.children()) {
            if (child.type() != pugi::node_element) continue;
            if (isNamed(child, "title") || isNamed(child, "desc") || isNamed(child, "metadata")) continue;
            if (!isNamed(child, "text") || text) return std::nullopt;
            text = child;
        }
        if (!text) return std::nullopt;
        return text;
    }

    TextField textField(pugi::xml_node text) const {
        TextField t;
        t.value = collapseSpaces(textContent(text));

        auto firstNumber = [](pugi::xml_attribute attr) -> std::optional<double> {
            std::string_view list = attr.value();
            std::size_t pos = 0;
            while (pos < list.size() && std::isspace(static_cast<unsigned char>(list[pos]))) ++pos;
            return scanNumber(list, pos);
        };
        // Looks on the <text> first and then on its first <tspan>. Of a list such as "10 20 30"
        // only the first number counts, and an attribute found on neither gives 0.
        auto coordinate = [&](const char* name) -> double {
            for (auto node : {text, text.child("tspan")})
                if (auto attr = node.attribute(name)) {
                    auto v = firstNumber(attr);
                    if (!v) fail(text, std::string("unreadable text ") + name + " \"" + attr.value() + "\"");
                    return *v;
                }
            return 0;
        };
        t.x = coordinate("x");
        t.y = coordinate("y");
        if (auto transform = text.attribute("transform")) {
            Matrix m;
            try {
                m = parseTransform(transform.value());
            } catch (const BakeError& error) {
                fail(text, error.what());
            }
            if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1)
                fail(text, "a text field's <text> may only be translated; rotate or scale its element instead");
            // The translation is folded into the position: x="10" under translate(5,3) ends at x =
            // 15. No other part of the matrix has a place in the field, hence the check above.
            t.x += m.e;
            t.y += m.f;
        }

        if (auto size = inheritedProperty(text, "font-size")) {
            auto v = parseLength(*size);
            if (!v || !(*v > 0)) fail(text, "text font-size must be a length in px, not \"" + *size + "\"");
            t.fontSize = *v;
        }
        // Text is not rasterised, so its fill has to be one colour; a gradient reference is
        // refused. Black is SVG's initial value.
        const auto fill = inheritedProperty(text, "fill").value_or("black");
        if (auto colour = parseColour(fill))
            t.fill = *colour;
        else
            fail(text, "text fill must be a plain colour, not \"" + fill + "\"");
        if (auto stroke = inheritedProperty(text, "stroke"); stroke && *stroke != "none") {
            t.stroke = parseColour(*stroke);
            if (!t.stroke) fail(text, "text stroke must be a plain colour or none, not \"" + *stroke + "\"");
            // SVG's initial stroke width, kept unless one is inherited. An explicit 0 is accepted.
            t.strokeWidth = 1;
            if (auto width = inheritedProperty(text, "stroke-width")) {
                auto v = parseLength(*width);
                if (!v || *v < 0) fail(text, "unreadable text stroke-width \"" + *width + "\"");
                t.strokeWidth = *v;
            }
        }
        t.anchor = inheritedProperty(text, "text-anchor").value_or("start");
        if (t.anchor != "start" && t.anchor != "middle" && t.anchor != "end")
            fail(text, "text-anchor must be start, middle or end, not \"" + t.anchor + "\"");
        t.family = inheritedProperty(text, "font-family").value_or("sans-serif");
        const auto weight = inheritedProperty(text, "font-weight").value_or("normal");
        // "lighter" and "bolder" map to fixed weights without regard to the parent's weight. A
        // fractional number is cut, so 550.7 becomes 550.
        if (weight == "normal" || weight == "lighter")
            t.weight = 400;
        else if (weight == "bold" || weight == "bolder")
            t.weight = 700;
        else if (auto v = parseNumber(weight); v && *v >= 1 && *v <= 1000)
            t.weight = static_cast<int>(*v);
        else
            fail(text, "unreadable font-weight \"" + weight + "\"");
        return t;
    }

    // "left--door" is named "door" and "a--b--c" is named "c". Ids must be unique in the whole
    // document but names only among siblings, so the prefix lets two parents each have a "door".
    // An id ending in "--" gives an empty name, which element() refuses.
    static std::string nameOf(const std::string& id) {
        const auto cut = id.rfind("--");
        return cut == std::string::npos ? id : id.substr(cut + 2);
    }

    // Reads one group and, by recursion, the elements below it. A text field returns early and has
    // no items or poses. The root skips that test, so a lone <text> directly under <svg> is art.
    std::unique_ptr<Element> element(pugi::xml_node g, bool isRoot) {
        auto e = std::make_unique<Element>();
        e->id = idOf(g);
        if (isRoot) {
            e->name = std::string(kRootName);
            if (e->id.empty()) e->id = e->name;
        } else {
            e->name = nameOf(e->id);
            if (e->name.empty()) fail(g, "the name after '--' is empty");
            if (e->name.find('.') != std::string::npos)
                fail(g, "element names may not contain '.' (it separates the names of a path)");
            readAttributes(g, *e);
        }

        if (!isRoot) {
            if (auto text = onlyText(g)) {
                e->text = textField(*text);
                return e;
            }
        }

        std::set<std::string> names;
        std::map<int, pugi::xml_node> poses;
        std::unique_ptr<RunDocument> run;
        pugi::xml_node runStart;
        // Closes the open run, if there is one, as an art item. It has to run before a pose or
        // element item is pushed and once after the loop; otherwise art would land behind things
        // drawn after it, or the last run would be lost.
        auto flush = [&] {
            if (!run) return;
            Item item;
            item.art.label = where(runStart) + "art";
            item.art.svg = std::move(run);
            e->items.push_back(std::move(item));
            run.reset();
        };

        for (auto child : g.children()) {
            // Skipped without a flush, so a <defs> or <title> between two shapes does not split
            // their run.
            if (child.type() != pugi::node_element || isNonRendering(child)) continue;
            if (isPose(child)) {
                const auto pose = *poseId(idOf(child));
                // Compared with the full id, not the name: the poses of "left--door" are
                // "left--door.pose1" and so on.
                if (pose.owner != e->id)
                    fail(child, "a pose must be a direct child of its element '" + pose.owner + "'");
                // Also refuses 0 itself. As "pose02" cannot stand beside "pose2", different ids of
                // one owner mean different numbers.
                if (pose.number.front() == '0')
                    fail(child, "poses are numbered from 1, without leading zeros");
                int n = 0;
                // The digits are known to be valid, so what stoi can still throw is that the value
                // does not fit an int.
                try {
                    n = std::stoi(pose.number);
                } catch (const std::exception&) {
                    fail(child, "pose number out of range");
                }
                if (auto stray = strayElement(child))
                    fail(stray, "a pose holds art only; this group is inside pose '" + idOf(child) +
                                    "' (move it out, or start its id with art-)");
                poses[n] = child;
                flush();
                Item item;
                item.art.pose = n;
                item.art.label = where(child) + "pose " + std::to_string(n);
                item.art.svg = newRun(g);
                item.art.svg->append(child, true);
                e->items.push_back(std::move(item));
            } else if (isElement(child)) {
                flush();
                auto sub = element(child, false);
                if (!names.insert(sub->name).second)
                    fail(child, "another child of '" + e->id + "' is already named '" + sub->name + "'");
                Item item;
                item.element = std::move(sub);
                e->items.push_back(std::move(item));
            } else {
                if (!isArtGroup(child))
                    if (auto stray = strayElement(child))
                        fail(stray, "an element must be a direct child of an element, not nested in art "
                                    "(give the enclosing group an id, or start this id with art-)");
                // Neighbouring art shares one run document and therefore one raster; the first
                // child of the run supplies the place named in its label.
                if (!run) {
                    run = newRun(g);
                    runStart = child;
                }
                run->append(child);
            }
        }
        flush();

        e->poses = static_cast<int>(poses.size());
        // The numbers are distinct and at least 1, so they have no gap exactly when the largest
        // equals their count. Poses 1, 2 and 4 make a count of 3 against a largest of 4 and are
        // refused.
        if (!poses.empty() && poses.rbegin()->first != e->poses) {
            std::string found;
            for (const auto& [n, node] : poses) found += (found.empty() ? "" : ", ") + std::to_string(n);
            fail(g, "poses must be numbered 1.." + std::to_string(e->poses) + " without gaps; found " + found);
        }
        return e;
    }

    // A view, not a copy: the caller's text must outlive the Reader, since position() counts
    // through it for each message.
    std::string_view text_;
    std::string file_;
    pugi::xml_document doc_;
    pugi::xml_document prelude_;
};

}  // namespace

Scene readScene(std::string_view svgText, const std::string& file) { return Reader(svgText, file).read(); }

}  // namespace qwel::bake
