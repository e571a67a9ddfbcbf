#pragma once
// Writes a page table as C++: a header declaring its accessor and a source holding the constants.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::embed {

struct EmbeddedFile {
    std::string path;  // "/windows/overlay.html"
    std::vector<unsigned char> stored;
    std::size_t plain_size = 0;
};

struct PageScripts {
    std::string page_path;
    std::vector<std::string> hashes;
};

struct TableContents {
    std::vector<EmbeddedFile> files;       // sorted by path
    std::vector<std::string> global_hashes;
    std::vector<PageScripts> pages;        // sorted by page path, pages with inline scripts only
    std::vector<unsigned char> window_icon;
};

// `function` names the accessor `const vistrel::pages::PageTable& function()`.
std::string table_header(std::string_view function);
std::string table_source(const TableContents& table, std::string_view function, std::string_view header_include);

}  // namespace vistrel::embed
