#include <gtest/gtest.h>

#include "stores/ftp/FtpUploadNames.h"
#include "support/QtPrinters.h"
#include "transfer/TemporaryNames.h"

namespace {

// Whatever the final name, its temporary and aside names stay short, are the program's own,
// and say which final name they stand for; a long one is named by its hash.
TEST(FtpUploadNames, TemporaryNamesAreBoundedAndTellTheirFinalName) {
    const QString hashLike = TemporaryNames::NameHash(QStringLiteral("x"));
    const struct {
        QString final;
        bool spelt;  // the final name appears in its temporary names
    } cases[] = {
        {QStringLiteral("a.jpg"), true},
        {QStringLiteral("合同..jpg"), true},
        {QStringLiteral("x.jpg.0badf00d-7"), true},                    // looks like an attempt inside
        {QString(33, QChar(0x56FE)), true},                            // 99 bytes
        {QString(34, QChar(0x56FE)), false},                           // 102 bytes
        {QString(84, QChar(0x56FE)) + QStringLiteral(".jpg"), false},  // 256 bytes
        {hashLike, false},                                             // looks like a hash: hashed too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.final.toStdString());
        const FtpUploadNames names = FtpUploadNames::For(c.final);
        for (const QString& name : {names.temporary, names.aside}) {
            EXPECT_TRUE(IsFtpTemporaryName(name));
            EXPECT_LE(name.toUtf8().size(), kFtpSpeltOutMax + 40);
            const std::optional<FtpTemporaryName> parsed = FtpTemporaryName::Parse(name);
            ASSERT_TRUE(parsed.has_value()) << name.toStdString();
            EXPECT_EQ(parsed->aside, name == names.aside);
            EXPECT_TRUE(parsed->IsFor(c.final));
            EXPECT_FALSE(parsed->IsFor(c.final + u'x'));
            EXPECT_EQ(parsed->FinalName(), c.spelt ? c.final : QString());
            EXPECT_TRUE(parsed->attempt.startsWith(TemporaryNames::ProcessMark() + u'-'));
        }
        EXPECT_NE(FtpUploadNames::For(c.final).temporary, names.temporary);  // a new attempt
    }
}

TEST(FtpUploadNames, NamesOfOtherMakingAreNotTakenForTheProgramsOwn) {
    for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("a.20270103150000.jpg"),
                                QStringLiteral("other.yctmp"), QStringLiteral("a.jpg.yctmp"),
                                QStringLiteral("a.jpg.0badf00d.yctmp"), QStringLiteral("a.jpg.0BADF00D-1.yctmp"),
                                QStringLiteral(".0badf00d-1.yctmp"), QStringLiteral("a.jpg.0badf00d-0.old.yctmp")}) {
        EXPECT_FALSE(FtpTemporaryName::Parse(name).has_value()) << name.toStdString();
    }
}

}  // namespace
