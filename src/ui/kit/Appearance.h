#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Fonts and pictures of the windows.
namespace Appearance {

// The Windows faces the windows name ("Segoe UI", "华文新魏", "宋体", ...) fall back to the
// Noto CJK faces where they are missing, so Chinese text renders on Linux.
void InstallFontFallbacks();

// "Segoe UI" 9 point, the font of every window.
QFont WindowFont();
// The font of the database dialog's version label.
QFont VersionFont();

// Status images of the transfer list by image index (0 reminder, 4 error, 5 success,
// 8 failure, 9 start, 10 stop); an empty icon for the other indexes. This and ToolImage
// hand out the same icon every time (GUI thread only).
QIcon StatusImage(int imageIndex);
// Large tool-bar images by index (0 running, 1 stopped, 2 database, 3 pictures, 4 reset, 5 exit).
QIcon ToolImage(int imageIndex);
// The program's emblem: window and tray icon.
QIcon Emblem();
QPixmap Picture(const QString& name);  // a picture of the resources by file name

}  // namespace Appearance
