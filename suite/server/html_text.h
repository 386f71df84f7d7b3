#pragma once
// Text set into an HTML page or an SVG drawing: the characters markup gives a meaning
// (& < > " ') become their entities, so a text can neither end its element nor its attribute.
#include <string>

namespace velserver {

std::string HtmlText(const std::string& text);

}  // namespace velserver
