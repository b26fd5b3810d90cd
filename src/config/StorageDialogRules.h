#pragma once

#include <QString>

// Rules of the storage dialog that need no window: the FTP port text and the folders a
// fresh installation is offered.
namespace StorageDialogRules {

// A port that is not a whole number, or is 1 or less, becomes "21"; any other is written in
// plain decimal form ("0021" gives "21").
QString NormalizePortText(const QString& text);

// "D:\澄枫软件" + product code text + "\服务器\MyFile\" on Windows (the installation's usual
// place), "/srv/澄枫软件" + product code text + "/服务器/MyFile/" on Linux.
QString DefaultLocalFolder(const QString& productCodeText);

// "u_FileBackup/" + product code text + "/" + customer name: the remote folder of the
// netdisk and the FTP server.
QString DefaultRemoteFolder(const QString& productCodeText, const QString& customerName);

}  // namespace StorageDialogRules
