#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How one entry of a store run ended, or why a run failed as a whole. Only a refusal is a
// judgement on the file itself; the other failures say nothing about it, so a row is tried
// again after them without spending one of its attempts (a file that changed while it went
// up is sent again whole once it has settled).
enum class OutcomeKind {
    Done,           // the file went up or came back
    NotOnStore,     // restore: the store does not have the file
    Stopped,        // the service asked to stop while the entry ran
    Network,        // the line or the peer went away, a time-out, a host that does not resolve
    Authorization,  // the service refused a token or login; a new one may be had
    Refused,        // the server said no to this file, or its answer made no sense
    Changing,       // backup: the local file changed while it went up (still being written)
    LocalDisk,      // a file of this computer could not be read or written (a full or read-only
                    // disk, a file another program holds)
    FolderAway,     // restore: the store's folder is not there (a wrong or vanished folder),
                    // or holds no file at all: nothing can be judged missing in it
};

// "成功", "网络" ...: for messages of tests and error records, never shown in the list.
QString OutcomeKindName(OutcomeKind kind);

// One outcome with the text a failure is shown with ("序号2：上传失败！详细信息：...").
struct EntryResult {
    OutcomeKind kind = OutcomeKind::Done;
    QString text;
    // What the list says of an entry that went well but not quite as asked (a restored copy
    // that went beside a differing local file); empty otherwise.
    QString note = {};

    static EntryResult Done() { return {}; }
    static EntryResult Done(QString note) { return {OutcomeKind::Done, {}, std::move(note)}; }
    static EntryResult NotOnStore() { return {OutcomeKind::NotOnStore, {}}; }
    static EntryResult Failure(OutcomeKind kind, QString text) { return {kind, std::move(text)}; }

    bool Failed() const { return kind != OutcomeKind::Done && kind != OutcomeKind::NotOnStore; }
};

// Everything one store run gives back. The entries are in list order (a verification's
// restore has two per entry: the test file's upload and its download); a failure of the run
// as a whole (no login, a token that cannot be had, an error escaping the run) replaces
// whatever the entries said.
struct StoreResult {
    QList<EntryResult> entries;
    std::optional<EntryResult> runFailure;
    // Set by a store that produces remote ids (the netdisk's file ids, joined by ","); left
    // unset by the others, so the row keeps what it had.
    std::optional<QString> newRemoteId;
    QString elapsedText;  // "耗时：..." when the entries were handled

    // The failures as the store reports them: the run's failure alone, else one "序号..."
    // text per failed entry, in list order; empty when nothing failed.
    QString Messages() const;
    bool Failed() const;
    // The notes of the entries, in list order.
    QStringList Notes() const;
    // Entries this store does not have (restore).
    int Missing() const;
    // Restore: the first entry, the picture itself, is among them.
    bool MainMissing() const;
    // Whether any failure of the run is of this kind.
    bool HasFailure(OutcomeKind kind) const;
    // The texts of the failures of this kind, as Messages() joins them.
    QString MessagesOf(OutcomeKind kind) const;

    void AppendRemoteId(const QString& id);
};
