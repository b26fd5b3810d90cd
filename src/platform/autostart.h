#pragma once

#include <string>
#include <vector>

// Programs started with the system. Windows: a string value in a registry key (the machine's
// Run key; the key is opened, never created). Linux: a desktop entry "<name>.desktop" in an
// XDG autostart folder (the system-wide one; the folder is never created).
//
// A place is the registry key written with its root ("HKEY_LOCAL_MACHINE\SOFTWARE\...",
// "HKEY_CURRENT_USER\...") or the folder. Names and texts are UTF-8. Every call returns false
// on failure and then puts a description into *error (when given).
namespace platform {

// The machine-wide place this system starts programs from.
std::string SystemAutostartPlace();

bool AutostartEntryExists(const std::string& place, const std::string& name, bool* exists, std::string* error);

// Writes (or replaces) the entry: the program with its arguments, quoted as the system wants.
bool WriteAutostartEntry(const std::string& place, const std::string& name, const std::string& program,
                         const std::vector<std::string>& arguments, std::string* error);

// Removing an entry that is not there is no failure.
bool RemoveAutostartEntry(const std::string& place, const std::string& name, std::string* error);

}  // namespace platform
