/*
 * Shows a placeholder in the box, reads the account sets on a job and puts the result in through
 * the hand-over. The job touches the widgets only there, by guarded pointers.
 */
#include "ui/kit/AccountSetBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "db/AccountSetChoices.h"
#include "ui/kit/DialogJobs.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/RowResets.h"

void FillAccountSetBox(DialogJobs& jobs, const DatabaseSettings& db, const QString& driver, QComboBox* box,
                       QLabel* message, std::function<void()> done) {
    box->clear();
    // -1 keeps the placeholder apart from 0, which means all account sets.
    box->addItem(QStringLiteral("正在读取账套……"), -1);
    box->setEnabled(false);
    const QPointer<QComboBox> liveBox(box);
    const QPointer<QLabel> liveMessage(message);
    GuiHandOver& handOver = jobs.handOver;
    jobs.start([db, driver, resets = jobs.resets, liveBox, liveMessage, done = std::move(done), &handOver] {
        QList<AccountSetChoice> choices;
        QString error;
        try {
            choices = resets ? resets->AccountSets() : ReadAccountSetChoices(db, driver);
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        // Captures the job's locals by reference, so it relies on Run not returning before the
        // lambda has finished with them.
        handOver.Run([&] {
            if (!liveBox || !liveMessage) return;
            liveBox->clear();
            if (!error.isEmpty()) liveMessage->setText(QStringLiteral("    无法读取账套：") + error);
            // After a failed read the list is empty, so the box ends up enabled without entries,
            // and done still runs.
            if (!choices.isEmpty()) liveBox->addItem(QStringLiteral("全部账套"), 0);
            for (const AccountSetChoice& choice : choices) liveBox->addItem(choice.accountname, choice.sysinfoid);
            liveBox->setEnabled(true);
            if (done) done();
        });
    });
}
