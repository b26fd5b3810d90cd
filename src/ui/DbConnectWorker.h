#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class TFrm_Srv_DBCfg;
struct DbBoxes;
struct UiServices;

// The database dialog's connect worker, run on a background thread. Its steps on the window
// (overlay, data module, boxes, messages, LoadProfile, closing) are handed to the GUI thread
// and waited for; the profile database and the connection test run on the worker's own
// thread with connections of its own.
//
//   overlay on -> data module (created once) -> saved login (start-up mode, put into the
//   boxes once) -> test connection with the typed login -> login saved -> overlay off ->
//   success: settings published, Soft_ID, LoadProfile, dialog closed
//   failure: message, focus in the server box; nothing saved, settings unchanged
class DbConnectWorker {
public:
    DbConnectWorker(TFrm_Srv_DBCfg& dialog, UiServices& services);
    void Run();

    // The test connection's parameters: the typed login, no operating-system login.
    static QStringList TestConnectionParams(const DbBoxes& boxes);
    // The message for a failed attempt: the password prompt when the server refused the
    // login (DbLoginRefused), else the error's text as the detail, followed by what to set in
    // setup.ini when the encryption of the line failed (DbEncryptionHint).
    static QString FailureText(const std::exception& error);

private:
    // The attempt itself; empty on success, else the message to show.
    QString Attempt(DbBoxes& boxes);
    void Publish(const DbBoxes& boxes);

    TFrm_Srv_DBCfg& dialog_;
    UiServices& services_;
};
