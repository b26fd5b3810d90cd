#pragma once

#include <QString>

// The backup and restore folders are joined to a file name with no separator in between,
// so a folder typed without its last separator ("D:\restore") would put the files beside
// it ("D:\restorea.jpg").
namespace FolderPath {

// The folder with a separator at its end: the kind it already uses ("\" or "/"), else the
// system's own. An empty text stays empty (the start check asks for the folder then).
QString WithSeparator(const QString& folder);

}  // namespace FolderPath
