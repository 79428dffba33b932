/*
 * Replaces each byte outside ASCII letters, digits and underscore by an underscore, so "a b-1"
 * becomes "a_b_1"; empty text becomes "row".
 */
#include <vexil/testing/row_name.h>

namespace vexil::testing {

std::string sanitizeRowName(std::string_view text)
{
    std::string name;
    name.reserve(text.size());
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        name.push_back(plain ? c : '_');
    }
    return name.empty() ? std::string("row") : name;
}

}  // namespace vexil::testing
