#pragma once
// WebKit links a speech voice library whose own data refers to its own symbols some 31,000
// times. The dynamic linker looks each of them up along the whole search list, where the voice
// comes fifty to eighty libraries in: a third of the linking work in each of the program's three
// processes, all of which run before a capture can be taken. Loaded first, the voice is found at
// once; no symbol binds elsewhere than before. Plain libc: the launcher links no desktop library.
#include <string>

namespace vistrel::shell::gtk {

// The library as the build found it; empty when it found none.
std::string library_loaded_first();

// Makes `library` load first in the program this process executes next and in everything that
// program starts. Does nothing when the user set LD_PRELOAD or the file cannot be read.
void load_first(const std::string& library);

// True when LD_PRELOAD is what `load_first(library)` set, not the user's.
bool loaded_first(const std::string& library);

}  // namespace vistrel::shell::gtk
