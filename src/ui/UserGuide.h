// Help and feedback: the manual laid beside the program and the maker's
// support forum, both opened with the desktop's own handler.
#pragma once

#include <QString>

namespace tavrisk {

// "manual.pdf" in the current directory, which is the program's directory.
void openManual();

// `url` as a user would type it ("forum.example.org/x" works too); only a
// web address is opened.
void openSupportForum(const QString& url);

}  // namespace tavrisk
