// The storage dialog's rule for folders on a drive letter that stands for a share or another
// folder: the same folder through what the drive stands for, or nothing.
#include <gtest/gtest.h>

#include <QMap>

#include "support/QtPrinters.h"
#include "system/MappedDrive.h"

namespace {

QString ConnectionOf(const QString& drive) {
    static const QMap<QString, QString> drives{{QStringLiteral("Z:"), QStringLiteral("\\\\nas\\pictures")},
                                               {QStringLiteral("Y:"), QStringLiteral("\\\\nas\\share\\")},
                                               {QStringLiteral("S:"), QStringLiteral("D:\\data")}};
    return drives.value(drive);
}

TEST(MappedDriveTest, AFolderOnAStandInDriveIsProposedThroughWhatItStandsFor) {
    const struct {
        const char* folder;
        const char* drive;
        const char* proposed;
    } cases[] = {
        {"Z:\\2026\\", "Z:", "\\\\nas\\pictures\\2026\\"},
        {"z:/2026/a", "Z:", "\\\\nas\\pictures\\2026\\a"},  // lower case, forward slashes
        {"Z:", "Z:", "\\\\nas\\pictures\\"},                // the drive itself
        {" Z:\\pics ", "Z:", "\\\\nas\\pictures\\pics"},    // as typed, with spaces
        {"Y:\\图文\\", "Y:", "\\\\nas\\share\\图文\\"},     // a share given with its separator
        {"S:\\pics\\", "S:", "D:\\data\\pics\\"},           // a SUBST drive
    };
    for (const auto& c : cases) {
        const auto proposal = MappedDrive::ProposalFor(QString::fromUtf8(c.folder), ConnectionOf);
        ASSERT_TRUE(proposal.has_value()) << c.folder;
        EXPECT_EQ(proposal->drive, QString::fromUtf8(c.drive)) << c.folder;
        EXPECT_EQ(proposal->folder, QString::fromUtf8(c.proposed)) << c.folder;
    }
}

TEST(MappedDriveTest, FoldersTheServiceSeesAreLeftAsTheyAre) {
    for (const char* folder :
         {"C:\\pictures\\", "\\\\nas\\pictures\\2026\\", "/srv/pictures/", "", "Z", "Zx:\\a", "Z:pictures", "１:\\a"}) {
        EXPECT_FALSE(MappedDrive::ProposalFor(QString::fromUtf8(folder), ConnectionOf).has_value()) << folder;
    }
}

TEST(MappedDriveTest, TheQuestionNamesTheFolderTheDriveAndTheProposal) {
    const QString folder = QStringLiteral("Z:\\2026\\");
    const auto proposal = MappedDrive::ProposalFor(folder, ConnectionOf);
    ASSERT_TRUE(proposal.has_value());
    const QString question = MappedDrive::Question(folder, *proposal);
    EXPECT_TRUE(question.contains(folder));
    EXPECT_TRUE(question.contains(QStringLiteral("服务看不到")));
    EXPECT_TRUE(question.contains(QStringLiteral("\\\\nas\\pictures\\2026\\")));
}

}  // namespace
