#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Committed files of the project under Wine: TEVRIN_SOURCE_DIR (set by
// ctest) is a path of the Linux host, which Wine shows as drive Z:.
inline std::string readSourceFile(const std::string& relative)
{
    const char* root = std::getenv("TEVRIN_SOURCE_DIR");
    if (root == nullptr)
        return {};
    std::ifstream in("Z:" + std::string(root) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
