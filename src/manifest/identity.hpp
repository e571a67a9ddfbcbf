#pragma once
// Who the application is. kVersion is the one version text of the program: the manifest,
// get_version, the update check and the start-up log all read it.
#include <string_view>

namespace vistrel::manifest {

inline constexpr std::string_view kProductName = "Vistrel";
inline constexpr std::string_view kVersion = "1.2.0";
inline constexpr std::string_view kIdentifier = "com.vistrel.desktop";
inline constexpr std::string_view kDescription = "Vistrel \xE2\x80\x94 captura, anota e compartilha screenshots";
inline constexpr std::string_view kAuthors = "";
inline constexpr std::string_view kPackageName = "vistrel";

}  // namespace vistrel::manifest
