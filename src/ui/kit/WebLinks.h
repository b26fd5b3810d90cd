#pragma once

#include <QString>

struct UiServices;

// The links of the dialogs and the main window's web-site command. An empty address in
// setup.ini switches the links off with a message instead of opening nothing.
namespace WebLinks {

void OpenWebSite(UiServices& services);
// The QQ contact page of the number: host + "/msgrd?v=3&uin=" + number + "&site=qq&menu=yes".
QString QqContactAddress(const QString& host, const QString& number);
void OpenQqContact(UiServices& services);

}  // namespace WebLinks
