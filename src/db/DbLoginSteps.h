#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class ConnectionManager;
class LogWriter;
struct OdbcOptions;
class ProcessValues;

// A database login as the user types it (the database dialog's boxes, or the fields a window
// of the system's service sends), and the chosen product.
struct DbBoxes {
    QString server;
    QString database;
    QString user;
    QString password;
    int productCode = -1;  // -1 when no product is chosen
};

// The steps of a login to the queue's database, shared by the database dialog, the service's
// own login and the login requests a window of the service sends: build the test connection,
// try it, say why it failed, save the login that worked and remember its product.

// The test connection's parameters: the typed login, no operating-system login.
QStringList TestConnectionParams(const DbBoxes& boxes);

// Opens and closes a connection with the typed login. Throws what the connection throws
// (DbLoginRefused when the server refused the login).
void TestDbLogin(const DbBoxes& boxes, const OdbcOptions& odbc);

// The message for a failed attempt: the password prompt when the server refused the login
// (DbLoginRefused), else the error's text as the detail, followed by what to set in setup.ini
// when the encryption of the line failed (DbEncryptionHint).
QString DbLoginFailureText(const std::exception& error);
// The message for an attempt that failed with something other than an exception.
QString DbLoginFailureWithoutDetail();

// Keeps the login in the profile database. Throws AppError with the driver's message.
void SaveDbLogin(ConnectionManager& pool, const QString& definitionName, const DbBoxes& boxes);

// The product code the login stands for: the chosen one, else the default product.
int DbLoginProductCode(const DbBoxes& boxes);
// Writes the product beside the program (Soft_ID). A failure is only logged: the login works
// and is saved, only the product choice is not remembered.
void RememberDbLoginProduct(const ProcessValues& values, int productCode, const LogWriter& log);
