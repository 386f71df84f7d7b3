/*
 * Finds package archives in the server installation's package directories and formats their
 * modification times for the module's file list. It also builds single-file zip archives with
 * libzip. FileListEntries reads the directories from the server configuration and tests NAME.zip
 * in each through ModifyText. MakePackageArchive stands apart from the other two.
 */
#include "suite/host/server_packages.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "runtime/vantrel_ini.h"

namespace velhost {

std::string ModifyText(const std::string& file) {
    struct stat st {};
    // A missing path, or one that is not a regular file such as a directory, gives the empty text,
    // which FileListEntries reads as absent.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    std::tm tm{};
    // Converted as UTC, so the text is the same whatever the host's time zone.
    gmtime_r(&st.st_mtime, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string FileListEntries(const std::vector<std::string>& names) {
    std::vector<std::string> directories;
    vel::TVantrelIniS().CopyWorkDLLPath(directories);
    std::string answer;
    for (const std::string& name : names) {
        // Names that could point outside a directory get no entry, so the answer may hold fewer
        // entries than names asked.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") continue;
        for (const std::string& dir : directories) {
            std::string path = vel::IncludeTrailingSeparator(dir) + name;
            std::string modify = ModifyText(path + ".zip");
            if (modify.empty()) continue;
            answer += "<Modify>" + modify + "</Modify><Path>" + path + "</Path>";
            // Only the first directory, in configuration order, that holds the archive counts.
            break;
        }
    }
    return answer;
}

bool MakePackageArchive(const std::string& file, const std::string& archive, std::string& error) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        error = "cannot create " + archive;
        return false;
    }
    zip_source_t* source = zip_source_file(za, file.c_str(), 0, -1);
    std::string name = std::filesystem::path(file).filename().string();
    // On a failed add, the source still belongs to the caller and must be freed here.
    if (!source || zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source) zip_source_free(source);
        error = std::string("cannot add ") + file + ": " + zip_strerror(za);
        // Closes the archive without writing it.
        zip_discard(za);
        return false;
    }
    if (zip_close(za) != 0) {
        error = std::string("cannot write ") + archive + ": " + zip_strerror(za);
        zip_discard(za);
        return false;
    }
    return true;
}

}  // namespace velhost
