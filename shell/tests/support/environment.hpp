#pragma once

#include <cstdlib>
#include <string>

namespace orvane::testing {

// Sets or removes a variable of this process's environment, as getenv then sees it.
inline void set_environment(const std::string& name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_environment(const std::string& name)
{
#ifdef _WIN32
    _putenv_s(name.c_str(), ""); // an empty value removes the variable
#else
    ::unsetenv(name.c_str());
#endif
}

} // namespace orvane::testing
