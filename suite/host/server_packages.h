#pragma once
// The server's package directories as the host sees them: the file list a module asks for
// before it loads a library from there, and the archives an installation keeps there.
#include <string>
#include <vector>

namespace velhost {

// One entry per asked file name that has an archive NAME.zip in a package directory of the
// server installation (VantrelS.ini's [WorkDLLPath], else ServerPath + "S_PKG/"), the first
// directory that has one: "<Modify>YYYY-MM-DD HH:MM:SS</Modify><Path>DIR/NAME</Path>", the
// archive's modification time in UTC and the file's path on the server. Names with a
// separator or ".." are not looked up.
std::string FileListEntries(const std::vector<std::string>& names);

// The archive's modification time in the file list's layout; empty when it cannot be read.
std::string ModifyText(const std::string& file);

// A zip archive holding `file` under its own name. False with the reason in `error`.
bool MakePackageArchive(const std::string& file, const std::string& archive, std::string& error);

}  // namespace velhost
