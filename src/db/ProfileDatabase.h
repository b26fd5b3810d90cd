#pragma once

#include <QString>
#include <optional>

class ConnectionManager;
class LogWriter;

// The connection that last worked, as the local profile database (srvdbcfg.db, table DBConfig)
// keeps it. The file and its table come with the installation; nothing here creates them.
struct SavedConnection {
    QString server;    // Srv
    QString database;  // DB
    QString user;      // User
    QString password;  // PWD, in the clear here; stored protected
    // The stored PWD does not open here (protected in another scope or by another user): the
    // password reads as empty and must be typed again; the row keeps it until a save.
    bool passwordUnreadable = false;
};

// The first row of "select * from DBConfig", or nothing when the table is empty. A PWD without
// the protection marker is taken as the plain password. Throws AppError with the driver's message.
std::optional<SavedConnection> ReadSavedConnection(ConnectionManager& pool, const QString& definitionName,
                                                   const LogWriter& log);

// Appends a row when DBConfig is empty, else overwrites its first row; PWD is stored protected.
// Throws AppError with the driver's message.
void SaveConnection(ConnectionManager& pool, const QString& definitionName, const SavedConnection& saved);
