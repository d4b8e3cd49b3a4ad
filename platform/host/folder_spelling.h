// One spelling of a folder, for comparing folders and for names made from them: absolute,
// without "." / ".." / links / a final slash. A folder that does not exist (yet) keeps the parts
// that do resolved and the rest as written.
#pragma once

#include <string>

namespace host {

std::string folderSpelling(const std::string& path);

}  // namespace host
