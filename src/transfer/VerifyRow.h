#pragma once

#include <QList>
#include <QString>

// One of the files a row stands for, as the backup folder holds it now.
struct LocalFile {
    QString name;  // the name on the stores: the row's file name or one of its variants
    QString path;
    bool exists = false;
    qint64 size = -1;
};

// One backed-up row of aa_picfile with what the backup folder says about its files.
//
// Which files a row's copies should be: every variant that is in the backup folder now,
// every variant a store holds under the row's names (it existed when the row was sent),
// and always the row's own file. A variant that is neither here nor on the store never
// existed: the service sends only the variants it finds.
struct VerifyRow {
    qint32 id = -1;
    QString fileName;
    QString customName;
    QString remoteIds;          // snd_b_n_fs_id: the netdisk's file ids, joined by ","
    QString unsafeReason;       // why the name cannot be used as a file name; empty when it can
    QList<LocalFile> variants;  // the file, then its "l_", "s_" and "m_" variants
    bool compareContent = false;

    bool AnyLocal() const;
};

// The row with its variants looked up in the backup folder (a folder text that ends with
// its separator). A name that is not a plain file name is looked up nowhere.
VerifyRow MakeVerifyRow(qint32 id, const QString& fileName, const QString& customName, const QString& remoteIds,
                        const QString& bakPath, bool compareContent);

// Whether the row's content is compared in a run that compares the given share of the rows
// (0 none, 100 all): the same rows for the same share from run to run, spread over the ids.
bool InContentSample(qint32 id, int percent);
