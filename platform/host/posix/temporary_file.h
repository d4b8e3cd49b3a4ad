// The temporary a file is written as before it is renamed into place: "<name>.tmp-XXXXXX" in the
// file's own folder, made exclusively (mkostemp, 0600). A process killed before the rename leaves
// it behind; the next writer of that file, holding the file's lock, removes it.
#pragma once

#include <string>

namespace host::posix {

// The descriptor (close-on-exec) and sets `temporary` to its path; -1 with errno on failure.
int createTemporaryFor(const std::string& path, std::string& temporary);

// Removes the temporaries of `path` that writers left; the caller holds the lock that writers of
// `path` hold, so none of them is still being written.
void removeStaleTemporaries(const std::string& path);

// Removes "<name>.new-<process id>" files of `path`: what earlier versions made a new file of the
// prefix as, left by one that was killed. Nothing makes them any more.
void removeEarlierVersionsTemporaries(const std::string& path);

}  // namespace host::posix
