// One art run as a standalone SVG document: copies of the scene's definitions
// and a wrapper group holding copies of the run's nodes. The wrapper sits in
// root user space, which is the element's local space, so whatever librsvg
// measures or paints here is already in element-local units.
#pragma once

#include "rect.hpp"
#include "style.hpp"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace qwel::bake {

class RunDocument {
public:
    static constexpr std::string_view kWrapperId = "qwel-bake-run";

    // prelude: an <svg> element carrying the namespace declarations and the
    // scene's definitions (<defs>, <style>); it is copied.
    explicit RunDocument(pugi::xml_node prelude);

    // Properties the run's nodes inherit from their element and its ancestors.
    void inherit(const Declarations& properties);

    // Appends a copy of node. With shown, the copy drops its own display and
    // visibility (a pose hidden in the drawing is still baked).
    void append(pugi::xml_node node, bool shown = false);

    bool empty() const { return !wrapper_.first_child(); }

    // Whether the run holds text, itself or through a <use> when the
    // definitions hold text. Text is laid out by Pango, which cannot be
    // measured at large magnifications.
    bool mayHoldText() const { return mayHoldText_; }

    // The document with the given root viewBox and size, and a transform on
    // the wrapper (empty for none).
    std::string text(const Rect& viewBox, double width, double height, const std::string& wrapperTransform = {});

private:
    std::unique_ptr<pugi::xml_document> doc_;
    pugi::xml_node root_, wrapper_;
    bool definitionsHoldText_ = false;
    bool mayHoldText_ = false;
};

}  // namespace qwel::bake
