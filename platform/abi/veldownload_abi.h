/* The download library: compares, fetches and unpacks module archives for the self-update.
 *
 * Loaded by name ("VelDownLoad.dll" names VelDownLoad.so). Texts are zero-terminated byte
 * strings; every export answers a boolean. Error texts go into a caller's buffer of
 * VELDL_ERROR_SIZE bytes, always zero-terminated (cut when longer).
 *
 * The modification text of a file-list entry is the archive's modification time in UTC,
 * "YYYY-MM-DD HH:MM:SS"; a plain count of seconds since 1970-01-01 UTC is read as well.
 *
 * Only the first three exports do work; the others exist for callers that look them up and
 * answer false. */
#ifndef VELDOWNLOAD_ABI_H
#define VELDOWNLOAD_ABI_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VELDL_ERROR_SIZE 256

/* True when `localFile` must be fetched anew: it is missing, or its modification time is
 * before `modifyText`. A modification text that does not read as a time gives true only
 * for a missing file. */
typedef bool (*CompareFileToDownProc)(const char* modifyText, const char* localFile);

/* Copies `source` (a file path, or a file://, http:// or https:// address) to `destination`.
 * `timeoutText` is the longest the whole transfer may take, in whole seconds ("60").
 * The destination is created exclusively: a stale file (or link) of that name is removed
 * first, never followed; a partial copy is removed again on failure. `reserved`, `user`,
 * `extra`, `status1`, `status2` and `flags` are accepted and not used. */
typedef bool (*VelDownLoadFileExProc)(void* reserved, const char* extra, const char* user, const char* timeoutText,
                                      const char* source, const char* destination, int32_t* status1,
                                      char* errorText, int32_t* status2, uint8_t flags);

/* Unpacks every file of the zip archive into `targetDirectory` (created when missing). The
 * archive is untrusted: an entry with an absolute name, a ".." component or a symbolic link
 * is refused before anything is written; each file is written to a temporary name in its
 * directory and renamed into place, so a library another process has mapped keeps its old
 * pages. `status` is accepted and not used. */
typedef bool (*UnZipFilesOrDirProc)(const char* archive, const char* targetDirectory, char* errorText,
                                    int32_t* status);

/* The further exports: present, answering false. */
typedef bool (*VelDownLoadUnusedProc)(void);

#ifdef __cplusplus
}
#endif

#endif
