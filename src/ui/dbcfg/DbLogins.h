#pragma once

#include <QString>

struct DbBoxes;

// The saved database login as a window of the service sees it: never the password, only
// whether one is saved.
struct SavedLoginView {
    QString server;
    QString database;
    QString user;
    bool passwordSet = false;
    int productCode = -1;  // -1 when no product was chosen
};

// Who tests and saves the database dialog's login. The desktop form does it in this process
// (the dialog's connect worker, over the window's own profile database); a window of the system's service
// asks the service (AttachedDbLogins), which logs in with its own rights. Called on the
// dialog's worker thread.
class DbLogins {
public:
    virtual ~DbLogins() = default;
    // Throws AppError with the text to show when the login cannot be read.
    virtual SavedLoginView Saved() = 0;
    // Empty when the typed login works and is saved, else the text the dialog shows. An empty
    // password keeps the saved one.
    virtual QString Connect(const DbBoxes& boxes) = 0;
};
