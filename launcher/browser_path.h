// The browser's executable, taken from the command with which the system opens http addresses
// (the default value of HKEY_CLASSES_ROOT\http\shell\open\command, e.g.
// "C:\Program Files\Browser\browser.exe" "%1"). Pure text work: no file or registry is looked at,
// so a path is recognised by its shape alone.
//
// How the path is found:
//  * Quoted: when the text, after leading blanks (spaces, tabs), begins with '"', the path is
//    what follows that quote up to the next '"'; with no closing quote, up to the text's end.
//  * Unquoted: the path begins at the drive letter, the character before the first ':' of the
//    text; a later ':' (D:\Profiles, http://...) belongs to an argument and does not move it. A
//    ':' that is the text's first character begins the path itself. Without any ':' the
//    path begins at the first non-blank character.
//    The path ends after the three characters that follow the first '.' from its beginning that
//    is not inside a directory name, whatever those characters are ("C:\b.js -x" keeps the blank:
//    "C:\b.js "). A '.' is inside a directory name when a '\' follows it before the next blank
//    (space or tab), which keeps C:\Users\first.last\browser.exe whole. When fewer than three
//    characters follow that '.', the path runs to the text's end, or to a blank or '"' before it
//    ("C:\b.ex" stays whole). With no such '.', the path ends at the first blank after its
//    beginning, or at the text's end.
//  * A path that does not begin with a drive letter (A-Z, a-z) and ':' gives an empty result,
//    quoted or not: a bare, relative, environment-relative or network name (browser.exe,
//    %ProgramFiles%\b\browser.exe, \\server\b.exe) would be resolved against whatever the
//    current directory is, and a file planted there would be started. The system's command
//    always names its program by an absolute path.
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
