#pragma once

#include <string>

// Files and folders in a folder that others may have planted names in: nothing found under a
// predictable name is followed or trusted. Paths are UTF-8.
namespace platform {

// Makes a new folder inside `parent` (which must exist) named `prefix` and random characters,
// that no other folder had: only this account may enter it (Linux mode 0700; Windows inherits
// the parent's protection). Returns its path; empty with *error when it cannot be made.
std::string MakeFreshFolder(const std::string& parent, const std::string& prefix, std::string* error);

// Removes `path` and everything below it without following a link: a link (Windows: any
// reparse point), at the top or inside, is removed as itself and never entered. True when
// nothing remains there (also when nothing was there).
bool RemoveTree(const std::string& path, std::string* error);

// Creates the file `path` for writing and reading, only when nothing at all (no file, no
// link) stands under that name. `mode` is the Linux mode (the umask applies); Windows
// inherits the folder's protection. Returns a C runtime descriptor (close() / _close()), or
// -1 with *error.
int CreateFreshFile(const std::string& path, unsigned mode, std::string* error);

// Opens the existing regular file `path` for writing and reading; a link or anything else
// that is not a plain file is refused. `append`: every write goes to the end. Returns a C
// runtime descriptor, or -1 with *error.
int OpenPlainFile(const std::string& path, bool append, std::string* error);

// Opens `path` for appending and creates it when absent, never through a link. Returns a C
// runtime descriptor, or -1 with *error.
int OpenForAppend(const std::string& path, unsigned mode, std::string* error);

// Random characters for a name nobody can guess: [a-z0-9], `length` of them.
std::string RandomNamePart(int length);

// Gives `from` the name `to` in the same folder, replacing a file or a link there (a link
// as itself, never what it points to). False with *error.
bool ReplaceByRename(const std::string& from, const std::string& to, std::string* error);

// Writes what the descriptor's file holds through to the disk (a power cut after a rename
// then finds the new bytes under the name, not an empty file).
bool SyncToDisk(int fd);

// Whether the process with this id still runs (a folder it made is then still in use).
bool ProcessRuns(long long processId);

}  // namespace platform
