#include "core/json.hpp"
#include "platform/windows/page_bridge_script.hpp"

namespace orvane::windows {

std::string for_shell_documents(std::string_view source, std::string_view origin)
{
    std::string wrapped = "if (window === window.top && window.location.origin === ";
    wrapped += Json(std::string(origin)).dump();
    wrapped += ") {\n";
    wrapped += source;
    wrapped += "\n}\n";
    return wrapped;
}

} // namespace orvane::windows
