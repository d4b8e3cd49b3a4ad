// The browser's executable, taken from the command with which the system opens http addresses
// (the default value of HKEY_CLASSES_ROOT\http\shell\open\command, e.g.
// "C:\Program Files\Browser\browser.exe" "%1"). Pure text work: no file or registry is looked at,
// so a path is recognised by its shape alone.
//
// How the path is found:
//  * Quoted: when the text, after leading blanks (spaces, tabs), begins with '"', the path is
//    what follows that quote up to the next '"'; with no closing quote, up to the text's end.
//  * Unquoted: the path begins at the drive letter, the character before the first ':' of the
//    first word (from the first non-blank character to the next blank). A ':' further on belongs
//    to an argument (D:\Profiles, http://...) and does not move the beginning. When that first
//    ':' is the word's first character, the path begins at the ':' itself. Without a ':' in the
//    first word the path begins at the first non-blank character: a bare or environment-relative
//    name (browser.exe, %ProgramFiles%\b\browser.exe) that the system may still resolve.
//    The path ends after the extension of the first '.' from its beginning that is not inside a
//    directory name: the '.' and up to three characters after it, fewer when a blank, a '"' or
//    the text's end comes first (so "C:\b.html" gives "C:\b.htm", "C:\b.js -x" gives "C:\b.js").
//    A '.' is inside a directory name when a '\' or '/' follows it before the next blank, which
//    keeps C:\Users\first.last\browser.exe whole. With no such '.', the path ends at the first
//    blank after its beginning, or at the text's end.
//  * A path that does not fit (500 bytes or more) gives an empty result rather than a shortened
//    one: a cut path could name some other, existing file, and the caller must not start that.
//  * Empty text, or text of blanks only, gives an empty result; so does a null commandText.
//
// The whole text is scanned however long it is; only the result is bounded. BrowserPath always
// receives a NUL within its first BrowserPathSize bytes and nothing beyond them is written; the
// text itself is only read. A null BrowserPath makes the call do nothing.
#pragma once

#include <cstddef>

constexpr std::size_t BrowserPathSize = 500;

// commandText: NUL-terminated 8-bit text. BrowserPath: a writable buffer of BrowserPathSize bytes.
void ExtractBrowserPath(const char* commandText, char* BrowserPath);
