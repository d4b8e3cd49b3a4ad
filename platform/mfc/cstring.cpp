/*
 * Holds the CString parts that need no template: lending out the text's own storage for writing,
 * and recording Format calls in the class library's journal during a run.
 */
#include "mfc/cstring.h"

#include <algorithm>
#include <cstring>

#include "classlib/run.h"

LPSTR CString::GetBuffer(int minLength) {
    const std::size_t wanted = static_cast<std::size_t>(minLength > 0 ? minLength : 0);
    if (text_.size() < wanted) text_.resize(wanted);
    return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
    // After GetBuffer(5) on "ab" the size is 5; strlen finds 2 and the padding goes. A newLength
    // beyond the size is cut to it.
    const std::size_t length = newLength < 0 ? std::strlen(text_.c_str()) : static_cast<std::size_t>(newLength);
    text_.resize(std::min(length, text_.size()));
}

std::string CString::quoted(LPCSTR text) { return classlib::journalText(text); }

void CString::journalFormat(LPCSTR format, std::vector<std::string> args) {
    if (!classlib::inRun()) return;
    std::string line = "CString::Format(" + classlib::journalText(format);
    for (auto& arg : args) line += ", " + arg;
    classlib::journalLine(line + ")");
}
