#pragma once

// Where the storage dialog proposes the business application's picture folder on a fresh
// installation: <root><product code><separator>服务器<separator>MyFile<separator>.
namespace platform {

// UTF-8. Windows: "D:\澄枫软件", the business applications' usual place. Linux: "/srv/澄枫软件",
// where a server keeps the data it serves (the share of the Windows server is mounted there).
const char* DefaultPictureFolderRoot();

// The separator of folder names in paths the user types: '\' on Windows, '/' on Linux.
char FolderSeparator();

}  // namespace platform
