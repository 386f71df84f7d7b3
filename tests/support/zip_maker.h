#pragma once
// Real zip archives for tests, written with libzip: plain entries, directories, symbolic
// links (a Unix entry whose content is the link target) and names no archiver should make.
#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace veltest {

struct ZipEntry {
    std::string name;
    std::string content;
    bool link = false;  // content is the link's target
};

inline void MakeZip(const std::string& archive, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) throw std::runtime_error("cannot create " + archive);
    for (const ZipEntry& e : entries) {
        zip_int64_t index;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
            index = src ? zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW) : -1;
            if (index < 0 && src) zip_source_free(src);
        }
        if (index < 0) throw std::runtime_error(std::string("cannot add ") + e.name + ": " + zip_strerror(za));
        if (e.link)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(za) != 0) {
        std::string reason = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("cannot write " + archive + ": " + reason);
    }
}

}  // namespace veltest
