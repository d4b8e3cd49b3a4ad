// From a resource script to the binary resources, laid out as the platform's own resource
// compiler lays them out, and from those to a C++ source that holds them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rescomp {

// A resource type or name: a number, or an upper-cased text.
struct NameOrId {
    std::uint16_t id = 0;
    std::string text;
    bool isId() const { return text.empty(); }
};

struct Resource {
    NameOrId type;
    NameOrId name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

struct Compiled {
    std::vector<Resource> resources;
    std::vector<std::filesystem::path> dependencies;  // headers and files the script names
};

// Throws Error with the script's file and line.
Compiled compile(const std::filesystem::path& script,
                 const std::vector<std::filesystem::path>& includeDirs);

// A C++ source defining `const win32::ResourceModule& <function>()` over the resources.
std::string generateSource(const Compiled& compiled, const std::string& function,
                           const std::string& scriptName);

}  // namespace rescomp
